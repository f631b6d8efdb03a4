#include "engine/RenameSession.h"

Status RenameSession::listAndPlan(const QString& folder, const RenameRule& rule) {
    TRY_STATUS(m_files.setPath(folder));
    auto plan = std::make_shared<RenamePlan>();
    plan->build(m_files, rule, m_shape.maxEntries);
    if (m_shape.safeOrder) {
        plan->orderSafely(OwnNames::fresh());
        // Leaving a file out can leave others without the name it was to free: until none is
        // refused.
        while (m_shape.skipRefused) {
            const std::vector<std::pair<qsizetype, Failure>> refused =
                predictEveryRefusal(*plan, m_files.directoryNames(), &m_files.entries());
            if (refused.empty())
                break;
            plan->leaveOut(refused);
        }
    }
    m_prediction = predict(*plan);
    m_plan = std::move(plan);
    m_carriedOut.reset();
    return {};
}

Status RenameSession::refreshFolder() {
    // An attribute changed, or the change was the session's own and is listed already.
    if (m_files.unchangedSinceListed())
        return {};
    const quint64 before = m_files.generation();
    if (Status listed = m_files.refresh(); !listed.ok())
        return listed;
    // The same names as before foresee the same stop.
    if (m_files.generation() != before)
        predictAgain();
    return {};
}

void RenameSession::predictAgain() {
    const bool sameFolder =
        m_plan->folder() && m_files.folder() && m_files.folder()->isSameFolder(*m_plan->folder());
    if (!sameFolder || m_plan->entryCount() == 0)
        return;
    m_prediction = predict(*m_plan);
}

BatchPrediction RenameSession::predict(const RenamePlan& plan) {
    // The folder's names are kept with the list, for the plans of the next keystrokes.
    return predictBatch(plan, m_files.directoryNames(), &m_files.entries());
}

void RenameSession::dropPlan() {
    m_plan = std::make_shared<const RenamePlan>();
    m_prediction = {};
    m_carriedOut.reset();
}

Status RenameSession::recordBatch() {
    // A plan ordered safely has named its steps through a temporary name already.
    m_batchNames = m_plan->ownNames().value_or(OwnNames::fresh());
    TRY(recorded, m_journal.recordStart(*m_plan, m_batchNames));
    m_journaledBatch = std::move(recorded).value();
    return {};
}

void RenameSession::forgetBatch() {
    std::exchange(m_journaledBatch, {}).discard();
}

ExecutedPlan RenameSession::runBatch(BatchControl* control) {
    ExecutedPlan executed{executeBatch(*m_plan, control, m_batchNames), {}, {}};
    if (control)
        control->endRenames();
    // Should the end not be recorded, the next start finds the batch cut short and asks the disk.
    static_cast<void>(std::exchange(m_journaledBatch, {}).recordEnd(executed.report));
    // The file view shows the names as they now are, also after a refusal; where the folder was
    // listed again, it tells what the batch really did.
    executed.relisted = m_files.refresh();
    const bool sameFolder = executed.relisted.ok() && m_plan->folder() && m_files.folder() &&
                            m_files.folder()->isSameFolder(*m_plan->folder());
    if (sameFolder && executed.report.planned > 0)
        executed.discrepancies = compareWithDisk(*m_plan, executed.report, m_files.entries());
    // The plan stays on show: what its batch did, and where a second one would stop now.
    if (executed.report.planned > 0)
        m_carriedOut = executed.report;
    if (executed.relisted.ok())
        predictAgain();
    return executed;
}

bool RenameSession::batchMayReplaceNewFiles() {
    const std::shared_ptr<const DirectoryHandle>& folder = m_plan->folder();
    if (!folder || m_plan->entryCount() == 0)
        return false;
    // A folder that cannot be opened again takes no rename: the batch tells why at its start.
    if (!folder->reopen().ok())
        return false;
    if (m_files.folder() && m_files.folder()->isSameFolder(*folder))
        removeAbandonedProbes(*folder, m_files.entries());
    return folder->probeNoReplaceForm(m_batchNames) == NoReplaceForm::Reservation;
}

std::vector<InterruptedBatch> RenameSession::settleBatchesCutShort() const {
    return settleInterruptedBatches(m_journal);
}

Result<std::optional<UndoOffer>> RenameSession::newestBatchToUndo() const {
    return findBatchToUndo(m_journal);
}

UndoStart RenameSession::startUndo() const {
    return settleAndFindBatchToUndo(m_journal);
}

Result<UndoLines> RenameSession::lookAtUndo(const UndoOffer& offer) const {
    return foreseeUndo(m_journal, offer);
}

ExecutedUndo RenameSession::runUndo(const UndoOffer& offer, BatchControl* control) {
    std::vector<UndoStep> steps;
    Result<BatchReport> undone = undoBatch(m_journal, offer, control, &steps);
    if (control)
        control->endRenames();
    ExecutedUndo executed{std::move(undone), m_files.refresh(), std::move(steps)};
    // The names the plan's batch gave may be back: the lines show what a batch would do now.
    m_carriedOut.reset();
    if (executed.relisted.ok())
        predictAgain();
    return executed;
}

void RenameSession::leaveVanishedFolder(const QString& folder) {
    // The view opened that folder a moment ago; where its files cannot be listed even so, the
    // list keeps its names and the next edit reports the folder.
    static_cast<void>(m_files.setPath(folder));
    dropPlan();
}

void RenameSession::closeFolders() const {
    if (m_files.folder())
        m_files.folder()->closeUntilNeeded();
    if (m_plan->folder())
        m_plan->folder()->closeUntilNeeded();
}

Status RenameSession::checkFolderStillListed() const {
    const std::shared_ptr<const DirectoryHandle>& listed = m_files.folder();
    return listed ? listed->checkStillAtPath() : Status();
}

SessionView RenameSession::view() const {
    SessionView view;
    view.m_files = m_files;
    view.m_plan = m_plan;
    view.m_prediction = m_prediction;
    view.m_carriedOut = m_carriedOut;
    return view;
}
