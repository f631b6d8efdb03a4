#include "messages/BatchMessages.h"
#include "messages/FailureText.h"
#include "messages/FolderMessages.h"
#include "platform/NativePath.h"
#include "platform/SystemCalls.h"
#include "tests/FakeSystemCalls.h"
#include "tests/TestFiles.h"
#include "tests/ui/WindowDriver.h"
#include "tests/ui/WindowTestEnvironment.h"
#include "ui/DriveList.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using Contents = std::map<QByteArray, QByteArray>;

// The window meeting faults: its folder taken away, a damaged settings file, awkward names,
// directories far larger than one plan.
class WindowFaultsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void folderRenamedAwayThenOk_data();
    void folderRenamedAwayThenOk();
    void folderDeletedThenDriveChanged();
    void damagedSettingsFile();
    void settingsFileNotRegular_data();
    void settingsFileNotRegular();
    void folderNameNotUtf8();
    void warnedWhereOnlyAReservationProtects();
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

void WindowFaultsTest::folderRenamedAwayThenOk_data() {
    QTest::addColumn<bool>("madeAgain"); // another folder of the name, with a file of the name
    QTest::newRow("renamed-away") << false;
    QTest::newRow("another-in-its-place") << true;
}

// The folder shown is renamed away between the plan and OK, and another may take its path: the
// window holds no descriptor of it meanwhile, yet the batch is refused before its first rename
// and renames nothing in the folder now at that path.
void WindowFaultsTest::folderRenamedAwayThenOk() {
    QFETCH(bool, madeAgain);
    const QString shown = work() + u"/shown"_s;
    QVERIFY(QDir().mkpath(shown));
    testfiles::writeFiles(shown, {"a.txt"});
    QVERIFY(QDir::setCurrent(shown));
    WindowDriver driver;
    driver.show();
    driver.type("ReplaceText", u"x"_s);
    QVERIFY(QDir().rename(shown, work() + u"/moved"_s));
    if (madeAgain) {
        QVERIFY(QDir().mkpath(shown));
        testfiles::writeFiles(shown, {"a.txt"});
    }

    driver.confirm(MessageBox::Answer::Ok);
    // The batch is refused before its first rename, and the folder reported as gone.
    const QStringList messages = MessageBox::takeShownTexts();
    QVERIFY2(messages.size() >= 2, qPrintable(messages.join(u'|')));
    QVERIFY2(messages[1].contains(failureText({FailureKind::FolderReplaced, 0, {}})),
             qPrintable(messages[1]));
    QCOMPARE(testfiles::entries(work() + u"/moved"_s), QByteArrayList{"a.txt"});
    if (madeAgain) {
        QCOMPARE(testfiles::entries(shown), QByteArrayList{"a.txt"});
        return;
    }
    QCOMPARE(messages.size(), 3);
    QVERIFY2(messages[2].contains(shown), qPrintable(messages[2]));
    QCOMPARE(driver.directory(), work());
    // The program goes on in the folder it now shows.
    driver.type("ReplaceText", u"y"_s);
    QCOMPARE(driver.session().plan().directoryPath(), work());
}

void WindowFaultsTest::folderDeletedThenDriveChanged() {
    const QString shown = work() + u"/shown"_s;
    QVERIFY(QDir().mkpath(shown));
    QVERIFY(QDir::setCurrent(shown));
    WindowDriver driver;
    driver.show();
    QVERIFY(QDir::setCurrent(work()));
    QVERIFY(QDir(shown).removeRecursively());
    auto* drives = driver.control<DriveList>("Drive1");
    const QString drive = drives->driveText();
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
    QCOMPARE(driver.session().plan().entryCount(), 5000);
    QCOMPARE(driver.session().plan().furtherChanges(), 35000);
    driver.confirm(MessageBox::Answer::Cancel);
    QCOMPARE(MessageBox::takeShownTexts(),
             QStringList{u"OK to rename 5000 files?\n35000 more files would change as well; they "
                         u"are not in this batch."_s});
    qInfo("100,000 files: window ready in %lld ms, a keystroke rebuilt the plan in %lld ms "
          "(in this build)",
          static_cast<long long>(startMs), static_cast<long long>(keystrokeMs));
}

void WindowFaultsTest::settingsFileNotRegular_data() {
    QTest::addColumn<QString>("made"); // what stands where the settings file belongs
    QTest::newRow("fifo") << u"fifo"_s;
    QTest::newRow("folder") << u"folder"_s;
    QTest::newRow("link-to-device") << u"link-to-device"_s;
    QTest::newRow("link-to-file") << u"link-to-file"_s;
}

