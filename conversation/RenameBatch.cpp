#include "conversation/RenameBatch.h"

#include "conversation/Conversation.h"
#include "engine/RenameSession.h"
#include "messages/BatchMessages.h"

#include <optional>

namespace {

constexpr int ExitStopped = 1;

// The batch as it is put to the user: the plan on show with its prediction, and what recording it
// and probing its folder found.
struct OfferedBatch {
    SessionView view;
    Status journaled;
    bool mayReplaceNewFiles = false;
};

QStringList notesBefore(const OfferedBatch& batch) {
    QStringList notes;
    if (batch.mayReplaceNewFiles)
        notes << mayReplaceNewFilesText();
    if (batch.view.prediction().stops())
        notes << predictedStopText(batch.view.plan(), batch.view.prediction());
    if (!batch.journaled.ok())
        notes << unjournaledBatchText(batch.journaled.error());
    return notes;
}

} // namespace

int renameBatch(Conversation& conversation, UndoKey key) {
    OfferedBatch batch;
    conversation.onSession([&batch](RenameSession& session) {
        batch.journaled = session.recordBatch();
        batch.mayReplaceNewFiles = session.batchMayReplaceNewFiles();
        batch.view = session.view();
    });
    const RenamePlan& plan = batch.view.plan();
    if (!conversation.confirm(batchQuestion(plan, batch.view.prediction(), key),
                              notesBefore(batch))) {
        conversation.handOver([](RenameSession& session) { session.forgetBatch(); });
        return ExitStopped;
    }
    std::optional<ExecutedPlan> executed;
    conversation.withProgress(
        ProgressKind::Renaming, plan.entryCount(),
        [view = batch.view](qsizetype line) { return view.plan().entry(line).oldName; },
        [&executed](RenameSession& session, BatchControl& control) {
            executed.emplace(session.runBatch(&control));
        });
    conversation.showOutcome(plan, *executed, batch.journaled.ok());
    const BatchReport& report = executed->report;
    if (report.refusal)
        conversation.warn(batchStoppedText(report, key));
    if (!executed->discrepancies.empty())
        conversation.warn(discrepancyText(executed->discrepancies));
    conversation.relisted(executed->relisted);
    return !report.refusal && executed->discrepancies.empty() ? 0 : ExitStopped;
}
