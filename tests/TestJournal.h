#pragma once

// Batches journaled the way the window journals them, and batches cut short the way a kill
// leaves them, in a journal of the test's own.

#include "engine/RenameSession.h"
#include "engine/undo/UndoJournal.h"
#include "tests/TestPlans.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace testjournal {

// A journal in a temporary folder of its own.
class TemporaryJournal {
public:
    const UndoJournal& journal() const { return m_journal; }
    QString folder() const { return m_state.path() + QStringLiteral("/Tolvane"); }
    // The path of one of its files.
    QString file(qsizetype id, const char* extension) const {
        return folder() + u'/' + QString::number(id).rightJustified(8, u'0') + u'.' +
               QString::fromLatin1(extension);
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
    if (!session.RebuildPlan(folder, find, replace, mode).ok())
        qFatal("cannot list %s", qPrintable(folder));
    if (const Status recorded = session.RecordBatch(); !recorded.ok())
        qFatal("cannot journal: %s", qPrintable(failureText(recorded.error())));
    return session.ExecutePlan().report;
}

// A batch killed after its first `renames` renames: recorded, those lines renamed, and no end.
inline void cutShortBatch(const UndoJournal& journal, const QString& folder, const QString& find,
                          const QString& replace, qsizetype renames) {
    const RenamePlan plan = testplans::planFor(folder, find, replace);
    const Result<JournaledBatch> journaled = journal.recordStart(plan);
    if (!journaled.ok())
        qFatal("cannot journal: %s", qPrintable(failureText(journaled.error())));
    for (qsizetype slot = 1; slot <= renames; ++slot) {
        const PlanEntry& entry = plan.entry(slot);
        if (!plan.folder()->renameNoReplace(entry.oldNative, entry.newNative).ok())
            qFatal("cannot rename line %lld", static_cast<long long>(slot));
    }
}

} // namespace testjournal
