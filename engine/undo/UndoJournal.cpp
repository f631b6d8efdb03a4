#include "engine/undo/UndoJournal.h"

#include "engine/undo/UserStateFolder.h"
#include "platform/FileNameEncoding.h"

#include <QDir>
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

QByteArray fileName(qsizetype id, QByteArrayView extension) {
    return QByteArray::number(id).rightJustified(8, '0') + '.' + extension.toByteArray();
}

// The batch number and the extension of a journal file's name, or nothing for another name.
std::optional<std::pair<qsizetype, QByteArray>> parseFileName(const QByteArray& name) {
    const qsizetype dot = name.indexOf('.');
    if (dot <= 0 || dot > 18)
        return std::nullopt;
    const QByteArray digits = name.left(dot);
    if (!std::all_of(digits.cbegin(), digits.cend(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const QByteArray extension = name.mid(dot + 1);
    if (extension != BatchExtension && extension != EndExtension && extension != UndoExtension)
        return std::nullopt;
    return std::pair{static_cast<qsizetype>(digits.toLongLong()), extension};
}

Failure notWritable(const QByteArray& folder, const Failure& why) {
    return Failure{FailureKind::JournalNotWritable, why.code, decodeFileName(folder)};
}

// The exact bytes of the folder's path, made absolute.
std::optional<QByteArray> folderPathOf(const DirectoryHandle& folder) {
    QString path = folder.path();
    if (!QDir::isAbsolutePath(path))
        path = QDir::current().absoluteFilePath(path);
    return encodeFileName(path);
}

// A number above that of every file in the journal: an end or undo record left without its batch
// record must never be taken for the new batch's.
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
        const QByteArray name = fileName(batches[i], BatchExtension);
        if (folder.tryLock(name).ok() && folder.remove(name).ok())
            remaining.erase(batches[i]);
    }
    for (const QByteArray& name : names.value()) {
        const auto parsed = parseFileName(name);
        if (parsed && parsed->second != BatchExtension && !remaining.contains(parsed->first))
            static_cast<void>(folder.remove(name));
    }
    folder.removeAbandonedTemporaries();
}

} // namespace

JournaledBatch::JournaledBatch(RecordFolder folder, qsizetype id, FileLock lock)
    : m_folder(std::move(folder))
    , m_id(id)
    , m_lock(std::move(lock)) {}

Status JournaledBatch::recordEnd(const BatchReport& report) {
    if (!m_folder)
        return {};
    BatchEndRecord record{recordTime(), report.renamed, false, 0, {}};
    if (report.refusal) {
        record.stoppedAt = report.refusal->slot;
        record.reason = failureText(report.refusal->why);
    }
    Status written;
    Result<StagedFile> staged = m_folder->stage(encodeRecord(record));
    if (!staged.ok())
        written = staged.error();
    else
        written = staged.value().publish(fileName(m_id, EndExtension), true);
    m_lock.reset();
    if (!written.ok())
        return notWritable(m_folder->path(), written.error());
    return {};
}

void JournaledBatch::discard() {
    if (m_folder)
        static_cast<void>(m_folder->remove(fileName(m_id, BatchExtension)));
    m_lock.reset();
    m_folder.reset();
}

UndoJournal UndoJournal::ofUser() {
    return UndoJournal(userStateFolder());
}

QString UndoJournal::fileText(qsizetype id, QByteArrayView extension) const {
    return decodeFileName(m_folderPath.value_or(QByteArray()) + '/' + fileName(id, extension));
}

Result<RecordFolder> UndoJournal::openForWriting() const {
    if (!m_folderPath)
        return Failure{FailureKind::JournalNowhere, 0, {}};
    Result<RecordFolder> folder = RecordFolder::openOrCreate(*m_folderPath);
    if (!folder.ok())
        return notWritable(*m_folderPath, folder.error());
    return folder;
}

