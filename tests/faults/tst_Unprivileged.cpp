#include "engine/BatchRename.h"
#include "messages/BatchMessages.h"
#include "messages/FolderMessages.h"
#include "messages/UndoMessages.h"
#include "platform/SystemCalls.h"
#include "tests/TestFiles.h"
#include "tests/ui/WindowDriver.h"
#include "tests/ui/WindowTestEnvironment.h"

#include <QApplication>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using Contents = std::map<QByteArray, QByteArray>;

namespace {

const Failure Denied{FailureKind::PermissionDenied, EACCES, {}};

} // namespace

// Faults that only an ordinary user meets, since root may write anywhere: a folder or a
// settings file the user may not write or read. Run as an ordinary user.
class UnprivilegedTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void readOnlyFolder();
    void permissionLostMidBatch();
    void settingsCannotBeRead();
    void settingsFolderCannotBeWritten();
    void journalFolderCannotBeWritten();
    void journalFileCannotBeRead();

private:
    void startInWorkingDirectoryAndWarnAtEnd();
    QString work() const { return m_environment.work(); }
    QString settingsFolder() const { return m_environment.settingsFolder(); }

    WindowTestEnvironment m_environment;
};

void UnprivilegedTest::initTestCase() {
    if (::geteuid() == 0)
        QSKIP("runs as an ordinary user only: root is never refused");
    m_environment.setUp();
}

void UnprivilegedTest::init() {
    m_environment.startCase();
}

// Gives back every right the case took away, so the temporary folders can be removed.
void UnprivilegedTest::cleanup() {
    ::chmod(work().toUtf8().constData(), 0700);
    ::chmod(settingsFolder().toUtf8().constData(), 0700);
    ::chmod(m_environment.settingsFile().toUtf8().constData(), 0600);
    ::chmod(m_environment.journalFolder().toUtf8().constData(), 0700);
    ::chmod((m_environment.journalFolder() + u"/00000001.batch"_s).toUtf8().constData(), 0600);
    QFile::remove(m_environment.settingsFile());
}

void UnprivilegedTest::readOnlyFolder() {
    testfiles::writeFiles(work(), {"a1", "a2"});
    QVERIFY(::chmod(work().toUtf8().constData(), 0555) == 0);
    WindowDriver driver;
    driver.show();
    driver.rename(u"a"_s, u"b"_s);
    QCOMPARE(MessageBox::takeShownTexts().value(1),
             refusalText({2, 0, BatchRefusal{1, u"a1"_s, u"b1"_s, Denied}}));
    QCOMPARE(testfiles::entries(work()), (QByteArrayList{"a1", "a2"}));
}

namespace {

QByteArray s_folderToLock;

// Someone takes the right to write the folder away right after the first file is renamed.
int renameThenLock(int oldFd, const char* oldName, int newFd, const char* newName,
                   unsigned int flags) {
    const int result = ::renameat2(oldFd, oldName, newFd, newName, flags);
    if (qstrcmp(oldName, "a1") == 0)
        ::chmod(s_folderToLock.constData(), 0555);
    return result;
}

} // namespace

void UnprivilegedTest::permissionLostMidBatch() {
    testfiles::writeFiles(work(), {"a1", "a2", "a3"});
    WindowDriver driver;
    driver.show();
    driver.type("FindText", u"a"_s);
    driver.type("ReplaceText", u"b"_s);
    {
        const SystemCallsOverride restoreCalls;
        s_folderToLock = work().toUtf8();
        systemCalls().renameat2 = renameThenLock;
        driver.confirm(MessageBox::Answer::Ok);
    }
    QCOMPARE(MessageBox::takeShownTexts().value(1),
             refusalText({3, 1, BatchRefusal{2, u"a2"_s, u"b2"_s, Denied}}));
    QCOMPARE(testfiles::snapshot(work()), (Contents{{"a2", "a2"}, {"a3", "a3"}, {"b1", "a1"}}));
    // The right given back, the program goes on.
    QVERIFY(::chmod(work().toUtf8().constData(), 0755) == 0);
    driver.type("ReplaceText", u"c"_s);
    driver.confirm(MessageBox::Answer::Ok);
    QCOMPARE(testfiles::entries(work()), (QByteArrayList{"b1", "bc2", "bc3"}));
}

