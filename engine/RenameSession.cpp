#include "RenameSession.h"

Status RenameSession::RebuildPlan(const QString& folder, const QString& find,
                                  const QString& replace, MatchMode mode) {
    if (Status listed = m_files.setPath(folder); !listed.ok())
        return listed;
    m_findStr = find;
    m_replaceStr = replace;
    m_plan.RebuildPlan(m_files, m_findStr, m_replaceStr, mode);
    m_prediction = predictBatch(m_plan, m_files.directoryNames());
    return {};
}

void RenameSession::ClearPlan() {
    m_plan.ClearPlan();
    m_prediction = {};
}

ExecutedPlan RenameSession::ExecutePlan() {
    BatchReport report = executeBatch(m_plan);
    // The file view shows the names as they now are, also after a refusal.
    return {std::move(report), m_files.refresh()};
}
