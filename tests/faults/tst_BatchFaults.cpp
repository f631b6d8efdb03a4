/*
 * Drives executeBatch into real faults and checks that the folder stays whole. One case runs
 * batch_child, which gives a prefix to each of 5000 files, kills it with SIGKILL partway through,
 * and checks that each file sits under exactly one of its two names with its contents intact.
 * Another swaps renameat2 for a version that has a shell create a planned target just before that
 * entry's rename, then checks the refusal, its slot and that the intruder's file survives. Data
 * rows run names that are awkward for the encoding or the file system, and each must either rename
 * as given or be refused with the folder untouched.
 */
#include "engine/BatchRename.h"
#include "messages/FailureText.h"
#include "platform/SystemCalls.h"
#include "tests/TestFiles.h"
#include "tests/TestPlans.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

using namespace Qt::StringLiterals;
using Contents = std::map<QByteArray, QByteArray>;
// The kind in a row where nothing is refused; never compared.
constexpr FailureKind NoFailure = FailureKind::OtherSystemError;

// Batches meeting faults that really happen: the process killed, another process creating a
// planned name, names the file system or the encoding makes awkward.
class BatchFaultsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void killedMidBatch();
    void targetCreatedByAnotherProcess_data();
    void targetCreatedByAnotherProcess();
    void awkwardNames_data();
    void awkwardNames();
};

using testplans::planFor;

void BatchFaultsTest::killedMidBatch() {
    // Five thousand renames, each followed by a 100 µs pause in the child, keep the batch running
    // long enough to kill it in the middle.
    constexpr int Count = 5000;
    QTemporaryDir directory;
    for (int i = 0; i < Count; ++i)
        testfiles::writeFile(directory.path(), "f" + QByteArray::number(i));

    // The child journals its batch: in a folder of this test's own, never the user's.
    QTemporaryDir state;
    // Pointing XDG_STATE_HOME at a temporary folder sends the child's journal there.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_STATE_HOME"_s, state.path());
    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationDirPath() + u"/batch_child"_s, {directory.path()});
    QVERIFY(child.waitForStarted());
    // Wait until the batch is under way, then kill it at a random moment.
    QTRY_VERIFY_WITH_TIMEOUT(testfiles::entries(directory.path()).last().startsWith("new-"), 20000);
    QTest::qSleep(static_cast<int>(QRandomGenerator::global()->bounded(200)));
    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished());
    // CrashExit shows the kill landed before the child could exit normally.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    // Every file is there exactly once, under its old or its new name, with its contents.
    const Contents after = testfiles::snapshot(directory.path());
    QCOMPARE(after.size(), static_cast<size_t>(Count));
    int renamed = 0;
    for (int i = 0; i < Count; ++i) {
        const QByteArray name = "f" + QByteArray::number(i);
        const bool old = after.contains(name);
        const bool renamedName = after.contains("new-" + name);
        // Neither name present would mean a lost file, and both present would mean a duplicate.
        QVERIFY2(old != renamedName, name.constData());
        // Each file was written with its own old name as contents, so this shows the contents
        // followed the rename.
        QCOMPARE(after.at(old ? name : "new-" + name), name);
        renamed += renamedName;
    }
    // A count strictly between the bounds proves the kill fell inside the batch, not before or
    // after it.
    QVERIFY2(renamed > 0 && renamed < Count, qPrintable(u"%1 renamed"_s.arg(renamed)));
    qInfo("killed after %d of %d renames", renamed, Count);
}

namespace {

// Before the rename of `s_victim`, another process creates that entry's new name.
QByteArray s_intruderTarget;
// Counts down on every renameat2 call, and the intrusion fires when it reaches zero. For example,
// 2 means just before the third call.
int s_callsBeforeIntrusion = 0;

int renameAfterIntrusion(int oldFd, const char* oldName, int newFd, const char* newName,
                         unsigned int flags) {
    if (s_callsBeforeIntrusion-- == 0) {
        // Passing the path as $1 keeps the shell from reading it as script. execute waits for the
        // shell to finish, so the file exists before the rename runs.
        QProcess::execute(u"sh"_s, {u"-c"_s, u"printf intruder > \"$1\""_s, u"sh"_s,
                                    QString::fromUtf8(s_intruderTarget)});
    }
    // The rename still goes ahead, and the test expects it to be refused with AlreadyExists rather
    // than overwrite the intruder.
    return ::renameat2(oldFd, oldName, newFd, newName, flags);
}

} // namespace

void BatchFaultsTest::targetCreatedByAnotherProcess_data() {
    QTest::addColumn<int>("victim"); // the slot whose target the other process takes
    QTest::newRow("first-entry") << 1;
    QTest::newRow("during-the-batch") << 3;
}

