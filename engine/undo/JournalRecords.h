#pragma once

#include "platform/DirectoryEntries.h"
#include "platform/DirectoryHandle.h"
#include "platform/DirectoryNames.h"
#include "platform/Failure.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

// The three records the undo journal keeps of a batch, and their form on disk.
//
// Each is a text file: a first line that names the format and the version of the record's form,
// one field per line, and a last line with the CRC-32 of everything before it. Names and paths
// are kept as their exact bytes, written as "<length>:<bytes>", so that any byte, a newline too,
// survives. A file cut short lacks its last line; a file changed since it was written fails its
// checksum. Records of every earlier form the program wrote are read as well: the journal outlives
// the program that wrote it.

// One line of a batch: a file's name before the batch and the name the batch gives it, and what
// the batch renamed: a file or a link, its inode number where that number lasts, and when it was
// made where the file system keeps that. A file system may give a new file the number of one
// removed; the time it was made tells them apart. Where no time is kept (records of the second
// form; FAT, exFAT and most network shares), the type and the inode number alone tell the file,
// and a new file that took a removed one's number and type cannot be told from it: no other time
// lasts through a rename on every file system (a rename changes the change time on ext4).
struct JournalLine {
    QByteArray oldName;
    QByteArray newName;
    EntryType type = EntryType::Unknown; // Unknown where the listing did not tell
    quint64 inode = 0;                   // 0 where not kept
    std::optional<BirthTime> birth;      // since the third form, where known

    friend bool operator==(const JournalLine&, const JournalLine&) = default;
};

// Why what bears one of a line's names now, of that type and inode number, is not the file the
// line renamed, if it is not: a folder or a special file never is, since a batch renames only
// what the file view lists; a file where a link was renamed, or the other way round, or another
// inode number where the line keeps one, is not. NameNowFolder, NameNowLink or NameNowOtherFile.
std::optional<FailureKind> whyNotLineFile(EntryType type, quint64 inode, const JournalLine& line);
// The same for what bears the name now, made at `birth`: NameNowFileMadeAgain where both the line
// and the file system tell when the file was made, and the times differ.
std::optional<FailureKind> whyNotLineFile(const std::optional<BirthTime>& birth,
                                          const JournalLine& line);

// The time of making a record keeps: one before 1970 is of no use to tell files or folders apart,
// and is kept as unknown.
std::optional<BirthTime> keptBirth(const std::optional<BirthTime>& birth);

// What a batch is about to do, written before its first rename.
struct BatchRecord {
    QDateTime time; // UTC, to the second
    QByteArray folderPath;
    // Both 0 where the folder's file system makes its numbers up per mount: the volume and the
    // path then know the folder.
    quint64 device = 0;
    quint64 inode = 0;
    // When the folder was made, where known; the volume's own identity
    // (see volumeIdOf()), empty where there is none; the number of the names the batch gives
    // entries of its own (see OwnNames), 0 before; and how the folder compared names.
    std::optional<BirthTime> folderBirth;
    QByteArray volume;
    quint64 ownNames = 0;
    std::optional<NameComparison> comparison;
    std::vector<JournalLine> lines; // in plan order

    friend bool operator==(const BatchRecord&, const BatchRecord&) = default;
};

// How far the batch got, written when it ended, or by a later start that found it cut short.
struct BatchEndRecord {
    QDateTime time;
    std::optional<qsizetype> renamed; // lines 1 to this were renamed; unknown if the disk could
                                      // not tell how far a batch cut short got
    bool cutShort = false;
    qsizetype stoppedAt = 0; // the line that was refused, or 0
    QString reason;          // why: the failure's kind by name (older records: a sentence)

    friend bool operator==(const BatchEndRecord&, const BatchEndRecord&) = default;
};

// Where giving the names back stands, written before and after every undo of the batch.
struct UndoRecord {
    QDateTime time;
    std::optional<qsizetype> remaining; // lines 1 to this still bear their new names
    bool running = false;               // written before the undo's first rename; false after

    friend bool operator==(const UndoRecord&, const UndoRecord&) = default;
};

// The time a record keeps for now: UTC, to the second.
QDateTime recordTime();

QByteArray encodeRecord(const BatchRecord& record);
QByteArray encodeRecord(const BatchEndRecord& record);
QByteArray encodeRecord(const UndoRecord& record);

// The records read back, or why they cannot be: a failure of the kind JournalForeign,
// JournalNewerVersion, JournalIncomplete or JournalDamaged, which the caller tells of the file it
// read. A batch record must name an absolute folder and, for every line, two names that a rename
// may use, the old names all different.
Result<BatchRecord> decodeBatchRecord(QByteArrayView bytes);
Result<BatchEndRecord> decodeBatchEndRecord(QByteArrayView bytes);
Result<UndoRecord> decodeUndoRecord(QByteArrayView bytes);
