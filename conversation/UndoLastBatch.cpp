#include "conversation/UndoLastBatch.h"

#include "conversation/Conversation.h"
#include "platform/FileNameEncoding.h"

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

// What the session found and, once it has run, what the undo did. Filled on the session's thread.
struct UndoLastBatch::Found {
    std::vector<InterruptedBatch> interrupted;
    std::optional<Result<std::optional<UndoOffer>>> offer;
    std::optional<ExecutedUndo> executed;
};

UndoLastBatch::UndoLastBatch(SessionRunner& session, Conversation& conversation, UndoKey key,
                             std::shared_ptr<BatchControl> control)
    : Flow(session, conversation, std::move(control))
    , m_key(key)
    , m_found(std::make_shared<Found>()) {}

void UndoLastBatch::start() {
    onSession(
        [found = m_found](RenameSession& session) {
            UndoStart start = session.startUndo();
            found->interrupted = std::move(start.interrupted);
            found->offer.emplace(std::move(start.found));
        },
        [this] { found(); });
}

void UndoLastBatch::found() {
    if (!m_found->interrupted.empty())
        conversation().tell(interruptedBatchesText(m_found->interrupted, m_key));
    if (const std::optional<int> status = withoutOffer(conversation(), *m_found->offer)) {
        finish(*status);
        return;
    }
    if (stopped()) {
        decline();
        return;
    }
    ask(undoConfirmationText(*m_found->offer->value()), {});
}

void UndoLastBatch::answered(Answer answer) {
    if (answer == Answer::No) {
        if (!stopReason().isEmpty())
            conversation().warn(stopReason());
        finish(0);
        return;
    }
    const UndoOffer& offer = *m_found->offer->value();
    run(
        ProgressKind::GivingBack, offer.lines,
        [batch = offer.entry.batch](qsizetype line) {
            return decodeFileName(batch->lines[static_cast<size_t>(line - 1)].newName);
        },
        [found = m_found](RenameSession& session, BatchControl& control) {
            found->executed.emplace(session.runUndo(*found->offer->value(), &control));
        },
        [this] { ran(); });
}

void UndoLastBatch::ran() {
    const UndoOffer& offer = *m_found->offer->value();
    const ExecutedUndo& executed = *m_found->executed;
    const Result<BatchReport>& undone = executed.undone;
    if (undone.ok())
        conversation().undoLines(offer, UndoLines{executed.steps, undone.value()}, UndoStage::Done);
    int status = 0;
    if (!undone.ok() && undone.error().kind == FailureKind::BatchUndoneElsewhere) {
        // What was asked for is done, if by another: the names are back.
        conversation().tell(undoFailureText(undone.error()));
    } else if (!undone.ok()) {
        conversation().warn(undoFailureText(undone.error()));
        status = ExitRefused;
    } else {
        const BatchReport& report = undone.value();
        conversation().finished(undoneText(offer, report), undoStoppedText(report, m_key));
        status = report.refusal ? ExitRefused : 0;
    }
    conversation().relisted(executed.relisted);
    finish(status);
}

int foreseeUndoOfLastBatch(RenameSession& session, Conversation& conversation) {
    const Result<std::optional<UndoOffer>> found = session.newestBatchToUndo();
    if (const std::optional<int> status = withoutOffer(conversation, found))
        return *status;
    const Result<UndoLines> foreseen = session.lookAtUndo(*found.value());
    if (!foreseen.ok()) {
        // Another program gave the names back since the batch was found.
        if (foreseen.error().kind == FailureKind::BatchUndoneElsewhere) {
            conversation.tell(nothingToUndoText());
            return 0;
        }
        conversation.warn(undoFailureText(foreseen.error()));
        return ExitRefused;
    }
    conversation.undoLines(*found.value(), foreseen.value(), UndoStage::Foreseen);
    return foreseen.value().report.refusal ? ExitRefused : 0;
}