void BatchFaultsTest::targetCreatedByAnotherProcess() {
    QFETCH(int, victim);
    QTemporaryDir directory;
    testfiles::writeFiles(directory.path(), {"a1", "a2", "a3", "a4"});
    const RenamePlan plan = planFor(directory.path(), u"a"_s, u"b"_s);
    s_intruderTarget = testfiles::nativePath(directory.path(), plan.entry(victim).newNative);
    // Slots count from 1, so victim - 1 earlier calls put the intrusion right before the victim's
    // own rename.
    s_callsBeforeIntrusion = victim - 1;
    const SystemCallsOverride restoreCalls;
    systemCalls().renameat2 = renameAfterIntrusion;

    const BatchReport report = executeBatch(plan);
    QVERIFY(report.refusal);
    QCOMPARE(report.refusal->slot, victim);
    QCOMPARE(report.refusal->why.kind, FailureKind::AlreadyExists);
    QCOMPARE(report.renamed, victim - 1);
    const Contents after = testfiles::snapshot(directory.path());
    QCOMPARE(after.at("b" + QByteArray::number(victim)), QByteArray("intruder"));
    QCOMPARE(after.at("a" + QByteArray::number(victim)), "a" + QByteArray::number(victim));
    // For victim 3 this leaves b1, b2, a3, a4 and the intruder's b3, five entries in all.
    QCOMPARE(after.size(), size_t{4 + 1});
}

void BatchFaultsTest::awkwardNames_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("replace");
    QTest::addColumn<QByteArray>("renamedTo"); // empty: refused
    QTest::addColumn<FailureKind>("why");      // where refused

    QTest::newRow("newline") << QByteArray("two\nlines") << u"\n"_s << u" "_s
                             << QByteArray("two lines") << NoFailure;
    QTest::newRow("into-newline") << QByteArray("one line") << u" "_s << u"\n"_s
                                  << QByteArray("one\nline") << NoFailure;
    QTest::newRow("backslash") << QByteArray("back\\slash") << u"\\"_s << u"-"_s
                               << QByteArray("back-slash") << NoFailure;
    QTest::newRow("leading-dash") << QByteArray("-rf") << u"r"_s << u"x"_s << QByteArray("-xf")
                                  << NoFailure;
    QTest::newRow("leading-space")
        << QByteArray(" spaced") << u"d"_s << u"D"_s << QByteArray(" spaceD") << NoFailure;
    QTest::newRow("emoji") << QByteArray("smile \xF0\x9F\x98\x80.txt") << u"\U0001F600"_s
                           << u"\U0001F642"_s << QByteArray("smile \xF0\x9F\x99\x82.txt")
                           << NoFailure;
    // The find text is a lone surrogate, half of a character, and the row expects the plan to be
    // refused for it.
    QTest::newRow("half-emoji") << QByteArray("smile \xF0\x9F\x98\x80.txt")
                                << QString(QChar(0xDE00)) << u"x"_s << QByteArray()
                                << FailureKind::NameHasHalfCharacter;
    // The name is not valid UTF-8, yet only its suffix changes and the bytes before it must come
    // through unchanged.
    QTest::newRow("not-utf8") << QByteArray("caf\xe9.txt") << u".txt"_s << u".md"_s
                              << QByteArray("caf\xe9.md") << NoFailure;
    // A replacement 300 characters long pushes the new name past what the file system accepts.
    QTest::newRow("too-long") << QByteArray("short") << u"short"_s << QString(300, u'x')
                              << QByteArray() << FailureKind::NameTooLong;
}

void BatchFaultsTest::awkwardNames() {
    QFETCH(QByteArray, name);
    QFETCH(QString, find);
    QFETCH(QString, replace);
    QFETCH(QByteArray, renamedTo);
    QFETCH(FailureKind, why);

    QTemporaryDir directory;
    // "zzz" never matches, so it must survive untouched, and the single planned entry must be the
    // awkward name.
    testfiles::writeFiles(directory.path(), {name, "zzz"});
    const RenamePlan plan = planFor(directory.path(), find, replace);
    QCOMPARE(plan.entryCount(), 1);
    QCOMPARE(plan.entry(1).oldNative, name);
    const BatchReport report = executeBatch(plan);
    // An empty expectation marks a refused row, which must leave both files exactly as written.
    if (renamedTo.isEmpty()) {
        QVERIFY(report.refusal);
        QCOMPARE(report.refusal->why.kind, why);
        QCOMPARE(testfiles::snapshot(directory.path()), (Contents{{"zzz", "zzz"}, {name, name}}));
    } else {
        QVERIFY2(!report.refusal,
                 report.refusal ? qPrintable(failureText(report.refusal->why)) : "");
        QCOMPARE(testfiles::snapshot(directory.path()),
                 (Contents{{"zzz", "zzz"}, {renamedTo, name}}));
    }
}

QTEST_GUILESS_MAIN(BatchFaultsTest)
#include "tst_BatchFaults.moc"
