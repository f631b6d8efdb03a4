#pragma once

#include "BatchPrediction.h"
#include "BatchRename.h"
#include "DiskCheck.h"
#include "FileList.h"
#include "NameRules.h"
#include "RenamePlan.h"

#include <QString>

// What a batch did, whether the folder could be listed again after it, and where the folder then
// showed something else than the batch did.
struct ExecutedPlan {
    BatchReport report;
    Status relisted;
    std::vector<DiskDiscrepancy> discrepancies;
};

// The working state of the window, without the window: the folder as last listed (open, with
// its files), the find and replace texts and the mode of the last rebuild, the plan built from
// them, and where its batch would stop. Every operation lists the folder afresh; nothing here
// knows of widgets.
class RenameSession {
public:
    // Lists `folder` and plans from the texts and the mode. When the folder cannot be listed,
    // nothing changes and the failure is returned.
    Status RebuildPlan(const QString& folder, const QString& find, const QString& replace,
                       MatchMode mode);
    void ClearPlan();
    // Carries the plan out, then lists its folder again and compares it with what the batch did.
    // The plan stays as it is.
    ExecutedPlan ExecutePlan();
    // Whether a batch of the plan could replace a file that another program creates in the
    // folder while it runs: where the file system renames only onto a reservation of its own.
    bool batchMayReplaceNewFiles();
    // Lists `folder` without planning: what the file view shows before the first rebuild.
    Status listFolder(const QString& folder) { return m_files.setPath(folder); }

    const FileList& files() const { return m_files; }
    const RenamePlan& plan() const { return m_plan; }
    const BatchPrediction& prediction() const { return m_prediction; }
    const QString& FindStr() const { return m_findStr; }
    const QString& ReplaceStr() const { return m_replaceStr; }

private:
    FileList m_files;
    QString m_findStr;
    QString m_replaceStr;
    RenamePlan m_plan;
    BatchPrediction m_prediction;
};
