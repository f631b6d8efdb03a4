#include "TestFiles.h"
#include "WindowDriver.h"
#include "WindowTestEnvironment.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using Contents = std::map<QByteArray, QByteArray>;

// The window meeting faults: its folder taken away, a damaged settings file, awkward names,
// directories far larger than one plan.
class WindowFaultsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void folderRenamedAwayThenOk();
    void folderDeletedThenDriveChanged();
    void damagedSettingsFile();
    void awkwardNamesShown_data();
    void awkwardNamesShown();
    void hugeDirectory();

private:
    QString work() const { return m_environment.work(); }

    WindowTestEnvironment m_environment;
};

void WindowFaultsTest::initTestCase() {
    m_environment.setUp();
}

void WindowFaultsTest::init() {
    m_environment.startCase();
}

void WindowFaultsTest::folderRenamedAwayThenOk() {
    const QString shown = work() + u"/shown"_s;
    QVERIFY(QDir().mkpath(shown));
    testfiles::writeFiles(shown, {"a.txt"});
    QVERIFY(QDir::setCurrent(shown));
    WindowDriver driver;
    driver.show();
    driver.type("ReplaceText", u"x"_s);
    QVERIFY(QDir().rename(shown, work() + u"/moved"_s));

    driver.confirm(MessageBox::Answer::Ok);
    const QStringList messages = MessageBox::takeShownTexts();
    QCOMPARE(messages.size(), 3);
    QCOMPARE(messages[1], u"\u201ca.txt\u201d could not be renamed to \u201cxa.txt\u201d: the file "
                          u"or folder no longer exists.\n0 files renamed before it; 0 files not "
                          u"tried."_s);
    QVERIFY(messages[2].startsWith(u"The folder \u201c%1\u201d cannot be opened"_s.arg(shown)));
    QCOMPARE(driver.directory(), work());
    QCOMPARE(testfiles::entries(work() + u"/moved"_s), QByteArrayList{"a.txt"});
    // The program goes on in the folder it now shows.
    driver.type("ReplaceText", u"y"_s);
    QCOMPARE(driver.window().session().plan().directoryPath(), work());
}

void WindowFaultsTest::folderDeletedThenDriveChanged() {
    const QString shown = work() + u"/shown"_s;
    QVERIFY(QDir().mkpath(shown));
    QVERIFY(QDir::setCurrent(shown));
    WindowDriver driver;
    driver.show();
    QVERIFY(QDir::setCurrent(work()));
    QVERIFY(QDir(shown).removeRecursively());
    auto* drives = driver.control<QComboBox>("Drive1");
    const QString drive = drives->currentText();
    // Picking the drive shown again, or another one, opens an existing folder.
    Q_EMIT drives->currentIndexChanged(drives->currentIndex());
    QVERIFY(QFileInfo(driver.directory()).isDir());
    QCOMPARE(driver.directory(), work().startsWith(drive) ? work() : drive);
    QCOMPARE(MessageBox::takeShownTexts(), QStringList{});
}

void WindowFaultsTest::damagedSettingsFile() {
    testfiles::writeFile(m_environment.settingsFolder(), "Tolvane.conf",
                         QByteArray("\x00\xff[Directories\nSource=\x01\x02\n\xfe", 25));
    WindowDriver driver;
    QCOMPARE(driver.directory(), work());
    driver.show();
    driver.click("EndButton");
    QVERIFY(!driver.window().isVisible());
    // End writes a sound file over the damage.
    QCOMPARE(MessageBox::takeShownTexts(), QStringList{});
    QCOMPARE(storedSourceDirectory(), work());
}

void WindowFaultsTest::awkwardNamesShown_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QByteArray>("renamedTo"); // empty: refused, with a message
    QTest::newRow("newline") << QByteArray("two\nlines") << u"two\u240Alines"_s << u"two"_s
                             << QByteArray("2\nlines");
    QTest::newRow("not-utf8") << QByteArray("caf\xe9") << u"caf\uFFFD"_s << u"caf"_s
                              << QByteArray("2\xe9");
    QTest::newRow("emoji") << QByteArray("\xF0\x9F\x98\x80") << u"\U0001F600"_s << u"\U0001F600"_s
                           << QByteArray("2");
    QTest::newRow("half-emoji") << QByteArray("\xF0\x9F\x98\x80") << u"\U0001F600"_s
                                << QString(QChar(0xD83D)) << QByteArray();
}

void WindowFaultsTest::awkwardNamesShown() {
    QFETCH(QByteArray, name);
    QFETCH(QString, shown);
    QFETCH(QString, find);
    QFETCH(QByteArray, renamedTo);
    testfiles::writeFiles(work(), {name});
    WindowDriver driver;
    driver.show();
    QCOMPARE(driver.lines("File1"), QStringList{shown});
    driver.control<QLineEdit>("FindText")->setText(find);
    driver.type("ReplaceText", u"2"_s);
    QCOMPARE(driver.lines("OldListBox"), QStringList{shown});
    driver.confirm(MessageBox::Answer::Ok);
    const QStringList messages = MessageBox::takeShownTexts();
    QCOMPARE(messages.size(), renamedTo.isEmpty() ? 2 : 1);
    QCOMPARE(testfiles::snapshot(work()),
             (Contents{{renamedTo.isEmpty() ? name : renamedTo, name}}));
}

void WindowFaultsTest::hugeDirectory() {
    // 100,000 files, 40,000 of whose names change.
    for (int i = 0; i < 100000; ++i) {
        testfiles::writeFile(work(), (i % 5 < 2 ? "change-" : "keep-") + QByteArray::number(i),
                             QByteArray(""));
    }
    QElapsedTimer timer;
    timer.start();
    WindowDriver driver;
    driver.show();
    const qint64 startMs = timer.restart();
    driver.type("FindText", u"c"_s);
    QApplication::processEvents();
    const qint64 keystrokeMs = timer.elapsed();
    QCOMPARE(driver.window().session().plan().entryCount(), 5000);
    QCOMPARE(driver.window().session().plan().furtherChanges(), 35000);
    driver.confirm(MessageBox::Answer::Cancel);
    QCOMPARE(MessageBox::takeShownTexts(),
             QStringList{u"OK to rename 5000 files?\n35000 files more would change as well; they "
                         u"are not in this batch."_s});
    qInfo("100,000 files: window ready in %lld ms, a keystroke rebuilt the plan in %lld ms "
          "(in this build)",
          static_cast<long long>(startMs), static_cast<long long>(keystrokeMs));
}

QTEST_MAIN(WindowFaultsTest)
#include "tst_WindowFaults.moc"
