#include "engine/undo/UndoJournal.h"

#include "engine/undo/UserStateFolder.h"
#include "platform/FileNameEncoding.h"
#include "platform/NativePath.h"
#include "platform/VolumeIdentity.h"

#include <algorithm>
#include <cerrno>
#include <set>

namespace {

constexpr QByteArrayView BatchExtension = "batch";
constexpr QByteArrayView EndExtension = "end";
constexpr QByteArrayView UndoExtension = "undo";
// Far above any record the program writes; a larger file is damage.
constexpr qsizetype MaxBatchRecordSize = 64LL * 1024 * 1024;
constexpr qsizetype MaxSmallRecordSize = 64LL * 1024;

constexpr qsizetype IdDigits = 8;

// The batch number and the extension of a journal file's name, or nothing for another name: the
// journal's names have exactly eight digits, so that no stray name can lead the numbering past
// the names the journal lists.
std::optional<std::pair<qsizetype, QByteArray>> parseFileName(const QByteArray& name) {
    if (name.size() <= IdDigits + 1 || name[IdDigits] != '.')
        return std::nullopt;
    const QByteArray digits = name.left(IdDigits);
    if (!std::all_of(digits.cbegin(), digits.cend(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const QByteArray extension = name.mid(IdDigits + 1);
    if (extension != BatchExtension && extension != EndExtension && extension != UndoExtension)
        return std::nullopt;
    const auto id = static_cast<qsizetype>(digits.toLongLong());
    if (id < 1)
        return std::nullopt;
    return std::pair{id, extension};
}

// Why the journal folder cannot be used, told of the folder: a folder that is not private as
// such, anything else as `kind` with the system's error.
Failure folderFailure(FailureKind kind, const QByteArray& folder, const Failure& why) {
    if (why.kind == FailureKind::JournalFolderNotPrivate)
        return Failure{why.kind, 0, decodeFileName(folder)};
    return why.as(kind, decodeFileName(folder));
}

// A failure of a record's decoding, told of the file that holds the record.
Failure named(const Failure& why, const QString& file) {
    return why.as(why.kind, file);
}

Failure notWritable(const QByteArray& folder, const Failure& why) {
    return folderFailure(FailureKind::JournalNotWritable, folder, why);
}

// The exact bytes the folder was opened by, made absolute; nothing, with errno set, where the
// working directory cannot be read.
std::optional<QByteArray> folderPathOf(const DirectoryHandle& folder) {
    const QByteArray& path = folder.pathBytes();
    if (path.startsWith('/'))
        return path;
    const std::optional<QByteArray> working = nativeCurrentDirectory();
    if (!working)
        return std::nullopt;
    return *working + '/' + path;
}

// A number above that of every file in the journal: an end or undo record left without its batch
// record must never be taken for the new batch's. A journal that cannot be listed starts at 1, and
// the publication then steps past every number taken.
qsizetype nextId(const RecordFolder& folder) {
    qsizetype newest = 0;
    if (const Result<std::vector<QByteArray>> names = folder.fileNames(); names.ok()) {
        for (const QByteArray& name : names.value()) {
            if (const auto parsed = parseFileName(name))
                newest = std::max(newest, parsed->first);
        }
    }
    return newest + 1;
}

// The numbers of the batches whose records are among these file names, newest first.
std::vector<qsizetype> batchIdsAmong(const std::vector<QByteArray>& names) {
    std::vector<qsizetype> ids;
    for (const QByteArray& name : names) {
        const auto parsed = parseFileName(name);
        if (parsed && parsed->second == BatchExtension)
            ids.push_back(parsed->first);
    }
    std::sort(ids.begin(), ids.end(), std::greater<>());
    return ids;
}

// Removes the batches older than the newest KeptBatches, unless a process still works on one,
// and files whose batch record has gone. The batch record goes first: an end or undo record
// left alone by a crash means nothing, while a batch record left without its end would look
// like a batch cut short.
void keepNewest(const RecordFolder& folder) {
    const Result<std::vector<QByteArray>> names = folder.fileNames();
    if (!names.ok())
        return;
    const std::vector<qsizetype> batches = batchIdsAmong(names.value());
    std::set<qsizetype> remaining(batches.begin(), batches.end());
    for (auto i = static_cast<size_t>(UndoJournal::KeptBatches); i < batches.size(); ++i) {
        const QByteArray name = journalFileName(batches[i], BatchExtension);
        if (folder.tryLock(name).ok() && folder.remove(name).ok())
            remaining.erase(batches[i]);
    }
    for (const QByteArray& name : names.value()) {
        const auto parsed = parseFileName(name);
        // A record that cannot be removed now means nothing without its batch record, and goes
        // after a later batch.
        if (parsed && parsed->second != BatchExtension && !remaining.contains(parsed->first))
            static_cast<void>(folder.remove(name));
    }
    folder.removeAbandonedTemporaries();
}

} // namespace

JournaledBatch::JournaledBatch(RecordFolder folder, qsizetype id, FileLock lock,
                               std::shared_ptr<const DirectoryHandle> renamedFolder)
    : m_folder(std::move(folder))
    , m_id(id)
    , m_lock(std::move(lock))
    , m_renamedFolder(std::move(renamedFolder)) {}

Status JournaledBatch::recordEnd(const BatchReport& report) {
    if (!m_folder)
        return {};
    // A file left half-way through a rename is found again through the record.
    const bool leftSomething =
        report.refusal && (report.refusal->why.kind == FailureKind::LeftUnderTemporaryName ||
                           report.refusal->why.kind == FailureKind::LeftUnderBothNames);
    if (report.renamed == 0 && !leftSomething) {
        discard();
        return {};
    }
    // Counted only once the renames last: a power cut must not keep a count the folder lost.
    if (const Status flushed = m_renamedFolder->flushToDisk(); !flushed.ok()) {
        m_lock.reset();
        return flushed.error();
    }
    BatchEndRecord record{recordTime(), report.renamed, false, 0, {}};
    if (report.refusal) {
        record.stoppedAt = report.refusal->slot;
        record.reason = failureKindName(report.refusal->why.kind);
    }
    Status written;
    Result<StagedFile> staged = m_folder->stage(encodeRecord(record));
    if (!staged.ok())
        written = staged.error();
    else
        written = staged.value().publish(journalFileName(m_id, EndExtension),
                                         StagedFile::Taken::Replaced);
    m_lock.reset();
    // Only a batch that renamed makes an older one go.
    keepNewest(*m_folder);
    if (!written.ok())
        return notWritable(m_folder->path(), written.error());
    return {};
}

void JournaledBatch::discard() {
    // A record that cannot be removed stays as a batch that renamed nothing: the next start
    // finds no line renamed and records its end.
    if (m_folder)
        static_cast<void>(m_folder->remove(journalFileName(m_id, BatchExtension)));
    m_lock.reset();
    m_folder.reset();
}

UndoJournal UndoJournal::ofUser() {
    return UndoJournal(userStateFolder());
}

QString UndoJournal::fileText(qsizetype id, QByteArrayView extension) const {
    return decodeFileName(m_folderPath.value_or(QByteArray()) + '/' +
                          journalFileName(id, extension));
}

Result<RecordFolder> UndoJournal::openForWriting() const {
    if (!m_folderPath)
        return Failure{FailureKind::JournalNowhere, 0, {}};
    TRY_OR(folder, RecordFolder::openOrCreate(*m_folderPath),
           notWritable(*m_folderPath, folder.error()));
    return folder;
}

Result<JournaledBatch> UndoJournal::recordStart(const RenamePlan& plan,
                                                const OwnNames& names) const {
    const DirectoryHandle* planFolder = plan.folder().get();
    if (!planFolder)
        return JournaledBatch();
    // The folder may have been closed since it was listed; a record of a batch that cannot run
    // there would be kept for nothing.
    TRY_STATUS(planFolder->reopen());
    BatchRecord record;
    // Where the folder's file system keeps when it was made, it keeps it for each file: one look
    // at each, whose inode number must still be the listed one.
    const bool birthsKept = plan.lastingInodes() && planFolder->birth().has_value();
    for (const PlanEntry& entry : plan.entries()) {
        // The batch stops at a name that is not allowed; no line after it is ever renamed.
        if (entry.notAllowed)
            break;
        const std::optional<BirthTime> birth =
            birthsKept && entry.inode != 0
                ? keptBirth(birthOfEntry(*planFolder, entry.oldNative, entry.inode))
                : std::nullopt;
        record.lines.push_back({entry.oldNative, entry.newNative, entry.type, entry.inode, birth});
    }
    if (record.lines.empty())
        return JournaledBatch();
    // A batch is never taken for undoable without a record that leads back to its folder.
    const std::optional<QByteArray> folderPath = folderPathOf(*planFolder);
    if (!folderPath)
        return failureFromErrno(errno);
    record.time = recordTime();
    record.folderPath = *folderPath;
    record.volume = volumeIdOf(*planFolder);
    // Where inode numbers are made up per mount (FAT and exFAT through FUSE), the folder's and
    // the device's number change when the card is mounted again: the volume and the path know
    // it then. Elsewhere, or where the volume has no identity, the numbers do.
    if (plan.lastingInodes() || record.volume.isEmpty()) {
        record.device = planFolder->device();
        record.inode = planFolder->inode();
    }
    record.folderBirth = keptBirth(planFolder->birth());
    record.ownNames = names.token();
    record.comparison = plan.comparison();

    TRY(folder, openForWriting());
    TRY_OR(staged, folder.value().stage(encodeRecord(record)),
           notWritable(*m_folderPath, staged.error()));
    // Another process may take the same number at the same moment; the name is never replaced.
    for (qsizetype id = nextId(folder.value());; ++id) {
        if (id > MaxId)
            return notWritable(*m_folderPath, failureFromErrno(EOVERFLOW));
        const Status published =
            staged.value().publish(journalFileName(id, BatchExtension), StagedFile::Taken::Refused);
        if (published.ok())
            return JournaledBatch(std::move(folder).value(), id,
                                  std::move(staged.value()).keepLock(), plan.folder());
        if (published.error().kind != FailureKind::AlreadyExists)
            return notWritable(*m_folderPath, published.error());
    }
}

Result<OpenJournal> OpenJournal::open(const UndoJournal& journal) {
    if (!journal.m_folderPath)
        return OpenJournal(journal, std::nullopt, {});
    const QByteArray& path = *journal.m_folderPath;
    Result<RecordFolder> folder = RecordFolder::open(path);
    if (!folder.ok()) {
        // No journal yet: no batch.
        if (folder.error().code == ENOENT)
            return OpenJournal(journal, std::nullopt, {});
        return folderFailure(FailureKind::JournalFolderUnreadable, path, folder.error());
    }
    TRY_OR(names, folder.value().fileNames(),
           folderFailure(FailureKind::JournalFolderUnreadable, path, names.error()));
    return OpenJournal(journal, std::move(folder).value(), batchIdsAmong(names.value()));
}

Result<std::optional<QByteArray>> OpenJournal::content(qsizetype id, QByteArrayView extension,
                                                       qsizetype maxSize, RecordFile file) const {
    if (!m_folder)
        return Failure{FailureKind::JournalUnreadable, ENOENT, m_journal->fileText(id, extension)};
    Result<QByteArray> bytes = m_folder->read(journalFileName(id, extension), maxSize);
    if (bytes.ok())
        return std::optional<QByteArray>(std::move(bytes).value());
    if (file == RecordFile::Optional && bytes.error().code == ENOENT)
        return std::optional<QByteArray>();
    const FailureKind kind = bytes.error().kind == FailureKind::JournalNotRegularFile
                                 ? FailureKind::JournalNotRegularFile
                                 : FailureKind::JournalUnreadable;
    return bytes.error().as(kind, m_journal->fileText(id, extension));
}

Result<OpenJournal::SmallRecords> OpenJournal::smallRecords(qsizetype id) {
    if (const auto read = m_smallRecords.find(id); read != m_smallRecords.end())
        return read->second;
    const auto decoded = [&]() -> Result<SmallRecords> {
        SmallRecords records;
        TRY(end, content(id, EndExtension, MaxSmallRecordSize, RecordFile::Optional));
        if (end.value()) {
            TRY_OR(record, decodeBatchEndRecord(*end.value()),
                   named(record.error(), m_journal->fileText(id, EndExtension)));
            records.end = std::move(record).value();
        }
        TRY(undo, content(id, UndoExtension, MaxSmallRecordSize, RecordFile::Optional));
        if (undo.value()) {
            TRY_OR(record, decodeUndoRecord(*undo.value()),
                   named(record.error(), m_journal->fileText(id, UndoExtension)));
            records.undo = std::move(record).value();
        }
        return records;
    }();
    return m_smallRecords.insert_or_assign(id, decoded).first->second;
}

Result<JournalEntry> OpenJournal::read(qsizetype id, const JournalEntry* earlier) {
    if (const auto read = m_entries.find(id); read != m_entries.end())
        return read->second;
    JournalEntry entry;
    entry.id = id;
    TRY(batch, content(id, BatchExtension, MaxBatchRecordSize, RecordFile::Required));
    entry.batchBytes = std::move(*batch.value());
    if (earlier && earlier->id == id && earlier->batch && earlier->batchBytes == entry.batchBytes) {
        entry.batch = earlier->batch;
    } else {
        TRY_OR(batchRecord, decodeBatchRecord(entry.batchBytes),
               named(batchRecord.error(), m_journal->fileText(id, BatchExtension)));
        entry.batch = std::make_shared<const BatchRecord>(std::move(batchRecord).value());
    }
    const auto lineCount = static_cast<qsizetype>(entry.batch->lines.size());
    TRY(small, smallRecords(id));
    entry.end = small.value().end;
    entry.undo = small.value().undo;
    if (entry.end &&
        (entry.end->renamed.value_or(0) > lineCount || entry.end->stoppedAt > lineCount + 1))
        return Failure{FailureKind::JournalDamaged, 0, m_journal->fileText(id, EndExtension)};
    if (entry.undo && entry.undo->remaining.value_or(0) > lineCount)
        return Failure{FailureKind::JournalDamaged, 0, m_journal->fileText(id, UndoExtension)};
    return m_entries.insert_or_assign(id, std::move(entry)).first->second;
}

bool OpenJournal::endsUnrecorded(qsizetype id) {
    const Result<SmallRecords> small = smallRecords(id);
    return small.ok() &&
           (!small.value().end || (small.value().undo && small.value().undo->running));
}

Result<FileLock> OpenJournal::lock(qsizetype id) const {
    if (!m_folder)
        return Failure{FailureKind::JournalUnreadable, ENOENT,
                       m_journal->fileText(id, BatchExtension)};
    Result<FileLock> locked = m_folder->tryLock(journalFileName(id, BatchExtension));
    if (!locked.ok() && locked.error().code == EWOULDBLOCK)
        return Failure{FailureKind::JournalBusy, 0, {}};
    if (!locked.ok() && locked.error().kind == FailureKind::JournalNotRegularFile)
        return Failure{FailureKind::JournalNotRegularFile, 0,
                       m_journal->fileText(id, BatchExtension)};
    if (!locked.ok())
        return locked.error().as(FailureKind::JournalUnreadable,
                                 m_journal->fileText(id, BatchExtension));
    return locked;
}

Status OpenJournal::replaceRecord(qsizetype id, QByteArrayView extension,
                                  const QByteArray& content) {
    if (!m_folder) {
        TRY(created, m_journal->openForWriting());
        m_folder = std::move(created).value();
    }
    Result<StagedFile> staged = m_folder->stage(content);
    TRY_OR(published,
           staged.ok()
               ? staged.value().publish(journalFileName(id, extension), StagedFile::Taken::Replaced)
               : Status(staged.error()),
           notWritable(m_folder->path(), published.error()));
    return {};
}

Status OpenJournal::writeEnd(qsizetype id, const BatchEndRecord& record) {
    Status written = replaceRecord(id, EndExtension, encodeRecord(record));
    // What was written is read from now on; what could not be, as it was.
    if (written.ok()) {
        if (auto entry = m_entries.find(id); entry != m_entries.end())
            entry->second.end = record;
        if (auto small = m_smallRecords.find(id);
            small != m_smallRecords.end() && small->second.ok())
            small->second.value().end = record;
    }
    return written;
}

Status OpenJournal::writeUndo(qsizetype id, const UndoRecord& record) {
    Status written = replaceRecord(id, UndoExtension, encodeRecord(record));
    if (written.ok()) {
        if (auto entry = m_entries.find(id); entry != m_entries.end())
            entry->second.undo = record;
        if (auto small = m_smallRecords.find(id);
            small != m_smallRecords.end() && small->second.ok())
            small->second.value().undo = record;
    }
    return written;
}

std::optional<qsizetype> recordedProgress(const JournalEntry& entry) {
    if (entry.undo)
        return entry.undo->running ? std::nullopt : entry.undo->remaining;
    if (entry.end)
        return entry.end->renamed;
    return std::nullopt;
}

QByteArray journalFileName(qsizetype id, QByteArrayView extension) {
    return QByteArray::number(id).rightJustified(IdDigits, '0') + '.' + extension.toByteArray();
}

Result<DirectoryHandle> openBatchFolder(const BatchRecord& batch) {
    const QString shown = decodeFileName(batch.folderPath);
    TRY_OR(folder, DirectoryHandle::openNative(batch.folderPath),
           folder.error().as(FailureKind::BatchFolderUnreachable, shown));
    // Asked of the volume only where the batch's had an identity: that costs a look at the
    // mount table and the device.
    if (!batch.volume.isEmpty()) {
        const QByteArray volume = volumeIdOf(folder.value());
        // A folder known by its volume and path alone is that folder only on that volume.
        const bool knownByVolume = batch.inode == 0;
        if ((knownByVolume || !volume.isEmpty()) && volume != batch.volume)
            return Failure{FailureKind::BatchFolderOtherVolume, 0, shown};
    }
    if (batch.inode != 0 &&
        (folder.value().device() != batch.device || folder.value().inode() != batch.inode))
        return Failure{FailureKind::BatchFolderReplaced, 0, shown};
    if (batch.folderBirth && folder.value().birth() &&
        *folder.value().birth() != *batch.folderBirth)
        return Failure{FailureKind::BatchFolderMadeAgain, 0, shown};
    return folder;
}
