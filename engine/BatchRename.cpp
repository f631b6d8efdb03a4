/*
 * Renames the plan's entries in order through the plan's folder handle, never replacing a file,
 * and stops at the first failure. The report counts the renames and holds at most one refusal. The
 * optional control is consulted before each rename.
 */
#include "engine/BatchRename.h"

#include "platform/DirectoryHandle.h"

#include <cerrno>

BatchReport executeBatch(const RenamePlan& plan, BatchControl* control, const OwnNames& names) {
    BatchReport report;
    report.planned = plan.entryCount();
    // An empty plan returns a report with no refusal and never touches the folder.
    if (report.planned == 0)
        return report;
    const auto stopAt = [&report](qsizetype slot, const PlanEntry& entry, Failure why) {
        report.refusal = BatchRefusal{slot, entry.oldName, entry.newName, std::move(why)};
        return report;
    };
    const DirectoryHandle* folder = plan.folder().get();
    if (!folder)
        return stopAt(1, plan.entry(1), failureFromErrno(ENOENT));
    // A folder closed since it was listed is opened again only where it is still the same one.
    if (const Status open = folder->reopen(); !open.ok())
        return stopAt(1, plan.entry(1), open.error());
    if (const Status there = folder->checkStillAtPath(); !there.ok())
        return stopAt(1, plan.entry(1), there.error());
    qsizetype slot = 0;
    for (const PlanEntry& entry : plan.entries()) {
        ++slot;
        if (entry.notAllowed)
            return stopAt(slot, entry, *entry.notAllowed);
        if (control) {
            // The check comes before each rename, so a stop always falls between two renames and
            // leaves this line untried.
            if (control->stopRequested())
                return stopAt(slot, entry, control->whyStopped());
            control->starting(slot);
        }
        const Status status = folder->renameNoReplace(entry.oldNative, entry.newNative,
                                                      plan.comparison(), &names, slot);
        if (!status.ok())
            return stopAt(slot, entry, status.error());
        // After a success, renamed equals slot; a refusal at slot 3 therefore reports 2 renamed.
        ++report.renamed;
        if (control)
            control->renamed(report.renamed);
    }
    return report;
}
