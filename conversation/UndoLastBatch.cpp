/*
 * Runs an undo, or a preview of one, as straight-line calls on a Conversation.
 * Conversation::onSession returns only after the work has run, so locals captured by reference are
 * filled by the time they are read. undoLastBatch first settles interrupted batches, then offers
 * the newest batch, confirms, gives names back with progress and reports. foreseeUndoOfLastBatch
 * only looks the lines over.
 */
#include "conversation/UndoLastBatch.h"

#include "conversation/Conversation.h"
#include "engine/RenameSession.h"
#include "platform/FileNameEncoding.h"

#include <optional>
#include <utility>

namespace {

constexpr int ExitRefused = 1;

// Where no batch was found to undo, says why and gives the exit status; nothing where one was.
std::optional<int> withoutOffer(Conversation& conversation,
                                const Result<std::optional<UndoOffer>>& found) {
    if (!found.ok()) {
        conversation.warn(undoFailureText(found.error()));
        return ExitRefused;
    }
    if (!found.value()) {
        conversation.tell(nothingToUndoText());
        return 0;
    }
    return std::nullopt;
}

} // namespace

int undoLastBatch(Conversation& conversation, UndoKey key) {
    std::vector<InterruptedBatch> interrupted;
    std::optional<Result<std::optional<UndoOffer>>> found;
    conversation.onSession([&](RenameSession& session) {
        UndoStart start = session.startUndo();
        interrupted = std::move(start.interrupted);
        found.emplace(std::move(start.found));
    });
    if (!interrupted.empty())
        conversation.tell(interruptedBatchesText(interrupted, key));
    if (const std::optional<int> status = withoutOffer(conversation, *found))
        return *status;
    const UndoOffer offer = *found->value();
    // A declined undo is not a failure, so it exits with 0.
    if (!conversation.confirm(undoConfirmationText(offer)))
        return 0;
    std::optional<ExecutedUndo> executed;
    conversation.withProgress(
        ProgressKind::GivingBack, offer.lines,
        [batch = offer.entry.batch](qsizetype line) {
            return decodeFileName(batch->lines[static_cast<size_t>(line - 1)].newName);
        },
        [&](RenameSession& session, BatchControl& control) {
            executed.emplace(session.runUndo(offer, &control));
        });
    const Result<BatchReport>& undone = executed->undone;
    // The lines are shown only when the undo ran without error.
    if (undone.ok())
        conversation.undoLines(offer, UndoLines{executed->steps, undone.value()}, UndoStage::Done);
    int status = 0;
    if (!undone.ok() && undone.error().kind == FailureKind::BatchUndoneElsewhere) {
        // What was asked for is done, if by another: the names are back.
        conversation.tell(undoFailureText(undone.error()));
    } else if (!undone.ok()) {
        conversation.warn(undoFailureText(undone.error()));
        status = ExitRefused;
    } else {
        const BatchReport& report = undone.value();
        // A report with a refusal means the undo stopped partway, so the status is 1.
        conversation.finished(undoneText(offer, report), undoStoppedText(report, key));
        status = report.refusal ? ExitRefused : 0;
    }
    // The relisting is told in every case, whatever the outcome.
    conversation.relisted(executed->relisted);
    return status;
}

int foreseeUndoOfLastBatch(Conversation& conversation) {
    std::optional<Result<std::optional<UndoOffer>>> found;
    std::optional<Result<UndoLines>> foreseen;
    conversation.onSession([&](RenameSession& session) {
        // lookAtUndo runs only when an offer is found, so `foreseen` is filled exactly when
        // withoutOffer lets the caller go on.
        found.emplace(session.newestBatchToUndo());
        if (found->ok() && found->value())
            foreseen.emplace(session.lookAtUndo(*found->value()));
    });
    if (const std::optional<int> status = withoutOffer(conversation, *found))
        return *status;
    if (!foreseen->ok()) {
        // Another program gave the names back since the batch was found.
        if (foreseen->error().kind == FailureKind::BatchUndoneElsewhere) {
            conversation.tell(nothingToUndoText());
            return 0;
        }
        conversation.warn(undoFailureText(foreseen->error()));
        return ExitRefused;
    }
    conversation.undoLines(*found->value(), foreseen->value(), UndoStage::Foreseen);
    // The status follows the foreseen report: 1 if the undo would stop at some line.
    return foreseen->value().report.refusal ? ExitRefused : 0;
}
