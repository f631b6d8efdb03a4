#pragma once

// Batches journaled the way the window journals them, and batches cut short the way a kill
// leaves them, in a journal of the test's own.

#include "engine/RenameSession.h"
#include "engine/undo/UndoJournal.h"
#include "messages/FailureText.h"
#include "tests/TestPlans.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <zlib.h>

namespace testjournal {

// A journal in a temporary folder of its own, under `base` where one is given.
class TemporaryJournal {
public:
    TemporaryJournal() = default;
    explicit TemporaryJournal(const QString& base)
        : m_state(base + QStringLiteral("/state-XXXXXX")) {}

    const UndoJournal& journal() const { return m_journal; }
    QString folder() const { return m_state.path() + QStringLiteral("/Tolvane"); }
    // The path of one of its files.
    QString file(qsizetype id, const char* extension) const {
        return folder() + u'/' + QString::fromLatin1(journalFileName(id, extension));
    }
    QStringList files() const { return QDir(folder()).entryList(QDir::Files | QDir::Hidden); }

private:
    QTemporaryDir m_state;
    UndoJournal m_journal{m_state.path().toUtf8() + "/Tolvane"};
};

// Plans in the folder and carries the batch out as OK does: journaled first, its end recorded.
inline BatchReport journaledBatch(const UndoJournal& journal, const QString& folder,
                                  const QString& find, const QString& replace,
                                  MatchMode mode = MatchMode::AllOccurrences) {
    RenameSession session(journal);
    if (!session.listAndPlan(folder, {find, replace, mode}).ok())
        qFatal("cannot list %s", qPrintable(folder));
    if (const Status recorded = session.recordBatch(); !recorded.ok())
        qFatal("cannot journal: %s", qPrintable(failureText(recorded.error())));
    return session.runBatch().report;
}

// A batch killed after its first `renames` renames: recorded, those lines renamed, and no end.
inline void cutShortBatch(const UndoJournal& journal, const QString& folder, const QString& find,
                          const QString& replace, qsizetype renames) {
    const RenamePlan plan = testplans::planFor(folder, find, replace);
    const OwnNames names = OwnNames::fresh();
    const Result<JournaledBatch> journaled = journal.recordStart(plan, names);
    if (!journaled.ok())
        qFatal("cannot journal: %s", qPrintable(failureText(journaled.error())));
    for (qsizetype slot = 1; slot <= renames; ++slot) {
        const PlanEntry& entry = plan.entry(slot);
        if (!plan.folder()
                 ->renameNoReplace(entry.oldNative, entry.newNative, plan.comparison(), &names,
                                   slot)
                 .ok())
            qFatal("cannot rename line %lld", static_cast<long long>(slot));
    }
}

// A record of the given form: the first line, the fields given, and the line with the checksum of
// both.
inline QByteArray recordOfForm(int version, const QByteArray& fields) {
    const QByteArray bytes = "Tolvane undo journal " + QByteArray::number(version) + '\n' + fields;
    const uLong crc =
        ::crc32(::crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.constData()),
                static_cast<uInt>(bytes.size()));
    return bytes + "checksum " +
           QByteArray::number(static_cast<qulonglong>(crc), 16).rightJustified(8, '0') + "\n";
}

// A batch record as the program wrote it before its lines kept when their files were made: the
// second form, which the journals of that release hold.
inline QByteArray batchRecordOfTheSecondForm(const BatchRecord& record) {
    const auto bytes = [](const QByteArray& value) {
        return QByteArray::number(value.size()) + ':' + value;
    };
    QByteArray fields = "record batch\ntime " +
                        record.time.toUTC().toString(Qt::ISODate).toLatin1() + "\nfolder " +
                        bytes(record.folderPath) + "\ndevice " + QByteArray::number(record.device) +
                        "\ninode " + QByteArray::number(record.inode) + "\nborn ";
    fields += record.folderBirth ? QByteArray::number(record.folderBirth->seconds) + ' ' +
                                       QByteArray::number(record.folderBirth->nanoseconds)
                                 : QByteArray("unknown");
    fields += "\nvolume " + bytes(record.volume) + "\nnames " +
              QByteArray::number(record.ownNames) + "\ncomparison " +
              (record.comparison == NameComparison::IgnoresCase ? "ignores-case" : "exact") +
              "\nlines " + QByteArray::number(static_cast<qulonglong>(record.lines.size())) + '\n';
    for (const JournalLine& line : record.lines) {
        const char* type = line.type == EntryType::File   ? "file"
                           : line.type == EntryType::Link ? "link"
                                                          : "unknown";
        fields += bytes(line.oldName) + ' ' + bytes(line.newName) + ' ' + type + ' ' +
                  QByteArray::number(line.inode) + '\n';
    }
    return recordOfForm(2, fields);
}

} // namespace testjournal