// A settings file that is a FIFO would hang the start, and one that leads to a device would have
// the device replaced at End: neither is read nor written through. A link to a regular file
// keeps working, and stays a link.
void WindowFaultsTest::settingsFileNotRegular() {
    QFETCH(QString, made);
    const QByteArray file = m_environment.settingsFile().toUtf8();
    const QString target = m_environment.settingsRoot() + u"/elsewhere.conf"_s;
    if (made == u"fifo")
        QVERIFY(::mkfifo(file.constData(), 0600) == 0);
    if (made == u"folder")
        QVERIFY(QDir().mkpath(m_environment.settingsFile()));
    if (made == u"link-to-device")
        QVERIFY(::symlink("/dev/null", file.constData()) == 0);
    if (made == u"link-to-file") {
        testfiles::writeFile(m_environment.settingsRoot(), "elsewhere.conf",
                             "[Directories]\nSource=" + work().toUtf8() + "/gone\n");
        QVERIFY(::symlink(target.toUtf8().constData(), file.constData()) == 0);
    }
    struct stat before {};
    QVERIFY(::lstat(file.constData(), &before) == 0);

    WindowDriver driver;
    QCOMPARE(driver.directory(), work());
    driver.show();
    driver.click("EndButton");
    QVERIFY(!driver.window().isVisible());

    struct stat after {};
    QVERIFY(::lstat(file.constData(), &after) == 0);
    QCOMPARE(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
    if (made == u"link-to-file") {
        QCOMPARE(MessageBox::takeShownTexts(), QStringList{});
        QCOMPARE(storedSourceDirectory(), work());
        QVERIFY(testfiles::readFile(m_environment.settingsRoot(), "elsewhere.conf")
                    .contains(work().toUtf8()));
        return;
    }
    QCOMPARE(MessageBox::takeShownTexts(),
             QStringList{saveFailureText(
                 {FailureKind::SettingsNotRegularFile, 0, m_environment.settingsFile()})});
    if (made == u"folder")
        QVERIFY(QDir().rmdir(m_environment.settingsFile()));
    else
        QVERIFY(::unlink(file.constData()) == 0);
}

// A folder whose name is not valid UTF-8 opens, renames and is remembered as itself, never as its
// namesake whose name holds the replacement character that is shown in its place.
void WindowFaultsTest::folderNameNotUtf8() {
    const QByteArray bytes = work().toUtf8() + "/caf\xe9";
    const QByteArray namesake = work().toUtf8() + "/caf\xef\xbf\xbd";
    QVERIFY(::mkdir(bytes.constData(), 0755) == 0);
    QVERIFY(::mkdir(namesake.constData(), 0755) == 0);
    const QString folder = pathFromNative(bytes);
    testfiles::writeFile(folder, "mine.txt");
    testfiles::writeFile(QString::fromUtf8(namesake), "namesake.txt");
    {
        WindowDriver driver(folder);
        QCOMPARE(driver.directory(), folder);
        QCOMPARE(driver.lines("File1"), QStringList{u"mine.txt"_s});
        driver.rename(u"mine"_s, u"ours"_s);
        QCOMPARE(MessageBox::takeShownTexts(), QStringList{u"OK to rename 1 files?"_s});
        driver.click("EndButton");
    }
    QCOMPARE(testfiles::entries(folder), QByteArrayList{"ours.txt"});
    QCOMPARE(testfiles::entries(QString::fromUtf8(namesake)), QByteArrayList{"namesake.txt"});
    WindowDriver again;
    QCOMPARE(again.directory(), folder);
    QCOMPARE(again.lines("File1"), QStringList{u"ours.txt"_s});
}

// Where the file system has neither the no-replace flag nor hard links, the confirmation says
// what could happen, after the prompt; the batch then runs as ever.
void WindowFaultsTest::warnedWhereOnlyAReservationProtects() {
    testfiles::writeFiles(work(), {"a1", "a2"});
    WindowDriver driver;
    driver.show();
    driver.type("FindText", u"a"_s);
    driver.type("ReplaceText", u"b"_s);
    const fakecalls::Imitation imitation({.noReplaceFlag = false, .hardLinks = false});
    driver.confirm(MessageBox::Answer::Ok);
    QCOMPARE(MessageBox::takeShownTexts(),
             QStringList{u"OK to rename 2 files?\n"_s + mayReplaceNewFilesText()});
    QCOMPARE(testfiles::entries(work()), (QByteArrayList{"b1", "b2"}));
}

QTEST_MAIN(WindowFaultsTest)
#include "tst_WindowFaults.moc"
