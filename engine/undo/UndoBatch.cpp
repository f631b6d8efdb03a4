#include "engine/undo/UndoBatch.h"

#include "engine/undo/ProgressOnDisk.h"
#include "platform/DirectoryEntries.h"
#include "platform/EntryNow.h"
#include "platform/FileNameEncoding.h"
#include "platform/FileSystemRules.h"

#include <QHash>

namespace {

// The lines of a batch that bear their new names now, and whether the line after them has its
// file under its temporary name, in the middle of a rename in two steps.
struct Remaining {
    qsizetype lines = 0;
    bool nextUnderTemporaryName = false;

    qsizetype toGiveBack() const { return lines + (nextUnderTemporaryName ? 1 : 0); }
};

// Whether the line after `lines` has its file under its temporary name: that name is there and
// its old name is not. `present` tells whether the folder holds an entry of that exact name.
template <typename Present>
bool nextUnderTemporaryName(const BatchRecord& batch, qsizetype lines, const Present& present) {
    if (batch.ownNames == 0 || lines >= static_cast<qsizetype>(batch.lines.size()))
        return false;
    return present(OwnNames(batch.ownNames).temporary(lines + 1)) &&
           !present(batch.lines[static_cast<size_t>(lines)].oldName);
}

// What remains of the batch to give back: from its records where they tell, else from the disk,
// where what the program left of its own is removed when `leftoversGo` says so. Where the disk
// must tell, the caller holds the batch's lock.
template <typename Present>
Result<Remaining> remainingOf(const JournalEntry& entry, const DirectoryHandle& folder,
                              const Present& present, bool leftoversGo) {
    const BatchRecord& batch = *entry.batch;
    if (const std::optional<qsizetype> recorded = recordedProgress(entry))
        return Remaining{*recorded, nextUnderTemporaryName(batch, *recorded, present)};
    // The disk tells how far the undo got where its record cannot; else how far the batch got,
    // with no end record or with one that could not tell.
    const bool undoCutShort = static_cast<bool>(entry.undo);
    const Result<DiskProgress> progress =
        progressOnDisk(folder, batch, undoCutShort ? CutShort::Undo : CutShort::Batch,
                       undoCutShort ? entry.undo->time : batch.time);
    if (!progress.ok())
        return progress.error();
    if (leftoversGo)
        removeLeftovers(folder, progress.value());
    return Remaining{progress.value().renamed, progress.value().nextUnderTemporaryName};
}

// Whether the folder holds an entry of that name, as a look up by name tells.
bool looksPresent(const DirectoryHandle& folder, const QByteArray& name) {
    return entryNow(folder, name).has_value();
}

// What the batch's lines will find: the type and inode number of every entry of the folder as
// listed before the undo. The names are those of the listing, which outlives this: none is copied.
struct Identity {
    EntryType type = EntryType::Unknown;
    quint64 inode = 0;
};

class FolderEntries {
public:
    FolderEntries(const DirectoryHandle& folder, const DirectoryListing& listing)
        : m_folder(folder) {
        m_entries.reserve(static_cast<qsizetype>(listing.entries().size()));
        for (const DirectoryEntry& entry : listing.entries())
            m_entries.insert(entry.name, {entry.type, entry.inode});
    }

    bool contains(const QByteArray& name) const { return m_entries.contains(name); }

