#pragma once

#include "engine/BatchRename.h"
#include "engine/RenamePlan.h"
#include "engine/undo/JournalRecords.h"
#include "engine/undo/RecordFolder.h"
#include "platform/Failure.h"
#include "platform/OwnNames.h"

#include <QByteArray>
#include <map>
#include <memory>
#include <optional>
#include <vector>

// A batch's records as the journal holds them.
struct JournalEntry {
    qsizetype id = 0; // counts up from batch to batch: the newest has the highest
    std::shared_ptr<const BatchRecord> batch;
    QByteArray batchBytes; // the batch record as read, which never changes once written
    std::optional<BatchEndRecord> end;
    std::optional<UndoRecord> undo;
};

// A batch whose record was written before it started: it holds the record's lock until it is
// dropped, so that no other process takes it for a batch that was cut short meanwhile.
class JournaledBatch {
public:
    // No record: there is nothing the batch could rename.
    JournaledBatch() = default;
    JournaledBatch(RecordFolder folder, qsizetype id, FileLock lock,
                   std::shared_ptr<const DirectoryHandle> renamedFolder);

    qsizetype id() const { return m_id; }
    // Records how far the batch got, once the folder it renamed in has been flushed to the disk,
    // then keeps the newest UndoJournal::KeptBatches batches. A batch that left nothing to give
    // back has its record removed instead, and no older batch goes for it. Where the folder
    // cannot be flushed, no end is recorded: the next start asks the disk how far it got.
    Status recordEnd(const BatchReport& report);
    // The batch will not run after all: its record goes.
    void discard();

private:
    std::optional<RecordFolder> m_folder;
    qsizetype m_id = 0;
    std::optional<FileLock> m_lock;
    std::shared_ptr<const DirectoryHandle> m_renamedFolder;
};

// The undo journal: a folder with three files for each of the last KeptBatches batches, named
// after the batch's number in eight digits (see journalFileName()): <id>.batch, what it was about
// to do, written before its first rename; <id>.end, how far it got; <id>.undo, how far giving the
// names back has got. Each file is written whole or not at all and flushed to the disk before the
// program goes on, and a batch record is locked for as long as a process renames in its batch.
// The folder and its files are trusted only as RecordFolder trusts them; other names in it are
// not the journal's and are left alone.
class UndoJournal {
public:
    static constexpr qsizetype KeptBatches = 20;
    static constexpr qsizetype MaxId = 99'999'999;

    // The journal in the user's state folder (see userStateFolder()).
    static UndoJournal ofUser();
    // The journal in that folder; nowhere (every write fails) without one.
    explicit UndoJournal(std::optional<QByteArray> folderPath)
        : m_folderPath(std::move(folderPath)) {}

    // Writes the plan's batch record, before its first rename, with the number of the names the
    // batch gives entries of its own. A plan that can rename nothing gets no record. The journal
    // is trimmed only once the batch has run (see JournaledBatch::recordEnd()). Refused where the
    // plan's folder, closed since, cannot be opened again (see DirectoryHandle::reopen()).
    Result<JournaledBatch> recordStart(const RenamePlan& plan, const OwnNames& names) const;

    // How the journal names a file in what it tells the user.
    QString fileText(qsizetype id, QByteArrayView extension) const;

private:
    friend class OpenJournal;

    Result<RecordFolder> openForWriting() const;

    std::optional<QByteArray> m_folderPath;
};

// The journal as one operation (a start, finding the batch to undo, an undo) reads and writes it:
// its folder opened and checked once, its files listed once, and each record read at most once;
// what the operation writes is what it reads from then on. Another operation opens it afresh, to
// see what other processes wrote meanwhile.
class OpenJournal {
public:
    // The journal's folder as it is now; an empty journal where there is none yet. Fails where the
    // folder cannot be read or is not private.
    static Result<OpenJournal> open(const UndoJournal& journal);

    // The batches of the journal, newest first.
    const std::vector<qsizetype>& batchIds() const { return m_ids; }
    // Where `earlier` is this batch as read by an earlier operation and its record is still the
    // same, the lines are not decoded again.
    Result<JournalEntry> read(qsizetype id, const JournalEntry* earlier = nullptr);
    // Whether the batch, or an undo of it, ended without recording how far it got: read from its
    // small records alone, so that a start need not read every batch's lines. A batch whose
    // records cannot be read is left for the undo to report.
    bool endsUnrecorded(qsizetype id);
    // The lock on a batch's record: JournalBusy while another process renames in that batch.
    Result<FileLock> lock(qsizetype id) const;
    Status writeEnd(qsizetype id, const BatchEndRecord& record);
    Status writeUndo(qsizetype id, const UndoRecord& record);

private:
    // A batch's end and undo records, each where there is one.
    struct SmallRecords {
        std::optional<BatchEndRecord> end;
        std::optional<UndoRecord> undo;
    };

    OpenJournal(const UndoJournal& journal, std::optional<RecordFolder> folder,
                std::vector<qsizetype> ids)
        : m_journal(&journal)
        , m_folder(std::move(folder))
        , m_ids(std::move(ids)) {}

    // Whether a batch's file must exist, or may be missing.
    enum class RecordFile { Required, Optional };
    // The content of one of the batch's files; nothing where an optional one does not exist.
    Result<std::optional<QByteArray>> content(qsizetype id, QByteArrayView extension,
                                              qsizetype maxSize, RecordFile file) const;
    Result<SmallRecords> smallRecords(qsizetype id);
    Status replaceRecord(qsizetype id, QByteArrayView extension, const QByteArray& content);

    const UndoJournal* m_journal;
    std::optional<RecordFolder> m_folder; // none where there is no journal yet
    std::vector<qsizetype> m_ids;
    std::map<qsizetype, Result<SmallRecords>> m_smallRecords;
    std::map<qsizetype, JournalEntry> m_entries;
};

// How many lines of the batch bear their new names now, where its records tell: nothing for a
// batch or an undo that was cut short, or a count that the disk could not tell before.
std::optional<qsizetype> recordedProgress(const JournalEntry& entry);

// The name of a journal file: the batch's number in eight digits, a dot and the extension
// ("batch", "end" or "undo").
QByteArray journalFileName(qsizetype id, QByteArrayView extension);

// The folder a journaled batch renamed in, opened, provided it is the same folder: on the same
// volume, where the record names one, with the device and inode recorded, where it keeps them
// (else the volume and the path alone know the folder), made when the recorded folder was made,
// where both times are known. Fails with BatchFolderUnreachable,
// BatchFolderOtherVolume, BatchFolderReplaced or BatchFolderMadeAgain.
Result<DirectoryHandle> openBatchFolder(const BatchRecord& batch);
