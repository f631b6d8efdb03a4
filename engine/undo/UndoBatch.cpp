#include "engine/undo/UndoBatch.h"

#include "engine/undo/ProgressOnDisk.h"
#include "platform/DirectoryEntries.h"
#include "platform/DirectoryNames.h"
#include "platform/EntryNow.h"
#include "platform/FileNameEncoding.h"
#include "platform/FileSystemRules.h"

#include <QHash>
#include <cerrno>
#include <map>

namespace {

// The lines of a batch that bear their new names now, and whether the line after them has its
// file under its temporary name, in the middle of a rename in two steps.
struct Remaining {
    qsizetype lines = 0;
    bool nextUnderTemporaryName = false;
    // What the program left of its own in the folder, found where the disk told how far the work
    // got: the undo removes it before its first rename.
    std::vector<QByteArray> leftovers;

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

// Whether what the program left of its own in the folder (a temporary name) is removed.
enum class Leftovers { Go, Stay };

// What remains of the batch to give back: from its records where they tell, else from the disk,
// where what the program left of its own is removed when `leftovers` says so. Where the disk
// must tell, the caller holds the batch's lock.
template <typename Present>
Result<Remaining> remainingOf(const JournalEntry& entry, const DirectoryHandle& folder,
                              const Present& present, Leftovers leftovers) {
    const BatchRecord& batch = *entry.batch;
    if (const std::optional<qsizetype> recorded = recordedProgress(entry))
        return Remaining{*recorded, nextUnderTemporaryName(batch, *recorded, present), {}};
    // The disk tells how far the undo got where its record cannot; else how far the batch got,
    // with no end record or with one that could not tell.
    const bool undoCutShort = static_cast<bool>(entry.undo);
    TRY(progress, progressOnDisk(folder, batch, undoCutShort ? CutShort::Undo : CutShort::Batch,
                                 undoCutShort ? entry.undo->time : batch.time));
    if (leftovers == Leftovers::Go)
        removeLeftovers(folder, progress.value());
    return Remaining{progress.value().renamed, progress.value().nextUnderTemporaryName,
                     progress.value().leftovers};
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
    std::optional<Identity> listed(const QByteArray& name) const {
        const auto found = m_entries.constFind(name);
        return found == m_entries.cend() ? std::nullopt : std::optional<Identity>(*found);
    }

    // Why what bears `name` now is not the file the line renamed, if it is not (see
    // whyNotLineFile()).
    //
    // The listing tells, but for a name that an earlier line of the undo has taken away and a
    // later one given back, which it shows as it was, and for a name listed under another spelling
    // or of a type the listing did not give: where it does not agree, a look tells.
    //
    // Where the line keeps when its file was made, a look at what bears the name tells whether it
    // is that file or a new one that took its inode number.
    std::optional<Failure> whyNotTheFile(const QByteArray& name, const JournalLine& line) const {
        const auto listed = m_entries.constFind(name);
        if (listed == m_entries.cend() || whyNotLineFile(listed->type, listed->inode, line)) {
            const std::optional<EntryNow> now = entryNow(m_folder, name);
            if (!now)
                return std::nullopt; // the rename says why
            if (const std::optional<FailureKind> why = whyNotLineFile(now->type, now->inode, line))
                return Failure{*why, 0, {}};
        }
        if (!line.birth)
            return std::nullopt;
        if (const std::optional<FailureKind> why =
                whyNotLineFile(birthOfEntry(m_folder, name), line))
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
        return remainingOf(entry, folder, present, Leftovers::Stay);
    TRY(lock, journal.lock(entry.id));
    return remainingOf(entry, folder, present, Leftovers::Stay);
}

} // namespace

Result<std::optional<UndoOffer>> findBatchToUndo(const UndoJournal& journal) {
    TRY(opened, OpenJournal::open(journal));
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
        TRY(entry, journal.read(id));
        const BatchRecord& batch = *entry.value().batch;
        const Result<DirectoryHandle> folder = openBatchFolder(batch);
        if (!folder.ok()) {
            // A batch given back whole leaves nothing there to undo, wherever its folder went.
            if (recordedProgress(entry.value()) == 0)
                continue;
            return folder.error();
        }
        TRY(remaining, linesToGiveBack(journal, entry.value(), folder.value()));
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

// The folder a batch renamed in, opened, and its entries as listed now.
struct ListedFolder {
    DirectoryHandle folder;
    DirectoryListing listing;
};

Result<ListedFolder> openAndList(const BatchRecord& batch) {
    TRY(folder, openBatchFolder(batch));
    TRY_OR(
        listing, readDirectory(folder.value(), EntryKind::File),
        listing.error().as(FailureKind::BatchFolderUnreachable, decodeFileName(batch.folderPath)));
    return ListedFolder{std::move(folder.value()), std::move(listing.value())};
}

// The renames that give the batch's names back, in the order the undo makes them: the file under
// its temporary name first, where there is one, then the lines that bear their new names, the
// last first, so that each name a later line of the batch took is free again for an earlier one.
std::vector<UndoStep> undoSteps(const BatchRecord& batch, const Remaining& remaining,
                                const OwnNames& names) {
    std::vector<UndoStep> steps;
    steps.reserve(static_cast<size_t>(remaining.toGiveBack()));
    if (remaining.nextUnderTemporaryName) {
        const qsizetype line = remaining.lines + 1;
        steps.push_back({line, names.temporary(line),
                         batch.lines[static_cast<size_t>(line - 1)].oldName, true});
    }
    for (qsizetype line = remaining.lines; line >= 1; --line) {
        const JournalLine& planned = batch.lines[static_cast<size_t>(line - 1)];
        steps.push_back({line, planned.newName, planned.oldName, false});
    }
    return steps;
}

// The folder as the undo's forecast leaves it, line after line: the names its renames took away
// and gave, over the folder as it is now, compared as the folder compares them.
class ForeseenFolder {
public:
    ForeseenFolder(const DirectoryHandle& folder, const FolderEntries& entries,
                   NameComparison comparison)
        : m_folder(folder)
        , m_entries(entries)
        , m_names(comparison) {}

    // What the undo removes before its first rename: what the program left of its own.
    void removeFirst(const std::vector<QByteArray>& leftovers) {
        for (const QByteArray& name : leftovers)
            m_moved[m_names.key(name)] = std::nullopt;
    }

    std::optional<Failure> whyNotTheFile(const QByteArray& name, const JournalLine& line) const {
        const auto moved = m_moved.find(m_names.key(name));
        if (moved == m_moved.end())
            return m_entries.whyNotTheFile(name, line);
        if (!moved->second)
            return std::nullopt; // the rename says why
        if (const std::optional<FailureKind> why =
                whyNotLineFile(moved->second->type, moved->second->inode, line))
            return Failure{*why, 0, {}};
        return std::nullopt;
    }

    // What the rename would answer, as renameNoReplace() answers: a name no file may bear, the
    // file gone, or its new name borne by another entry; else the name moves.
    Status rename(const UndoStep& step) {
        const QByteArray& from = step.from;
        const QByteArray& to = step.to;
        if (std::optional<Failure> why = whyNativeNameNotAllowed(to))
            return *std::move(why);
        const std::optional<Identity> file = identityOf(from);
        if (whyNativeNameNotAllowed(from) || !file)
            return failureFromErrno(ENOENT);
        const QByteArray fromKey = m_names.key(from);
        const QByteArray toKey = m_names.key(to);
        // Where case is ignored, a change of case alone finds only the file itself.
        if (fromKey != toKey) {
            if (const std::optional<Identity> taken = identityOf(to))
                return Failure{takenBy(taken->type), EEXIST, {}};
        }
        m_moved[fromKey] = std::nullopt;
        m_moved[toKey] = file;
        return {};
    }

private:
    std::optional<Identity> identityOf(const QByteArray& name) const {
        if (const auto moved = m_moved.find(m_names.key(name)); moved != m_moved.end())
            return moved->second;
        if (const std::optional<Identity> listed = m_entries.listed(name))
            return listed;
        if (const std::optional<EntryNow> now = entryNow(m_folder, name))
            return Identity{now->type, now->inode};
        return std::nullopt;
    }

    const DirectoryHandle& m_folder;
    const FolderEntries& m_entries;
    DirectoryNames m_names;
    std::map<QByteArray, std::optional<Identity>> m_moved; // nothing: a name taken away
};

// Gives the steps' files their old names back one after the other, through `folder`'s checks and
// renames, and stops at the first refusal: the undo's course, whether it renames or foresees.
template <typename Folder>
BatchReport giveNamesBack(const BatchRecord& batch, const std::vector<UndoStep>& steps,
                          const FolderEntries& entries, Folder& folder, BatchControl* control) {
    BatchReport report;
    report.planned = static_cast<qsizetype>(steps.size());
    // Whether a line already bears its old name and its new name is gone: a rename of the batch
    // that a power cut took back after the end was recorded. Only the batch's last lines can be
    // so, before this undo has renamed anything; the listing still shows those names as they are.
    const auto foundBack = [&](const JournalLine& planned) {
        return report.renamed == report.foundBack && !entries.contains(planned.newName) &&
               entries.contains(planned.oldName) &&
               !entries.whyNotTheFile(planned.oldName, planned).has_value();
    };
    for (const UndoStep& step : steps) {
        const JournalLine& planned = batch.lines[static_cast<size_t>(step.line - 1)];
        if (!step.fromTemporaryName && foundBack(planned)) {
            ++report.foundBack;
            ++report.renamed;
            if (control)
                control->renamed(report.renamed);
            continue;
        }
        const auto stopAtStep = [&](Failure why) {
            report.refusal = BatchRefusal{step.line, decodeFileName(step.from),
                                          decodeFileName(step.to), std::move(why)};
        };
        if (control) {
            if (control->stopRequested()) {
                stopAtStep(control->whyStopped());
                break;
            }
            control->starting(step.line);
        }
        if (std::optional<Failure> why = folder.whyNotTheFile(step.from, planned)) {
            stopAtStep(*std::move(why));
            break;
        }
        if (const Status status = folder.rename(step); !status.ok()) {
            stopAtStep(status.error());
            break;
        }
        ++report.renamed;
        if (control)
            control->renamed(report.renamed);
    }
    return report;
}

// The folder as the undo renames in it.
struct RenamingFolder {
    const DirectoryHandle& folder;
    const FolderEntries& entries;
    NameComparison comparison;
    const OwnNames& names;

    std::optional<Failure> whyNotTheFile(const QByteArray& name, const JournalLine& line) const {
        return entries.whyNotTheFile(name, line);
    }
    Status rename(const UndoStep& step) const {
        return folder.renameNoReplace(step.from, step.to, comparison, &names, step.line);
    }
};

Result<BatchReport> undoRecordedBatch(const UndoJournal& undoJournal, qsizetype id,
                                      const UndoOffer* offer, BatchControl* control,
                                      std::vector<UndoStep>* stepsTaken) {
    TRY(opened, OpenJournal::open(undoJournal));
    OpenJournal& journal = opened.value();
    TRY(lock, journal.lock(id));
    // Read again under the lock: another process may have undone some of it since the offer.
    TRY(entry, journal.read(id, offer ? &offer->entry : nullptr));
    const BatchRecord& batch = *entry.value().batch;
    TRY(listed, openAndList(batch));
    const DirectoryHandle& folder = listed.value().folder;
    const DirectoryListing& listing = listed.value().listing;
    FolderEntries entries(folder, listing);
    TRY(remaining,
        remainingOf(
            entry.value(), folder,
            [&entries](const QByteArray& name) { return entries.contains(name); }, Leftovers::Go));
    const qsizetype lines = remaining.value().lines;
    if (offer && remaining.value().toGiveBack() == 0)
        return Failure{FailureKind::BatchUndoneElsewhere, 0, {}};
    // Where the disk told how far the work got, what it told (renames of a process killed before
    // it flushed them, leftovers just removed) must last before a record counts it.
    if (!recordedProgress(entry.value())) {
        TRY_OR(flushed, folder.flushToDisk(),
               flushed.error().as(FailureKind::BatchFolderUnreachable,
                                  decodeFileName(batch.folderPath)));
    }
    // A batch cut short since the last start has no end record yet: the disk told how far it
    // got, and an undo record is only ever read after an end record.
    if (!entry.value().end) {
        TRY_STATUS(journal.writeEnd(id, {recordTime(), lines, true, 0, {}}));
    }
    // Recorded before the first rename, so that an undo cut short is told from the disk.
    TRY_STATUS(journal.writeUndo(id, {recordTime(), lines, true}));

    const OwnNames names = batch.ownNames != 0 ? OwnNames(batch.ownNames) : OwnNames::fresh();
    const std::vector<UndoStep> steps = undoSteps(batch, remaining.value(), names);
    RenamingFolder renaming{folder, entries, comparisonOf(batch, folder, listing), names};
    const BatchReport report = giveNamesBack(batch, steps, entries, renaming, control);
    if (stepsTaken)
        *stepsTaken = steps;
    // Left recorded: the lines that still bear their new names. A file left under its temporary
    // name is found again there, after the lines that still bear their new names.
    qsizetype left = 0;
    if (report.refusal) {
        const UndoStep& stopped = steps[static_cast<size_t>(report.renamed)];
        const bool aside = report.refusal->why.kind == FailureKind::LeftUnderTemporaryName;
        left = stopped.fromTemporaryName ? lines : (aside ? stopped.line - 1 : stopped.line);
    }
    // Counted only once the names given back last. Should the flush or the record fail, the
    // record still says the undo is running, and the next look at the batch asks the disk how far
    // it got.
    if (folder.flushToDisk().ok())
        static_cast<void>(journal.writeUndo(id, {recordTime(), left, false}));
    return report;
}

} // namespace

Result<UndoLines> foreseeUndo(const UndoJournal& undoJournal, const UndoOffer& offer) {
    TRY(opened, OpenJournal::open(undoJournal));
    TRY(entry, opened.value().read(offer.id, &offer.entry));
    const BatchRecord& batch = *entry.value().batch;
    TRY(listed, openAndList(batch));
    const DirectoryHandle& folder = listed.value().folder;
    const DirectoryListing& listing = listed.value().listing;
    const FolderEntries entries(folder, listing);
    // Where the records do not tell how far the work got, the disk tells under the batch's lock,
    // which is let go again, and what the program left there stays.
    TRY(remaining, linesToGiveBack(opened.value(), entry.value(), folder));
    if (remaining.value().toGiveBack() == 0)
        return Failure{FailureKind::BatchUndoneElsewhere, 0, {}};
    const OwnNames names = batch.ownNames != 0 ? OwnNames(batch.ownNames) : OwnNames::fresh();
    UndoLines forecast{undoSteps(batch, remaining.value(), names), {}};
    ForeseenFolder foreseen(folder, entries, comparisonOf(batch, folder, listing));
    foreseen.removeFirst(remaining.value().leftovers);
    forecast.report = giveNamesBack(batch, forecast.steps, entries, foreseen, nullptr);
    return forecast;
}

Result<BatchReport> undoBatch(const UndoJournal& journal, qsizetype id, BatchControl* control) {
    return undoRecordedBatch(journal, id, nullptr, control, nullptr);
}

Result<BatchReport> undoBatch(const UndoJournal& journal, const UndoOffer& offer,
                              BatchControl* control, std::vector<UndoStep>* steps) {
    return undoRecordedBatch(journal, offer.id, &offer, control, steps);
}
