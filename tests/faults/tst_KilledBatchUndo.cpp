#include "tests/TestFiles.h"
#include "tests/ui/WindowDriver.h"
#include "tests/ui/WindowTestEnvironment.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <csignal>

using namespace Qt::StringLiterals;

// A batch of 5000 killed with SIGKILL in the middle, then the program started again: it tells
// exactly how far the batch got, and Ctrl+Z gives every file its name back, contents and all.
class KilledBatchUndoTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void killedThenStartedThenUndone();

private:
    WindowTestEnvironment m_environment;
};

void KilledBatchUndoTest::initTestCase() {
    m_environment.setUp();
}

void KilledBatchUndoTest::init() {
    m_environment.startCase();
}

void KilledBatchUndoTest::killedThenStartedThenUndone() {
    constexpr int Count = 5000;
    const QString folder = m_environment.work() + u"/album"_s;
    QVERIFY(QDir().mkpath(folder));
    for (int i = 0; i < Count; ++i)
        testfiles::writeFile(folder, "f" + QByteArray::number(i));
    const auto before = testfiles::snapshot(folder);

    // The child journals in this case's XDG_STATE_HOME, which it inherits.
    QProcess child;
    child.start(QCoreApplication::applicationDirPath() + u"/batch_child"_s, {folder});
    QVERIFY(child.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(testfiles::entries(folder).last().startsWith("new-"), 20000);
    QTest::qSleep(static_cast<int>(QRandomGenerator::global()->bounded(200)));
    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished());
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    qsizetype renamed = 0;
    for (const QByteArray& name : testfiles::entries(folder))
        renamed += name.startsWith("new-");
    QVERIFY2(renamed > 0 && renamed < Count, qPrintable(u"%1 renamed"_s.arg(renamed)));
    qInfo("killed after %lld of %d renames", static_cast<long long>(renamed), Count);

    WindowDriver driver(folder);
    const QStringList shown = MessageBox::takeShownTexts();
    QCOMPARE(shown.size(), 1);
    // How far the batch got, as the disk tells it.
    QVERIFY2(shown[0].contains(u"%1 of 5000 files were renamed"_s.arg(renamed)),
             qPrintable(shown[0]));

    driver.showActive();
    MessageBox::answerNextWith(MessageBox::Answer::Ok);
    driver.pressUndo("File1");
    QVERIFY(MessageBox::takeShownTexts().value(0).startsWith(
        u"OK to give %1 files in \u201c%2\u201d their names back?"_s.arg(renamed).arg(folder)));
    QVERIFY(testfiles::snapshot(folder) == before);
    QCOMPARE(driver.lines("File1").size(), Count);
}

QTEST_MAIN(KilledBatchUndoTest)
#include "tst_KilledBatchUndo.moc"