void UnprivilegedTest::settingsCannotBeRead() {
    // Written by hand: the settings store of this process must not have seen it.
    QTemporaryDir saved;
    testfiles::writeFile(settingsFolder(), "Tolvane.conf",
                         "[Directories]\nSource=" + saved.path().toUtf8() + "\n");
    const QByteArray file = m_environment.settingsFile().toUtf8();
    QVERIFY(::chmod(file.constData(), 0000) == 0);
    // The store will not overwrite what it could not read, and the user is told.
    startInWorkingDirectoryAndWarnAtEnd();
}

void UnprivilegedTest::settingsFolderCannotBeWritten() {
    QVERIFY(::chmod(settingsFolder().toUtf8().constData(), 0555) == 0);
    startInWorkingDirectoryAndWarnAtEnd();
}

// Once the journal folder cannot be written, Ctrl+Z renames nothing, since it could not record
// what it gave back, and the confirmation of the next batch says that it could not be undone.
void UnprivilegedTest::journalFolderCannotBeWritten() {
    testfiles::writeFiles(work(), {"a1"});
    WindowDriver driver;
    driver.showActive();
    driver.rename(u"a"_s, u"b"_s);
    QVERIFY(::chmod(m_environment.journalFolder().toUtf8().constData(), 0555) == 0);
    MessageBox::takeShownTexts();
    const Failure notWritable{FailureKind::JournalNotWritable, EACCES,
                              m_environment.journalFolder()};

    MessageBox::answerNextWith(MessageBox::Answer::Ok);
    driver.pressUndo();
    QCOMPARE(MessageBox::takeShownTexts().value(1), undoFailureText(notWritable));
    QCOMPARE(testfiles::entries(work()), QByteArrayList{"b1"});

    driver.control<QLineEdit>("FindText")->setText(u"b"_s);
    driver.control<QLineEdit>("ReplaceText")->setText(u"c"_s);
    driver.confirm(MessageBox::Answer::Ok);
    QCOMPARE(MessageBox::takeShownTexts(),
             QStringList{u"OK to rename 1 files?\n"_s + unjournaledBatchText(notWritable)});
    QCOMPARE(testfiles::entries(work()), QByteArrayList{"c1"});
}

void UnprivilegedTest::journalFileCannotBeRead() {
    testfiles::writeFiles(work(), {"a1"});
    WindowDriver driver;
    driver.showActive();
    driver.rename(u"a"_s, u"b"_s);
    const QString record = m_environment.journalFolder() + u"/00000001.batch"_s;
    QVERIFY(::chmod(record.toUtf8().constData(), 0) == 0);
    MessageBox::takeShownTexts();
    driver.pressUndo();
    QCOMPARE(MessageBox::takeShownTexts(),
             QStringList{undoFailureText({FailureKind::JournalUnreadable, EACCES, record})});
    QCOMPARE(testfiles::entries(work()), QByteArrayList{"b1"});
}

// The window starts in the working directory; End tells the user that the folder cannot be
// saved, and ends.
void UnprivilegedTest::startInWorkingDirectoryAndWarnAtEnd() {
    WindowDriver driver;
    QCOMPARE(driver.directory(), work());
    driver.show();
    driver.click("EndButton");
    QVERIFY(!driver.window().isVisible());
    QCOMPARE(MessageBox::takeShownTexts(),
             QStringList{saveFailureText(
                 {FailureKind::SettingsNotWritable, 0, settingsFolder() + u"/Tolvane.conf"_s})});
}

QTEST_MAIN(UnprivilegedTest)
#include "tst_Unprivileged.moc"