    // Why what bears `name` now is not the file the line renamed, if it is not (see
    // whyNotLineFile()).
    //
    // The listing tells, but for a name that an earlier line of the undo has taken away and a
    // later one given back, which it shows as it was, and for a name listed under another spelling
    // or of a type the listing did not give: where it does not agree, a look tells.
    std::optional<Failure> whyNotTheFile(const QByteArray& name, const JournalLine& line) const {
        const auto listed = m_entries.constFind(name);
        if (listed != m_entries.cend() && !whyNotLineFile(listed->type, listed->inode, line))
            return std::nullopt;
        const std::optional<EntryNow> now = entryNow(m_folder, name);
        if (!now)
            return std::nullopt; // the rename says why
        if (const std::optional<FailureKind> why = whyNotLineFile(now->type, now->inode, line))
            return Failure{*why, 0, {}};
        return std::nullopt;
    }

private:
    const DirectoryHandle& m_folder;
    QHash<QByteArrayView, Identity> m_entries;
};

// How the folder compared names when the batch ran: as recorded, or, for a record of the first
// form, as the folder compares them now.
NameComparison comparisonOf(const BatchRecord& batch, const DirectoryHandle& folder,
                            const DirectoryListing& listing) {
    if (batch.comparison)
        return *batch.comparison;
    return nameComparisonOf(folder, listing.entries(), fileSystemRulesOf(folder).comparison);
}

// What remains of a batch to give back, as an offer tells it: from its records where they tell,
// else from the disk, under the batch's lock, which is let go again.
Result<Remaining> linesToGiveBack(const OpenJournal& journal, const JournalEntry& entry,
                                  const DirectoryHandle& folder) {
    const auto present = [&folder](const QByteArray& name) {
        return looksPresent(folder, name);
    };
    if (recordedProgress(entry))
        return remainingOf(entry, folder, present, false);
    const Result<FileLock> lock = journal.lock(entry.id);
    if (!lock.ok())
        return lock.error();
    return remainingOf(entry, folder, present, false);
}

} // namespace

Result<std::optional<UndoOffer>> findBatchToUndo(const UndoJournal& journal) {
    Result<OpenJournal> opened = OpenJournal::open(journal);
    if (!opened.ok())
        return opened.error();
    return findBatchToUndo(opened.value());
}

UndoStart settleAndFindBatchToUndo(const UndoJournal& journal) {
    Result<OpenJournal> opened = OpenJournal::open(journal);
    if (!opened.ok())
        return {{}, opened.error()};
    std::vector<InterruptedBatch> interrupted = settleInterruptedBatches(opened.value());
    return {std::move(interrupted), findBatchToUndo(opened.value())};
}

Result<std::optional<UndoOffer>> findBatchToUndo(OpenJournal& journal) {
    for (const qsizetype id : journal.batchIds()) {
        const Result<JournalEntry> entry = journal.read(id);
        if (!entry.ok())
            return entry.error();
        const BatchRecord& batch = *entry.value().batch;
        const Result<DirectoryHandle> folder = openBatchFolder(batch);
        if (!folder.ok()) {
            // A batch given back whole leaves nothing there to undo, wherever its folder went.
            if (recordedProgress(entry.value()) == 0)
                continue;
            return folder.error();
        }
        const Result<Remaining> remaining = linesToGiveBack(journal, entry.value(), folder.value());
        if (!remaining.ok())
            return remaining.error();
        if (remaining.value().toGiveBack() == 0)
            continue;
        return std::optional<UndoOffer>(
            UndoOffer{entry.value(), id, batch.folderPath, batch.time,
                      remaining.value().toGiveBack(), static_cast<qsizetype>(batch.lines.size()),
                      !entry.value().end || entry.value().end->cutShort});
    }
    return std::optional<UndoOffer>();
}

