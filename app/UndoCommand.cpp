#include "app/UndoCommand.h"

#include "app/BatchProgress.h"
#include "app/StopOnSignals.h"
#include "app/TerminalOutput.h"
#include "app/UndoConversation.h"
#include "engine/BatchControl.h"
#include "engine/undo/InterruptedBatches.h"
#include "engine/undo/UndoBatch.h"

namespace {

constexpr int ExitRefused = 1;

// The terminal's side: the command was the request, news goes to standard output, reasons to
// standard error.
class TerminalConversation : public UndoConversation {
public:
    bool confirm(const QString& /*question*/) override { return true; }
    void tell(const QString& text) override { m_output.line(text); }
    void warn(const QString& text) override { m_output.error(text); }
    void undone(const QString& done, const QString& refusal) override {
        m_output.line(done);
        if (!refusal.isEmpty())
            m_output.error(refusal);
    }

    // How far the undo got, on standard error where that is a terminal; Ctrl+C stops it after
    // the rename in flight, as it stops a batch, and the next undo goes on from there.
    Result<BatchReport> giveBack(const UndoOffer& offer, const GiveBack& undo) override {
        BatchControl control;
        const StopOnSignals stopOnSignals(control);
        const BatchProgress progress(control, BatchProgress::givingBack(offer.lines), m_output);
        return undo(&control);
    }

    bool allWritten() const { return m_output.allWritten(); }

private:
    TerminalOutput m_output;
};

} // namespace

int undoLastBatch(const UndoJournal& journal, UndoConversation& conversation, UndoKey key) {
    const std::vector<InterruptedBatch> interrupted = settleInterruptedBatches(journal);
    if (!interrupted.empty())
        conversation.tell(interruptedBatchesText(interrupted, key));

    const Result<std::optional<UndoOffer>> found = findBatchToUndo(journal);
    if (!found.ok()) {
        conversation.warn(undoFailureText(found.error()));
        return ExitRefused;
    }
    if (!found.value()) {
        conversation.tell(nothingToUndoText());
        return 0;
    }
    const UndoOffer& offer = *found.value();
    if (!conversation.confirm(undoConfirmationText(offer)))
        return 0;
    const Result<BatchReport> undone = conversation.giveBack(
        offer, [&](BatchControl* control) { return undoBatch(journal, offer, control); });
    // What was asked for is done, if by another: the names are back.
    if (!undone.ok() && undone.error().kind == FailureKind::BatchUndoneElsewhere) {
        conversation.tell(undoFailureText(undone.error()));
        return 0;
    }
    if (!undone.ok()) {
        conversation.warn(undoFailureText(undone.error()));
        return ExitRefused;
    }
    const BatchReport& report = undone.value();
    conversation.undone(undoneText(offer, report), undoStoppedText(report, key));
    return report.refusal ? ExitRefused : 0;
}

int undoWithoutWindow(const UndoJournal& journal) {
    TerminalConversation terminal;
    const int status = undoLastBatch(journal, terminal, UndoKey::Command);
    return terminal.allWritten() ? status : ExitRefused;
}
