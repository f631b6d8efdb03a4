#pragma once

#include "platform/Failure.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

// The three records the undo journal keeps of a batch, and their form on disk.
//
// Each is a text file: a first line that names the format and its version, one field per line,
// and a last line with the CRC-32 of everything before it. Names and paths are kept as their
// exact bytes, written as "<length>:<bytes>", so that any byte, a newline too, survives. A file
// cut short lacks its last line; a file changed since it was written fails its checksum.

// One line of a batch: a file's name before the batch and the name the batch gives it.
struct JournalLine {
    QByteArray oldName;
    QByteArray newName;

    friend bool operator==(const JournalLine&, const JournalLine&) = default;
};

// What a batch is about to do, written before its first rename.
struct BatchRecord {
    QDateTime time; // UTC, to the second
    QByteArray folderPath;
    quint64 device = 0;
    quint64 inode = 0;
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
    QString reason;          // why, in words, for a person who reads the file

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

// The records read back. `file` names the file in a failure: JournalForeign, JournalNewerVersion,
// JournalIncomplete or JournalDamaged. A batch record must name an absolute folder and, for
// every line, two names that a rename may use, the old names all different.
Result<BatchRecord> decodeBatchRecord(QByteArrayView bytes, const QString& file);
Result<BatchEndRecord> decodeBatchEndRecord(QByteArrayView bytes, const QString& file);
Result<UndoRecord> decodeUndoRecord(QByteArrayView bytes, const QString& file);
