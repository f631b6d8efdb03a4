#include "engine/undo/InterruptedBatches.h"

#include "engine/undo/ProgressOnDisk.h"

std::vector<InterruptedBatch> settleInterruptedBatches(const UndoJournal& journal) {
    Result<OpenJournal> opened = OpenJournal::open(journal);
    if (!opened.ok())
        return {};
    return settleInterruptedBatches(opened.value());
}

namespace {

// The line, from 1, that put a file of a cycle of names under its temporary name, where the batch
// was cut short after it and before the file took its new name: 0 where none did.
qsizetype lineLeftAside(const BatchRecord& batch, qsizetype renamed) {
    if (batch.ownNames == 0)
        return 0;
    const OwnNames names(batch.ownNames);
    qsizetype aside = 0;
    for (qsizetype line = 1; line <= renamed; ++line) {
        const JournalLine& done = batch.lines[static_cast<size_t>(line - 1)];
        if (aside != 0 && done.oldName == batch.lines[static_cast<size_t>(aside - 1)].newName)
            aside = 0;
        if (names.isCycleStep(done.newName))
            aside = line;
    }
    return aside;
}

} // namespace

std::vector<InterruptedBatch> settleInterruptedBatches(OpenJournal& journal) {
    std::vector<InterruptedBatch> found;
    const QDateTime now = recordTime();
    for (const qsizetype id : journal.batchIds()) {
        if (!journal.endsUnrecorded(id))
            continue;
        const Result<JournalEntry> entry = journal.read(id);
        if (!entry.ok())
            continue;
        const bool batchCutShort = !entry.value().end;
        const bool undoCutShort = entry.value().undo && entry.value().undo->running;
        if (!batchCutShort && !undoCutShort)
            continue;
        // A batch that is still running holds its lock.
        const Result<FileLock> lock = journal.lock(id);
        if (!lock.ok())
            continue;
        const BatchRecord& batch = *entry.value().batch;
        InterruptedBatch interrupted{batch.folderPath,
                                     batch.time,
                                     static_cast<qsizetype>(batch.lines.size()),
                                     !batchCutShort,
                                     std::nullopt,
                                     std::nullopt,
                                     {},
                                     {},
                                     {}};
        const Result<DirectoryHandle> folder = openBatchFolder(batch);
        const Result<DiskProgress> progress =
            folder.ok() ? progressOnDisk(folder.value(), batch,
                                         batchCutShort ? CutShort::Batch : CutShort::Undo,
                                         batchCutShort ? batch.time : entry.value().undo->time)
                        : Result<DiskProgress>(folder.error());
        // Whether what the disk told lasts: the renames of a process killed before it flushed
        // them, and the leftovers removed. Only then may a record count it; else the next start
        // asks the disk again.
        bool lasts = false;
        if (progress.ok()) {
            removeLeftovers(folder.value(), progress.value());
            lasts = folder.value().flushToDisk().ok();
            const qsizetype renamed = progress.value().renamed;
            interrupted.renamed = renamed;
            if (progress.value().nextUnderTemporaryName) {
                interrupted.temporaryName = OwnNames(batch.ownNames).temporary(renamed + 1);
                interrupted.oldName = batch.lines[static_cast<size_t>(renamed)].oldName;
            } else if (const qsizetype aside = lineLeftAside(batch, renamed); aside != 0) {
                interrupted.temporaryName = batch.lines[static_cast<size_t>(aside - 1)].newName;
                interrupted.oldName = batch.lines[static_cast<size_t>(aside - 1)].oldName;
            }
            interrupted.doubtful = progress.value().doubtful;
        } else {
            interrupted.whyUnknown = progress.error();
        }
        // Should the record fail, the next start tells of the batch again.
        if (batchCutShort && (lasts || !progress.ok()))
            static_cast<void>(journal.writeEnd(id, {now, interrupted.renamed, true, 0, {}}));
        // Where the disk could not tell (the volume gone), the undo's start is kept: what the undo
        // reserved since then is told as its own once the volume is back.
        if (undoCutShort && (lasts || !progress.ok()))
            static_cast<void>(journal.writeUndo(
                id, {progress.ok() ? now : entry.value().undo->time, interrupted.renamed, false}));
        if (interrupted.renamed != 0 || !interrupted.temporaryName.isEmpty() ||
            !interrupted.doubtful.empty())
            found.push_back(std::move(interrupted));
    }
    return found;
}
