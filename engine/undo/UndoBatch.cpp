#include "engine/undo/UndoBatch.h"

#include "engine/undo/ProgressOnDisk.h"
#include "platform/FileNameEncoding.h"

namespace {

// The lines of the batch that bear their new names now: from its records where they tell, else
// from the disk. Where the disk must tell, no other process may be renaming in the batch.
Result<qsizetype> linesToGiveBack(const UndoJournal& journal, const JournalEntry& entry) {
    if (const std::optional<qsizetype> recorded = recordedProgress(entry))
        return *recorded;
    const Result<FileLock> lock = journal.lock(entry.id);
    if (!lock.ok())
        return lock.error();
    return renamedOnDisk(*entry.batch);
}

} // namespace

Result<std::optional<UndoOffer>> findBatchToUndo(const UndoJournal& journal) {
    const Result<std::vector<qsizetype>> ids = journal.batchIds();
    if (!ids.ok())
        return ids.error();
    for (const qsizetype id : ids.value()) {
        const Result<JournalEntry> entry = journal.read(id);
        if (!entry.ok())
            return entry.error();
        const Result<qsizetype> lines = linesToGiveBack(journal, entry.value());
        if (!lines.ok())
            return lines.error();
        if (lines.value() == 0)
            continue;
        const BatchRecord& batch = *entry.value().batch;
        if (const Result<DirectoryHandle> folder = openBatchFolder(batch); !folder.ok())
            return folder.error();
        return std::optional<UndoOffer>(
            UndoOffer{entry.value(), id, batch.folderPath, batch.time, lines.value(),
                      static_cast<qsizetype>(batch.lines.size()),
                      !entry.value().end || entry.value().end->cutShort});
    }
    return std::optional<UndoOffer>();
}

namespace {

Result<BatchReport> undoRecordedBatch(const UndoJournal& journal, qsizetype id,
                                      const JournalEntry* earlier, BatchControl* control) {
    const Result<FileLock> lock = journal.lock(id);
    if (!lock.ok())
        return lock.error();
    // Read again under the lock: another process may have undone some of it since the offer.
    const Result<JournalEntry> entry = journal.read(id, earlier);
    if (!entry.ok())
        return entry.error();
    const BatchRecord& batch = *entry.value().batch;
    Result<qsizetype> remaining = recordedProgress(entry.value())
                                      ? Result<qsizetype>(*recordedProgress(entry.value()))
                                      : renamedOnDisk(batch);
    if (!remaining.ok())
        return remaining.error();
    const Result<DirectoryHandle> folder = openBatchFolder(batch);
    if (!folder.ok())
        return folder.error();
    // A batch cut short since the last start has no end record yet: the disk told how far it
    // got, and an undo record is only ever read after an end record.
    if (!entry.value().end) {
        if (const Status recorded =
                journal.writeEnd(id, {recordTime(), remaining.value(), true, 0, {}});
            !recorded.ok())
            return recorded.error();
    }
    // Recorded before the first rename, so that an undo cut short is told from the disk.
    if (const Status recorded = journal.writeUndo(id, {recordTime(), remaining.value(), true});
        !recorded.ok())
        return recorded.error();

    BatchReport report;
    report.planned = remaining.value();
    for (qsizetype line = remaining.value(); line >= 1; --line) {
        const JournalLine& names = batch.lines[static_cast<size_t>(line - 1)];
        if (control) {
            if (control->stopRequested()) {
                report.refusal =
                    BatchRefusal{line, decodeFileName(names.newName), decodeFileName(names.oldName),
                                 Failure{FailureKind::StoppedByUser, 0, {}}};
                break;
            }
            control->starting(line);
        }
        const Status status = folder.value().renameNoReplace(names.newName, names.oldName);
        if (!status.ok()) {
            report.refusal = BatchRefusal{line, decodeFileName(names.newName),
                                          decodeFileName(names.oldName), status.error()};
            break;
        }
        ++report.renamed;
        if (control)
            control->renamed(report.renamed);
    }
    // Should this fail, the record still says the undo is running, and the next look at the
    // batch asks the disk how far it got.
    static_cast<void>(
        journal.writeUndo(id, {recordTime(), remaining.value() - report.renamed, false}));
    return report;
}

} // namespace

Result<BatchReport> undoBatch(const UndoJournal& journal, qsizetype id, BatchControl* control) {
    return undoRecordedBatch(journal, id, nullptr, control);
}

Result<BatchReport> undoBatch(const UndoJournal& journal, const UndoOffer& offer,
                              BatchControl* control) {
    return undoRecordedBatch(journal, offer.id, &offer.entry, control);
}