Result<JournaledBatch> UndoJournal::recordStart(const RenamePlan& plan) const {
    const DirectoryHandle* planFolder = plan.folder().get();
    if (!planFolder)
        return JournaledBatch();
    BatchRecord record;
    for (const PlanEntry& entry : plan.entries()) {
        // The batch stops at a name that is not allowed; no line after it is ever renamed.
        if (entry.notAllowed)
            break;
        record.lines.push_back({entry.oldNative, entry.newNative});
    }
    const std::optional<QByteArray> folderPath = folderPathOf(*planFolder);
    if (record.lines.empty() || !folderPath)
        return JournaledBatch();
    record.time = recordTime();
    record.folderPath = *folderPath;
    record.device = planFolder->device();
    record.inode = planFolder->inode();

    Result<RecordFolder> folder = openForWriting();
    if (!folder.ok())
        return folder.error();
    Result<StagedFile> staged = folder.value().stage(encodeRecord(record));
    if (!staged.ok())
        return notWritable(*m_folderPath, staged.error());
    qsizetype id = nextId(folder.value());
    // Another process may take the same number at the same moment; the name is never replaced.
    for (Status published = staged.value().publish(fileName(id, BatchExtension), false);
         !published.ok();
         published = staged.value().publish(fileName(++id, BatchExtension), false)) {
        if (published.error().kind != FailureKind::AlreadyExists || id > 1'000'000'000)
            return notWritable(*m_folderPath, published.error());
    }
    FileLock lock = std::move(staged.value()).keepLock();
    keepNewest(folder.value());
    return JournaledBatch(std::move(folder).value(), id, std::move(lock));
}

Result<std::vector<qsizetype>> UndoJournal::batchIds() const {
    if (!m_folderPath)
        return std::vector<qsizetype>();
    const Result<RecordFolder> folder = RecordFolder::open(*m_folderPath);
    if (!folder.ok()) {
        if (folder.error().code == ENOENT)
            return std::vector<qsizetype>();
        return Failure{FailureKind::JournalFolderUnreadable, folder.error().code,
                       decodeFileName(*m_folderPath)};
    }
    const Result<std::vector<QByteArray>> names = folder.value().fileNames();
    if (!names.ok())
        return Failure{FailureKind::JournalFolderUnreadable, names.error().code,
                       decodeFileName(*m_folderPath)};
    return batchIdsAmong(names.value());
}

Result<JournalEntry> UndoJournal::read(qsizetype id, const JournalEntry* earlier) const {
    if (!m_folderPath)
        return Failure{FailureKind::JournalNowhere, 0, {}};
    const Result<RecordFolder> folder = RecordFolder::open(*m_folderPath);
    if (!folder.ok())
        return Failure{FailureKind::JournalFolderUnreadable, folder.error().code,
                       decodeFileName(*m_folderPath)};
    // The content of one file; nothing where an optional one does not exist.
    const auto content = [&](QByteArrayView extension, qsizetype maxSize,
                             bool optional) -> Result<std::optional<QByteArray>> {
        Result<QByteArray> bytes = folder.value().read(fileName(id, extension), maxSize);
        if (bytes.ok())
            return std::optional<QByteArray>(std::move(bytes).value());
        if (optional && bytes.error().code == ENOENT)
            return std::optional<QByteArray>();
        return Failure{FailureKind::JournalUnreadable, bytes.error().code, fileText(id, extension)};
    };

    JournalEntry entry;
    entry.id = id;
    Result<std::optional<QByteArray>> batch = content(BatchExtension, MaxBatchRecordSize, false);
    if (!batch.ok())
        return batch.error();
    entry.batchBytes = std::move(*batch.value());
    if (earlier && earlier->id == id && earlier->batch && earlier->batchBytes == entry.batchBytes) {
        entry.batch = earlier->batch;
    } else {
        Result<BatchRecord> batchRecord =
            decodeBatchRecord(entry.batchBytes, fileText(id, BatchExtension));
        if (!batchRecord.ok())
            return batchRecord.error();
        entry.batch = std::make_shared<const BatchRecord>(std::move(batchRecord).value());
    }
    const auto lineCount = static_cast<qsizetype>(entry.batch->lines.size());

    const Result<std::optional<QByteArray>> end = content(EndExtension, MaxSmallRecordSize, true);
    if (!end.ok())
        return end.error();
    if (end.value()) {
        Result<BatchEndRecord> record =
            decodeBatchEndRecord(*end.value(), fileText(id, EndExtension));
        if (!record.ok())
            return record.error();
        if (record.value().renamed.value_or(0) > lineCount ||
            record.value().stoppedAt > lineCount + 1)
            return Failure{FailureKind::JournalDamaged, 0, fileText(id, EndExtension)};
        entry.end = std::move(record).value();
    }
    const Result<std::optional<QByteArray>> undo = content(UndoExtension, MaxSmallRecordSize, true);
    if (!undo.ok())
        return undo.error();
    if (undo.value()) {
        Result<UndoRecord> record = decodeUndoRecord(*undo.value(), fileText(id, UndoExtension));
        if (!record.ok())
            return record.error();
        if (record.value().remaining.value_or(0) > lineCount)
            return Failure{FailureKind::JournalDamaged, 0, fileText(id, UndoExtension)};
        entry.undo = std::move(record).value();
    }
    return entry;
}

bool UndoJournal::endsUnrecorded(qsizetype id) const {
    if (!m_folderPath)
        return false;
    const Result<RecordFolder> folder = RecordFolder::open(*m_folderPath);
    if (!folder.ok())
        return false;
    const Result<QByteArray> end =
        folder.value().read(fileName(id, EndExtension), MaxSmallRecordSize);
    if (!end.ok())
        return end.error().code == ENOENT;
    const Result<QByteArray> undo =
        folder.value().read(fileName(id, UndoExtension), MaxSmallRecordSize);
    if (!undo.ok())
        return false;
    const Result<UndoRecord> record = decodeUndoRecord(undo.value(), fileText(id, UndoExtension));
    return record.ok() && record.value().running;
}

Result<FileLock> UndoJournal::lock(qsizetype id) const {
    if (!m_folderPath)
        return Failure{FailureKind::JournalNowhere, 0, {}};
    const Result<RecordFolder> folder = RecordFolder::open(*m_folderPath);
    if (!folder.ok())
        return Failure{FailureKind::JournalFolderUnreadable, folder.error().code,
                       decodeFileName(*m_folderPath)};
    Result<FileLock> locked = folder.value().tryLock(fileName(id, BatchExtension));
    if (!locked.ok() && locked.error().code == EWOULDBLOCK)
        return Failure{FailureKind::JournalBusy, 0, {}};
    if (!locked.ok())
        return Failure{FailureKind::JournalUnreadable, locked.error().code,
                       fileText(id, BatchExtension)};
    return locked;
}

Status UndoJournal::replaceRecord(const QByteArray& name, const QByteArray& content) const {
    Result<RecordFolder> folder = openForWriting();
    if (!folder.ok())
        return folder.error();
    Result<StagedFile> staged = folder.value().stage(content);
    Status published = staged.ok() ? staged.value().publish(name, true) : Status(staged.error());
    if (!published.ok())
        return notWritable(*m_folderPath, published.error());
    return {};
}

Status UndoJournal::writeEnd(qsizetype id, const BatchEndRecord& record) const {
    return replaceRecord(fileName(id, EndExtension), encodeRecord(record));
}

Status UndoJournal::writeUndo(qsizetype id, const UndoRecord& record) const {
    return replaceRecord(fileName(id, UndoExtension), encodeRecord(record));
}

std::optional<qsizetype> recordedProgress(const JournalEntry& entry) {
    if (entry.undo)
        return entry.undo->running ? std::nullopt : entry.undo->remaining;
    if (entry.end)
        return entry.end->renamed;
    return std::nullopt;
}

Result<DirectoryHandle> openBatchFolder(const BatchRecord& batch) {
    const QString shown = decodeFileName(batch.folderPath);
    Result<DirectoryHandle> folder = DirectoryHandle::openNative(batch.folderPath);
    if (!folder.ok())
        return Failure{FailureKind::BatchFolderUnreachable, folder.error().code, shown};
    if (folder.value().device() != batch.device || folder.value().inode() != batch.inode)
        return Failure{FailureKind::BatchFolderReplaced, 0, shown};
    return folder;
}