namespace {

Result<BatchReport> undoRecordedBatch(const UndoJournal& undoJournal, qsizetype id,
                                      const UndoOffer* offer, BatchControl* control) {
    Result<OpenJournal> opened = OpenJournal::open(undoJournal);
    if (!opened.ok())
        return opened.error();
    OpenJournal& journal = opened.value();
    const Result<FileLock> lock = journal.lock(id);
    if (!lock.ok())
        return lock.error();
    // Read again under the lock: another process may have undone some of it since the offer.
    const Result<JournalEntry> entry = journal.read(id, offer ? &offer->entry : nullptr);
    if (!entry.ok())
        return entry.error();
    const BatchRecord& batch = *entry.value().batch;
    const Result<DirectoryHandle> folder = openBatchFolder(batch);
    if (!folder.ok())
        return folder.error();
    const Result<DirectoryListing> listing = readDirectory(folder.value(), EntryKind::File);
    if (!listing.ok())
        return Failure{FailureKind::BatchFolderUnreachable, listing.error().code,
                       decodeFileName(batch.folderPath)};
    FolderEntries entries(folder.value(), listing.value());
    const Result<Remaining> remaining = remainingOf(
        entry.value(), folder.value(),
        [&entries](const QByteArray& name) { return entries.contains(name); }, true);
    if (!remaining.ok())
        return remaining.error();
    const qsizetype lines = remaining.value().lines;
    if (offer && remaining.value().toGiveBack() == 0)
        return Failure{FailureKind::BatchUndoneElsewhere, 0, {}};
    // Where the disk told how far the work got, what it told (renames of a process killed before
    // it flushed them, leftovers just removed) must last before a record counts it.
    if (!recordedProgress(entry.value())) {
        if (const Status flushed = folder.value().flushToDisk(); !flushed.ok())
            return Failure{FailureKind::BatchFolderUnreachable, flushed.error().code,
                           decodeFileName(batch.folderPath)};
    }
    // A batch cut short since the last start has no end record yet: the disk told how far it
    // got, and an undo record is only ever read after an end record.
    if (!entry.value().end) {
        if (const Status recorded = journal.writeEnd(id, {recordTime(), lines, true, 0, {}});
            !recorded.ok())
            return recorded.error();
    }
    // Recorded before the first rename, so that an undo cut short is told from the disk.
    if (const Status recorded = journal.writeUndo(id, {recordTime(), lines, true}); !recorded.ok())
        return recorded.error();

    const NameComparison comparison = comparisonOf(batch, folder.value(), listing.value());
    const OwnNames names = batch.ownNames != 0 ? OwnNames(batch.ownNames) : OwnNames::fresh();
    BatchReport report;
    report.planned = remaining.value().toGiveBack();
    // Gives one line its old name back, from the name its file bears now; false where it stops.
    const auto giveBack = [&](qsizetype line, const QByteArray& from) {
        const JournalLine& planned = batch.lines[static_cast<size_t>(line - 1)];
        const auto refuse = [&](Failure why) {
            report.refusal = BatchRefusal{line, decodeFileName(from),
                                          decodeFileName(planned.oldName), std::move(why)};
            return false;
        };
        if (control) {
            if (control->stopRequested())
                return refuse(Failure{FailureKind::StoppedByUser, 0, {}});
            control->starting(line);
        }
        if (std::optional<Failure> why = entries.whyNotTheFile(from, planned))
            return refuse(*std::move(why));
        const Status status =
            folder.value().renameNoReplace(from, planned.oldName, comparison, &names, line);
        if (!status.ok())
            return refuse(status.error());
        ++report.renamed;
        if (control)
            control->renamed(report.renamed);
        return true;
    };
    // Whether a line already bears its old name and its new name is gone: a rename of the batch
    // that a power cut took back after the end was recorded. Only the batch's last lines can be
    // so, before this undo has renamed anything; the listing still shows those names as they are.
    const auto foundBack = [&](qsizetype line) {
        const JournalLine& planned = batch.lines[static_cast<size_t>(line - 1)];
        if (report.renamed != report.foundBack || entries.contains(planned.newName) ||
            !entries.contains(planned.oldName) ||
            entries.whyNotTheFile(planned.oldName, planned).has_value())
            return false;
        ++report.foundBack;
        ++report.renamed;
        if (control)
            control->renamed(report.renamed);
        return true;
    };
    // Left recorded: the lines that still bear their new names.
    qsizetype left = 0;
    if (remaining.value().nextUnderTemporaryName &&
        !giveBack(lines + 1, names.temporary(lines + 1))) {
        left = lines;
    } else {
        for (qsizetype line = lines; line >= 1; --line) {
            if (foundBack(line))
                continue;
            if (!giveBack(line, batch.lines[static_cast<size_t>(line - 1)].newName)) {
                // A file left under its temporary name is found again there, after the lines
                // that still bear their new names.
                const bool aside = report.refusal->why.kind == FailureKind::LeftUnderTemporaryName;
                left = aside ? line - 1 : line;
                break;
            }
        }
    }
    // Counted only once the names given back last. Should the flush or the record fail, the
    // record still says the undo is running, and the next look at the batch asks the disk how far
    // it got.
    if (folder.value().flushToDisk().ok())
        static_cast<void>(journal.writeUndo(id, {recordTime(), left, false}));
    return report;
}

} // namespace

Result<BatchReport> undoBatch(const UndoJournal& journal, qsizetype id, BatchControl* control) {
    return undoRecordedBatch(journal, id, nullptr, control);
}

Result<BatchReport> undoBatch(const UndoJournal& journal, const UndoOffer& offer,
                              BatchControl* control) {
    return undoRecordedBatch(journal, offer.id, &offer, control);
}
