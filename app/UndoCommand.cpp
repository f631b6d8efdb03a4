#include "app/UndoCommand.h"

#include "app/TerminalOutput.h"
#include "app/TerminalProgress.h"
#include "engine/undo/InterruptedBatches.h"
#include "engine/undo/UndoBatch.h"
#include "messages/UndoMessages.h"

namespace {

constexpr int ExitRefused = 1;

int exitStatus(const TerminalOutput& output, int status) {
    return output.allWritten() ? status : ExitRefused;
}

} // namespace

int undoWithoutWindow(const UndoJournal& journal) {
    TerminalOutput output;
    const std::vector<InterruptedBatch> interrupted = settleInterruptedBatches(journal);
    if (!interrupted.empty())
        output.line(interruptedBatchesText(interrupted, UndoKey::Command));

    const Result<std::optional<UndoOffer>> found = findBatchToUndo(journal);
    if (!found.ok()) {
        output.error(undoFailureText(found.error()));
        return ExitRefused;
    }
    if (!found.value()) {
        output.line(nothingToUndoText());
        return exitStatus(output, 0);
    }
    const UndoOffer& offer = *found.value();
    TerminalProgress progress(ProgressKind::GivingBack, offer.lines);
    const Result<BatchReport> undone =
        progress.run([&](BatchControl& control) { return undoBatch(journal, offer, &control); });
    if (!undone.ok()) {
        output.error(undoFailureText(undone.error()));
        return ExitRefused;
    }
    const BatchReport& report = undone.value();
    output.line(undoneText(offer, report));
    if (report.refusal) {
        output.error(undoRefusalText(report, UndoKey::Command));
        return ExitRefused;
    }
    return exitStatus(output, 0);
}
