/*
 * Tests that RenameSession::runBatch lists the folder again after a batch and reports, as
 * DiskDiscrepancy kinds, where the disk differs from what the rename calls answered. Each row
 * plans with listAndPlan under the real renameat2, and only then swaps in renameAsDriver, whose
 * behaviour the file-scope s_driver selects. runBatch's discrepancies are compared by kind and in
 * order.
 */
#include "engine/RenameSession.h"
#include "platform/SystemCalls.h"
#include "tests/TestFiles.h"

#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstring>

using namespace Qt::StringLiterals;
using Kind = DiskDiscrepancy::Kind;

// After a batch the folder is listed again, and the disk is the judge: where a driver did not do
// what it answered, the session says so.
class DiskCheckTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void batchAgainstDisk_data();
    void batchAgainstDisk();
};

namespace {

// Drivers that answer one thing and do another.
enum class Driver { Honest, StripsTrailingDot, DoesNothing, LosesRefusedFile };
// Read by renameAsDriver on every call, and set by each row after the plan is made.
Driver s_driver = Driver::Honest;

// Honest passes the call through unchanged. StripsTrailingDot renames to the name without its
// trailing dots but answers as the real call does. DoesNothing answers success without touching
// the disk. LosesRefusedFile deletes the source and fails with EPERM whenever the new name holds
// '!'.
int renameAsDriver(int oldFd, const char* oldName, int newFd, const char* newName,
                   unsigned int flags) {
    switch (s_driver) {
    case Driver::Honest:
        break;
    case Driver::StripsTrailingDot: {
        QByteArray stored(newName);
        // For example, "a." from "a.txt" with "txt" removed is stored as "a".
        while (stored.endsWith('.'))
            stored.chop(1);
        return ::renameat2(oldFd, oldName, newFd, stored.constData(), flags);
    }
    case Driver::DoesNothing:
        return 0;
    case Driver::LosesRefusedFile:
        if (std::strchr(newName, '!')) {
            ::unlinkat(oldFd, oldName, 0);
            errno = EPERM;
            return -1;
        }
        break;
    }
    return ::renameat2(oldFd, oldName, newFd, newName, flags);
}

} // namespace

void DiskCheckTest::batchAgainstDisk_data() {
    QTest::addColumn<Driver>("driver");
    QTest::addColumn<QByteArrayList>("files");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("replace");
    QTest::addColumn<MatchMode>("mode");
    QTest::addColumn<QList<Kind>>("found");

    constexpr MatchMode All = MatchMode::AllOccurrences;
    QTest::newRow("as-planned") << Driver::Honest << QByteArrayList{"a1", "a2"} << u"a"_s << u"b"_s
                                << All << QList<Kind>{};
    // A name freed by one line and taken by a later one is no discrepancy.
    QTest::newRow("chain") << Driver::Honest << QByteArrayList{"10.txt", "100.txt"} << u"0"_s
                           << QString() << MatchMode::FirstOccurrence << QList<Kind>{};
    // a.txt is stored as "a" rather than "a.", so the new name is missing. The old name is gone,
    // so no second kind is reported, and b.doc has no match.
    QTest::newRow("trailing-dot-stripped")
        << Driver::StripsTrailingDot << QByteArrayList{"a.txt", "b.doc"} << u"txt"_s << QString()
        << All << QList<Kind>{Kind::NewNameMissing};
    // The call answers success while a1 stays, so both kinds are reported, in this order.
    QTest::newRow("nothing-done") << Driver::DoesNothing << QByteArrayList{"a1"} << u"a"_s << u"b"_s
                                  << All
                                  << QList<Kind>{Kind::NewNameMissing, Kind::OldNameStillThere};
    // a2 to a! fails with EPERM after its file was deleted, so the refused entry's file is gone
    // from the disk.
    QTest::newRow("lost-on-refusal")
        << Driver::LosesRefusedFile << QByteArrayList{"a1", "a2"} << u"2"_s << u"!"_s << All
        << QList<Kind>{Kind::VanishedOnRefusal};
}

void DiskCheckTest::batchAgainstDisk() {
    QFETCH(Driver, driver);
    QFETCH(QByteArrayList, files);
    QFETCH(QString, find);
    QFETCH(QString, replace);
    QFETCH(MatchMode, mode);
    QFETCH(QList<Kind>, found);
    QTemporaryDir directory;
    testfiles::writeFiles(directory.path(), files);
    RenameSession session;
    // Planning runs before the hook is installed, so the listing and plan reflect the real disk.
    QVERIFY(session.listAndPlan(directory.path(), {find, replace, mode}).ok());
    const SystemCallsOverride restoreCalls;
    systemCalls().renameat2 = renameAsDriver;
    s_driver = driver;

    const ExecutedPlan executed = session.runBatch();
    // The listing made after the batch must itself succeed before its discrepancies mean anything.
    QVERIFY(executed.relisted.ok());
    QList<Kind> kinds;
    for (const DiskDiscrepancy& discrepancy : executed.discrepancies)
        kinds << discrepancy.kind;
    QCOMPARE(kinds, found);
}

QTEST_APPLESS_MAIN(DiskCheckTest)
#include "tst_DiskCheck.moc"
