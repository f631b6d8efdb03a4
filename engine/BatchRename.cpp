#include "BatchRename.h"

#include "DirectoryHandle.h"

BatchReport executeBatch(const RenamePlan& plan) {
    BatchReport report;
    report.planned = plan.entryCount();
    if (report.planned == 0)
        return report;
    const auto refuse = [&report](qsizetype slot, const PlanEntry& entry, QString reason) {
        report.refusal = BatchRefusal{slot, entry.oldName, entry.newName, std::move(reason)};
        return report;
    };
    const Result<DirectoryHandle> directory = DirectoryHandle::open(plan.directoryPath());
    if (!directory.ok())
        return refuse(1, plan.entry(1), directory.error().reason);
    const qsizetype last = plan.ChangeCount() - 1;
    for (qsizetype slot = 1; slot <= last; ++slot) {
        const PlanEntry& entry = plan.entry(slot);
        if (entry.notAllowed)
            return refuse(slot, entry, *entry.notAllowed);
        const Status status = directory.value().renameNoReplace(entry.oldNative, entry.newNative);
        if (!status.ok())
            return refuse(slot, entry, status.error().reason);
        ++report.renamed;
    }
    return report;
}
