#include "../ui/WindowDriver.h"
#include "Appearance.h"
#include "SystemCalls.h"
#include "TestFiles.h"

#include <QApplication>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using Contents = std::map<QByteArray, QByteArray>;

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

private:
    void startInWorkingDirectoryAndWarnAtEnd();
    QString settingsFolder() const { return m_settings->path() + u"/Tolvane"_s; }

    std::unique_ptr<QTemporaryDir> m_settings;
    std::unique_ptr<QTemporaryDir> m_work;
};

void UnprivilegedTest::initTestCase() {
    if (::geteuid() == 0)
        QSKIP("runs as an ordinary user only: root is never refused");
    m_settings = std::make_unique<QTemporaryDir>();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings->path());
    applyAppearance();
    MessageBox::answerForTests();
}

void UnprivilegedTest::init() {
    m_work = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir::setCurrent(m_work->path()));
    QVERIFY(QDir().mkpath(settingsFolder()));
    MessageBox::takeShownTexts();
}

// Gives back every right the case took away, so the temporary folders can be removed.
void UnprivilegedTest::cleanup() {
    ::chmod(m_work->path().toUtf8().constData(), 0700);
    ::chmod(settingsFolder().toUtf8().constData(), 0700);
    ::chmod((settingsFolder() + u"/Tolvane.conf"_s).toUtf8().constData(), 0600);
    QFile::remove(settingsFolder() + u"/Tolvane.conf"_s);
}

void UnprivilegedTest::readOnlyFolder() {
    testfiles::writeFiles(m_work->path(), {"a1", "a2"});
    QVERIFY(::chmod(m_work->path().toUtf8().constData(), 0555) == 0);
    WindowDriver driver;
    driver.show();
    driver.type("FindText", u"a"_s);
    driver.type("ReplaceText", u"b"_s);
    driver.confirm(MessageBox::Answer::Ok);
    QCOMPARE(MessageBox::takeShownTexts().value(1),
             u"\u201ca1\u201d could not be renamed to \u201cb1\u201d: permission denied.\n"
             u"0 files renamed before it; 1 file not tried."_s);
    QCOMPARE(testfiles::entries(m_work->path()), (QByteArrayList{"a1", "a2"}));
}

namespace {

QByteArray s_folderToLock;

// Someone takes the right to write the folder away right after the first rename.
int renameThenLock(int oldFd, const char* oldName, int newFd, const char* newName,
                   unsigned int flags) {
    const int result = ::renameat2(oldFd, oldName, newFd, newName, flags);
    ::chmod(s_folderToLock.constData(), 0555);
    return result;
}

} // namespace

void UnprivilegedTest::permissionLostMidBatch() {
    testfiles::writeFiles(m_work->path(), {"a1", "a2", "a3"});
    WindowDriver driver;
    driver.show();
    driver.type("FindText", u"a"_s);
    driver.type("ReplaceText", u"b"_s);
    {
        const SystemCallsOverride restoreCalls;
        s_folderToLock = m_work->path().toUtf8();
        systemCalls().renameat2 = renameThenLock;
        driver.confirm(MessageBox::Answer::Ok);
    }
    QCOMPARE(MessageBox::takeShownTexts().value(1),
             u"\u201ca2\u201d could not be renamed to \u201cb2\u201d: permission denied.\n"
             u"1 file renamed before it; 1 file not tried."_s);
    QCOMPARE(testfiles::snapshot(m_work->path()),
             (Contents{{"a2", "a2"}, {"a3", "a3"}, {"b1", "a1"}}));
    // The right given back, the program goes on.
    QVERIFY(::chmod(m_work->path().toUtf8().constData(), 0755) == 0);
    driver.type("ReplaceText", u"c"_s);
    driver.confirm(MessageBox::Answer::Ok);
    QCOMPARE(testfiles::entries(m_work->path()), (QByteArrayList{"b1", "bc2", "bc3"}));
}

void UnprivilegedTest::settingsCannotBeRead() {
    // Written by hand: the settings store of this process must not have seen it.
    QTemporaryDir saved;
    testfiles::writeFile(settingsFolder(), "Tolvane.conf",
                         "[Directories]\nSource=" + saved.path().toUtf8() + "\n");
    const QByteArray file = (settingsFolder() + u"/Tolvane.conf"_s).toUtf8();
    QVERIFY(::chmod(file.constData(), 0000) == 0);
    // The store will not overwrite what it could not read, and the user is told.
    startInWorkingDirectoryAndWarnAtEnd();
}

void UnprivilegedTest::settingsFolderCannotBeWritten() {
    QVERIFY(::chmod(settingsFolder().toUtf8().constData(), 0555) == 0);
    startInWorkingDirectoryAndWarnAtEnd();
}

// The window starts in the working directory; End tells the user that the folder cannot be
// saved, and ends.
void UnprivilegedTest::startInWorkingDirectoryAndWarnAtEnd() {
    WindowDriver driver;
    QCOMPARE(driver.directory(), m_work->path());
    driver.show();
    driver.click("EndButton");
    QVERIFY(!driver.window().isVisible());
    QCOMPARE(MessageBox::takeShownTexts(),
             QStringList{u"The folder could not be remembered for the next start: the settings "
                         u"file %1/Tolvane.conf cannot be written."_s.arg(settingsFolder())});
}

QTEST_MAIN(UnprivilegedTest)
#include "tst_Unprivileged.moc"
