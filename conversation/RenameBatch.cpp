/*
 * Runs a rename batch as a Flow. start() records the batch and fills the shared Offer on the
 * session. offered() then asks, or declines where a stop already came. answered() either runs the
 * batch or forgets its record, and ran() reports the outcome. The Offer is held by a shared
 * pointer, so the session-side lambdas fill it and the flow-side continuations read it.
 */
#include "conversation/RenameBatch.h"

#include "conversation/Conversation.h"
#include "messages/BatchMessages.h"

namespace {

// The exit status for a batch that was declined, stopped, refused or left discrepancies.
constexpr int ExitStopped = 1;

} // namespace

// The batch as it is put to the user: the plan on show with its prediction, what recording it and
// probing its folder found, and once it has run, what it did. Filled on the session's thread.
struct RenameBatch::Offer {
    SessionView view;
    Status journaled;
    bool mayReplaceNewFiles = false;
    std::optional<ExecutedPlan> executed;

    // The notes come in a fixed order: the risk of replacing new files, then the predicted stop,
    // then why the batch could not be journaled.
    QStringList notes() const {
        QStringList notes;
        if (mayReplaceNewFiles)
            notes << mayReplaceNewFilesText();
        if (view.prediction().stops())
            notes << predictedStopText(view.plan(), view.prediction());
        if (!journaled.ok())
            notes << unjournaledBatchText(journaled.error());
        return notes;
    }
};

RenameBatch::RenameBatch(SessionRunner& session, Conversation& conversation, UndoKey key,
                         std::shared_ptr<BatchControl> control)
    : Flow(session, conversation, std::move(control))
    , m_key(key)
    , m_offer(std::make_shared<Offer>()) {}

void RenameBatch::start() {
    onSession(
        [offer = m_offer](RenameSession& session) {
            // A failed record does not block the offer; it only adds a note and marks the outcome
            // as not undoable.
            offer->journaled = session.recordBatch();
            offer->mayReplaceNewFiles = session.batchMayReplaceNewFiles();
            offer->view = session.view();
        },
        [this] { offered(); });
}

void RenameBatch::offered() {
    // A stop that came while Starting is acted on here, once the offer exists.
    if (stopped()) {
        decline();
        return;
    }
    ask(batchQuestion(m_offer->view.plan(), m_offer->view.prediction(), m_key), m_offer->notes());
}

void RenameBatch::answered(Answer answer) {
    if (answer == Answer::No) {
        declined();
        return;
    }
    run(
        ProgressKind::Renaming, m_offer->view.plan().entryCount(),
        [view = m_offer->view](qsizetype line) { return view.plan().entry(line).oldName; },
        [offer = m_offer](RenameSession& session, BatchControl& control) {
            offer->executed.emplace(session.runBatch(&control));
        },
        [this] { ran(); });
}

// Nothing is renamed: the record made for the batch goes.
void RenameBatch::declined() {
    // This is reached both from a user's no and from stop(); only a stop carries a reason to warn
    // about. Either way the exit status is 1.
    onSession([](RenameSession& session) { session.forgetBatch(); },
              [this] {
                  if (!stopReason().isEmpty())
                      conversation().warn(stopReason());
                  finish(ExitStopped);
              });
}

void RenameBatch::ran() {
    // The run's work has filled `executed` before `next` is called.
    const ExecutedPlan& executed = *m_offer->executed;
    conversation().showOutcome(m_offer->view.plan(), executed, m_offer->journaled.ok());
    const BatchReport& report = executed.report;
    if (report.refusal)
        conversation().warn(batchStoppedText(report, m_key));
    if (!executed.discrepancies.empty())
        conversation().warn(discrepancyText(executed.discrepancies));
    conversation().relisted(executed.relisted);
    // With no refusal and no discrepancies the status is 0; if either is present it is 1.
    finish(!report.refusal && executed.discrepancies.empty() ? 0 : ExitStopped);
}
