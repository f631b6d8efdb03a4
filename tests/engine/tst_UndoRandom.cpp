#include "engine/BatchRename.h"
#include "engine/undo/InterruptedBatches.h"
#include "engine/undo/UndoBatch.h"
#include "messages/FailureText.h"
#include "platform/SystemCalls.h"
#include "tests/TestFiles.h"
#include "tests/TestJournal.h"
#include "tests/TestRandom.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>

using namespace Qt::StringLiterals;

// Undo against the batches themselves, on many small random folders of real files: some batches
// run to their end or to a refusal, some are cut short at a random rename. Whenever nothing else
// touches the folder, a start finds exactly how far each batch cut short got, a look at each undo
// foresees it, and undoing every batch gives back exactly the names and contents the folder
// started with.
class UndoRandomTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void undoRestoresTheStart();
};

namespace {

using testrandom::randomText;

// The process is killed after this many renames.
int s_renamesBeforeKill = 0;

int renameUntilKilled(int oldFd, const char* oldName, int newFd, const char* newName,
                      unsigned int flags) {
    if (s_renamesBeforeKill-- <= 0) {
        errno = EIO;
        return -1;
    }
    return ::renameat2(oldFd, oldName, newFd, newName, flags);
}

} // namespace

void UndoRandomTest::undoRestoresTheStart() {
    QRandomGenerator random = testrandom::seeded();
    constexpr int Rounds = 300;
    int cutShort = 0;
    int undone = 0;
    for (int round = 0; round < Rounds; ++round) {
        const testjournal::TemporaryJournal journal;
        QTemporaryDir directory;
        testrandom::randomFolder(random, directory.path(), u"ab1", 10);
        const auto start = testfiles::snapshot(directory.path());

        const int batches = static_cast<int>(random.bounded(1, 4));
        for (int batch = 0; batch < batches; ++batch) {
            const QString find = randomText(random, u"ab1", 0, 2);
            const QString replace = randomText(random, u"ab1.", 0, 2);
            const MatchMode mode =
                random.bounded(2) ? MatchMode::AllOccurrences : MatchMode::FirstOccurrence;
            const QString what =
                u"round %1, batch %2: \"%3\" -> \"%4\""_s.arg(round).arg(batch).arg(find, replace);
            if (random.bounded(3) != 0) {
                testjournal::journaledBatch(journal.journal(), directory.path(), find, replace,
                                            mode);
                continue;
            }
            const RenamePlan plan = testplans::planFor(directory.path(), find, replace, mode);
            BatchReport report;
            {
                const Result<JournaledBatch> journaled =
                    journal.journal().recordStart(plan, OwnNames::fresh());
                QVERIFY(journaled.ok());
                const SystemCallsOverride restoreCalls;
                s_renamesBeforeKill = static_cast<int>(random.bounded(plan.entryCount() + 1));
                systemCalls().renameat2 = renameUntilKilled;
                report = executeBatch(plan);
                // Dropped without its end, as a kill leaves it.
            }
            const std::vector<InterruptedBatch> found = settleInterruptedBatches(journal.journal());
            QVERIFY2(found.size() == (report.renamed > 0 ? 1U : 0U), qPrintable(what));
            if (report.renamed > 0) {
                QVERIFY2(found[0].renamed == report.renamed,
                         qPrintable(what + u", %1 renamed, found %2"_s.arg(report.renamed)
                                               .arg(found[0].renamed.value_or(-1))));
                ++cutShort;
            }
        }

        for (int i = 0; i <= batches; ++i) {
            const Result<std::optional<UndoOffer>> offer = findBatchToUndo(journal.journal());
            QVERIFY2(offer.ok(), qPrintable(u"round %1: %2"_s.arg(round).arg(
                                     offer.ok() ? QString() : failureText(offer.error()))));
            if (!offer.value())
                break;
            // A look first foresees the undo to the line.
            const Result<UndoLines> foreseen = foreseeUndo(journal.journal(), *offer.value());
            QVERIFY(foreseen.ok());
            std::vector<UndoStep> steps;
            const Result<BatchReport> report =
                undoBatch(journal.journal(), *offer.value(), nullptr, &steps);
            QVERIFY(report.ok());
            QCOMPARE(foreseen.value().steps.size(), steps.size());
            QCOMPARE(foreseen.value().report.renamed, report.value().renamed);
            QCOMPARE(foreseen.value().report.foundBack, report.value().foundBack);
            QCOMPARE(foreseen.value().report.refusal.has_value(),
                     report.value().refusal.has_value());
            QVERIFY2(!report.value().refusal,
                     qPrintable(u"round %1: %2"_s.arg(round).arg(
                         report.value().refusal ? failureText(report.value().refusal->why)
                                                : QString())));
            ++undone;
        }
        QVERIFY2(testfiles::snapshot(directory.path()) == start,
                 qPrintable(u"round %1"_s.arg(round)));
    }
    qInfo("%d rounds, %d batches cut short, %d undone", Rounds, cutShort, undone);
    QVERIFY(cutShort > Rounds / 10);
}

QTEST_GUILESS_MAIN(UndoRandomTest)
#include "tst_UndoRandom.moc"
