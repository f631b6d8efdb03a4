#include "engine/DiskCheck.h"

#include <QSet>

namespace {

// Refusals that come from the file system about a file that was there: after those the file
// must still be there. A source that was gone before the rename, or a name refused before the
// file system saw it, says nothing about the file.
bool fileSystemRefused(const Failure& why) {
    return why.code != 0 && why.kind != FailureKind::NoLongerExists;
}

} // namespace

std::vector<DiskDiscrepancy> compareWithDisk(const RenamePlan& plan, const BatchReport& report,
                                             const std::vector<DirectoryEntry>& listed) {
    std::vector<DiskDiscrepancy> found;
    QSet<QByteArray> present;
    present.reserve(static_cast<qsizetype>(listed.size()));
    for (const DirectoryEntry& entry : listed)
        present.insert(entry.name.toByteArray());
    const std::vector<PlanEntry>& entries = plan.entries();
    QSet<QByteArray> given; // every new name the batch gave
    for (qsizetype i = 0; i < report.renamed; ++i)
        given.insert(entries[static_cast<size_t>(i)].newNative);

    std::vector<DiskDiscrepancy> missing;
    QSet<QByteArray> takenAwayLater; // old names of the entries renamed after the one at hand
    for (qsizetype i = report.renamed - 1; i >= 0; --i) {
        const PlanEntry& entry = entries[static_cast<size_t>(i)];
        if (!present.contains(entry.newNative) && !takenAwayLater.contains(entry.newNative))
            missing.push_back(
                {DiskDiscrepancy::Kind::NewNameMissing, entry.oldName, entry.newName});
        takenAwayLater.insert(entry.oldNative);
    }
    found.assign(missing.rbegin(), missing.rend());
    for (qsizetype i = 0; i < report.renamed; ++i) {
        const PlanEntry& entry = entries[static_cast<size_t>(i)];
        if (present.contains(entry.oldNative) && !given.contains(entry.oldNative)) {
            found.push_back(
                {DiskDiscrepancy::Kind::OldNameStillThere, entry.oldName, entry.newName});
        }
    }
    if (report.refusal && fileSystemRefused(report.refusal->why)) {
        const PlanEntry& entry = plan.entry(report.refusal->slot);
        if (!present.contains(entry.oldNative) && !given.contains(entry.oldNative))
            found.push_back(
                {DiskDiscrepancy::Kind::VanishedOnRefusal, entry.oldName, entry.newName});
    }
    return found;
}
