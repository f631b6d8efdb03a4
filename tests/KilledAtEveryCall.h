#pragma once

// Batches and undos killed before each of their system calls in turn (see FakeSystemCalls.h),
// or with the power cut there, each in a fresh folder: after the next start and an undo, the
// folder must hold exactly the names it started with, with their contents, and nothing of the
// program's own; and no file of the user's may have stood under a name the file view does not
// show.

#include "engine/RenameSession.h"
#include "messages/FailureText.h"
#include "tests/FakeSystemCalls.h"
#include "tests/TestFiles.h"
#include "tests/TestJournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <map>

namespace killedateverycall {

// What a kill may interrupt.
enum class Work { Batch, Undo };

// How the work ends before a call: the process is killed, and the disk keeps all it was told;
// or the power is cut, and the folder and the journal keep only what was flushed (the journal
// made afresh by the batch, so its own folder's making is cut too).
enum class Loss { Kill, PowerCut };

// One batch as the window carries it out: listed, journaled, probed as the confirmation does,
// then run.
// `commandLine`: planned as the command line plans, whole and in a safe order (a cycle through
// a temporary name), the find text a pattern.
struct Batch {
    QByteArrayList files;
    QString find;
    QString replace;
    bool commandLine = false;
};

// Lists the folder and plans the batch in `session`, as the window or as the command line does.
inline bool listAndPlan(RenameSession& session, const QString& folder, const Batch& batch) {
    if (!batch.commandLine)
        return session.listAndPlan(folder, {batch.find, batch.replace, MatchMode::AllOccurrences})
            .ok();
    session.shapePlans({RenamePlan::Unlimited, true, false});
    const std::variant<RenameRule, RuleProblem> rule =
        RenameRule::fromCommandLine(batch.find, batch.replace, MatchMode::AllOccurrences,
                                    RuleOptions{.pattern = true, .ignoreCase = false, .start = 1});
    return std::holds_alternative<RenameRule>(rule) &&
           session.listAndPlan(folder, std::get<RenameRule>(rule)).ok();
}

// The start and the undo after a kill, and what they must leave: each file of the user's under
// its name at the start, which it bears again after the undo.
inline void checkStartAndUndo(const UndoJournal& journal, const QString& folder,
                              const std::map<QByteArray, QByteArray>& start, int call) {
    const QString at = QStringLiteral("killed before call %1").arg(call);
    const std::map<QByteArray, QByteArray> afterKill = testfiles::snapshot(folder);
    // The files of the user's (each holds its first name) by the names they bear.
    std::map<QByteArray, QByteArrayList> namesOf;
    for (const auto& [name, content] : afterKill) {
        if (content.isEmpty())
            continue;
        QVERIFY2(!name.startsWith('.'), qPrintable(at + QStringLiteral(": a file left hidden")));
        namesOf[content].append(name);
    }
    const std::vector<InterruptedBatch> found = settleInterruptedBatches(journal);
    QByteArray named;
    for (const InterruptedBatch& batch : found) {
        QVERIFY2(batch.renamed.has_value(), qPrintable(at + QStringLiteral(": progress unknown: ") +
                                                       failureText(*batch.whyUnknown)));
        QVERIFY2(batch.doubtful.empty(), qPrintable(at + QStringLiteral(": a doubtful file")));
        named = batch.temporaryName;
    }
    // A file under a temporary name alone is named; one the start names is there.
    for (const auto& [content, names] : namesOf) {
        if (names.size() == 1 && names[0].startsWith("tolvane-"))
            QVERIFY2(
                named == names[0],
                qPrintable(at +
                           QStringLiteral(": %1 was not named").arg(QString::fromUtf8(names[0]))));
    }
    QVERIFY2(named.isEmpty() || !afterKill.at(named).isEmpty(),
             qPrintable(at + QStringLiteral(": the start named ") + QString::fromUtf8(named)));
    const Result<std::optional<UndoOffer>> offer = findBatchToUndo(journal);
    QVERIFY2(offer.ok(), qPrintable(at + QStringLiteral(": ") +
                                    (offer.ok() ? QString() : failureText(offer.error()))));
    if (offer.value()) {
        const Result<BatchReport> undone = undoBatch(journal, *offer.value());
        QVERIFY2(undone.ok() && !undone.value().refusal,
                 qPrintable(at + QStringLiteral(": the undo failed: ") +
                            (!undone.ok()             ? failureText(undone.error())
                             : undone.value().refusal ? failureText(undone.value().refusal->why)
                                                      : QString())));
        // Nothing counted by a record may have been lost: every count follows a flush.
        QVERIFY2(undone.value().foundBack == 0,
                 qPrintable(at + QStringLiteral(": the records counted renames the disk lost")));
    }
    QVERIFY2(testfiles::snapshot(folder) == start,
             qPrintable(at + QStringLiteral(": the folder holds ") +
                        QString::fromUtf8(testfiles::entries(folder).join(' '))));
}

// Where these tests keep their journals, and their folders where the file system does not
// matter: on memory where there is some, since a journal flushes every record to the disk and
// these tests write hundreds.
inline QString scratchBase() {
    return QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm")
                                                     : QDir::tempPath();
}

// Kills the work before each of its calls in turn, in a fresh folder under `parent`, on a file
// system of that kind; returns how many calls the whole work took.
inline int killAtEveryCall(const QString& parent, fakecalls::FileSystemKind kind,
                           const Batch& batch, Work work, Loss loss = Loss::Kill) {
    for (int call = 1;; ++call) {
        const QTemporaryDir folder(parent + QStringLiteral("/killed-XXXXXX"));
        const QTemporaryDir shelf(parent + QStringLiteral("/flushed-XXXXXX"));
        if (!folder.isValid() || !shelf.isValid())
            qFatal("cannot make a folder in %s", qPrintable(parent));
        testfiles::writeFiles(folder.path(), batch.files);
        const std::map<QByteArray, QByteArray> start = testfiles::snapshot(folder.path());
        const testjournal::TemporaryJournal journal(scratchBase());
        const fakecalls::Imitation imitation(kind);
        if (loss == Loss::PowerCut) {
            // The journal's state folder first: it holds the journal's own.
            const QString state = QFileInfo(journal.folder()).path();
            fakecalls::watchFolders({QFile::encodeName(state), QFile::encodeName(journal.folder()),
                                     QFile::encodeName(folder.path())},
                                    QFile::encodeName(shelf.path()));
        }
        if (work == Work::Undo) {
            RenameSession session(journal.journal());
            if (!listAndPlan(session, folder.path(), batch) || !session.recordBatch().ok())
                qFatal("cannot journal a batch in %s", qPrintable(folder.path()));
            static_cast<void>(session.runBatch());
        }
        const bool killed = fakecalls::runInChild([&] {
            if (work == Work::Undo) {
                fakecalls::killBeforeCall(call);
                const Result<std::optional<UndoOffer>> offer = findBatchToUndo(journal.journal());
                if (offer.ok() && offer.value())
                    static_cast<void>(undoBatch(journal.journal(), *offer.value()));
                return;
            }
            RenameSession session(journal.journal());
            if (!listAndPlan(session, folder.path(), batch))
                ::_exit(3);
            if (loss == Loss::PowerCut)
                fakecalls::killBeforeCall(call);
            if (!session.recordBatch().ok())
                ::_exit(3);
            if (loss == Loss::Kill)
                fakecalls::killBeforeCall(call);
            static_cast<void>(session.batchMayReplaceNewFiles());
            static_cast<void>(session.runBatch());
        });
        // The power goes after the work's end too: what it counted must have reached the disk.
        if (loss == Loss::PowerCut)
            fakecalls::cutPower();
        checkStartAndUndo(journal.journal(), folder.path(), start, call);
        if (QTest::currentTestFailed() || !killed)
            return call;
    }
}

} // namespace killedateverycall
