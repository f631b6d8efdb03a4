#include "platform/NativePath.h"
#include "tests/TestFiles.h"
#include "tests/ui/WindowDriver.h"
#include "tests/ui/WindowTestEnvironment.h"

#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// The folder the window works in, given at its start or as its working directory: it is that very
// folder, byte for byte, through the batch and Ctrl+Z, and ".." means what the system says.
class WindowFolderPathsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void folderKeepsItsBytes_data();
    void folderKeepsItsBytes();
    void directoryListOpensEachFolder();
    void dotDotIsTheSystems();

private:
    QByteArray work() const { return m_environment.work().toUtf8(); }
    // Makes the folder `name` in the working directory, with `files` in it; returns its path.
    QString makeFolder(const QByteArray& name, const QByteArrayList& files);

    WindowTestEnvironment m_environment;
    QByteArrayList m_made; // paths removed by cleanup(), last made first
};

namespace {

const QByteArray ByteOrderMark = "\xef\xbb\xbf";

} // namespace

void WindowFolderPathsTest::initTestCase() {
    m_environment.setUp();
}

void WindowFolderPathsTest::init() {
    m_environment.startCase();
    m_made.clear();
}

// Names that are not UTF-8 are beyond QTemporaryDir.
void WindowFolderPathsTest::cleanup() {
    QVERIFY(QDir::setCurrent(m_environment.work()));
    for (auto path = m_made.crbegin(); path != m_made.crend(); ++path) {
        testfiles::removeAll(pathFromNative(*path));
        ::rmdir(path->constData());
    }
}

QString WindowFolderPathsTest::makeFolder(const QByteArray& name, const QByteArrayList& files) {
    const QByteArray path = work() + '/' + name;
    m_made << path;
    if (::mkdir(path.constData(), 0755) != 0)
        qFatal("cannot make %s", path.constData());
    testfiles::writeFiles(pathFromNative(path), files);
    return pathFromNative(path);
}

// Beside each folder lies its namesake: the name that a decoder which drops a byte-order mark, or
// shows a stray byte as the replacement character, would make of it.
void WindowFolderPathsTest::folderKeepsItsBytes_data() {
    QTest::addColumn<QByteArray>("folder");
    QTest::addColumn<QByteArray>("namesake");
    QTest::addColumn<bool>("asWorkingDirectory");

    const QList<std::array<QByteArray, 3>> folders = {
        {"latin-1", "caf\xe9", "caf\xef\xbf\xbd"},
        {"mark inside", "x" + ByteOrderMark + "y", "xy"},
        {"mark first", ByteOrderMark + "xy", "xy"},
    };
    for (const auto& [label, folder, namesake] : folders) {
        QTest::addRow("%s, given", label.constData()) << folder << namesake << false;
        QTest::addRow("%s, working directory", label.constData()) << folder << namesake << true;
    }
}

void WindowFolderPathsTest::folderKeepsItsBytes() {
    QFETCH(QByteArray, folder);
    QFETCH(QByteArray, namesake);
    QFETCH(bool, asWorkingDirectory);
    const QString path = makeFolder(folder, {"mine.txt"});
    const QString other = makeFolder(namesake, {"mine.txt"});
    if (asWorkingDirectory)
        QVERIFY(::chdir((work() + '/' + folder).constData()) == 0);

    auto driver = std::make_unique<WindowDriver>(asWorkingDirectory ? QString() : path);
    driver->showActive();
    QCOMPARE(driver->directory(), path);
    QCOMPARE(driver->lines("File1"), QStringList{u"mine.txt"_s});
    driver->rename(u"mine"_s, u"ours"_s);
    // Journaled, so the confirmation has nothing to warn of.
    QCOMPARE(MessageBox::takeShownTexts(), QStringList{u"OK to rename 1 files?"_s});
    QCOMPARE(testfiles::entries(path), QByteArrayList{"ours.txt"});
    QCOMPARE(testfiles::entries(other), QByteArrayList{"mine.txt"});

    MessageBox::answerNextWith(MessageBox::Answer::Ok);
    driver->pressUndo();
    const QStringList shown = MessageBox::takeShownTexts();
    QCOMPARE(shown.size(), 2);
    QVERIFY2(shown[1].startsWith(u"Gave 1 file in"_s), qPrintable(shown[1]));
    QCOMPARE(testfiles::entries(path), QByteArrayList{"mine.txt"});
    QCOMPARE(testfiles::entries(other), QByteArrayList{"mine.txt"});

    // Watched by its own bytes: a file another program adds there shows.
    testfiles::writeFile(path, "theirs.txt");
    QTRY_COMPARE_WITH_TIMEOUT(driver->lines("File1"), (QStringList{u"mine.txt"_s, u"theirs.txt"_s}),
                              20000);

    // Remembered as itself for the next start, wherever that starts.
    driver->click("EndButton");
    driver.reset();
    QVERIFY(QDir::setCurrent(m_environment.work()));
    WindowDriver again;
    QCOMPARE(again.directory(), path);
}

// The directory view lists each folder inside by its own bytes, and opening its line opens that
// very folder, also where two lines look the same.
void WindowFolderPathsTest::directoryListOpensEachFolder() {
    const QList<std::pair<QByteArray, QString>> folders = {
        {ByteOrderMark + "xy", u"mark.txt"_s},
        {"xy", u"plain.txt"_s},
        {"caf\xe9", u"latin.txt"_s},
        {"caf\xef\xbf\xbd", u"replacement.txt"_s},
    };
    for (const auto& [name, file] : folders)
        makeFolder(name, {file.toUtf8()});

    WindowDriver driver(m_environment.work());
    auto* view = driver.control<DirectoryList>("Dir1");
    for (const auto& [name, file] : folders) {
        QVERIFY(view->setPath(m_environment.work()).ok());
        driver.settle();
        const qsizetype inside = view->folders().indexOf(pathFromNative(name));
        QVERIFY2(inside >= 0, name.constData());
        view->setCurrentIndex(
            view->model()->index(static_cast<int>(view->chain().size() + inside), 0));
        QTest::keyClick(view, Qt::Key_Return);
        QCOMPARE(driver.directory(), pathFromNative(work() + '/' + name));
        QCOMPARE(driver.lines("File1"), QStringList{file});
    }
}

// With "link" a symbolic link to "real/inner", the window given "link/.." opens "real", as
// `ls link/..` lists it, not the working directory that the text would make of it.
void WindowFolderPathsTest::dotDotIsTheSystems() {
    const QString real = makeFolder("real", {"outer.txt"});
    makeFolder("real/inner", {"inner.txt"});
    testfiles::writeFile(m_environment.work(), "work.txt");
    QVERIFY(::symlink("real/inner", (work() + "/link").constData()) == 0);

    WindowDriver driver(u"link/.."_s);
    QCOMPARE(driver.directory(), real);
    QCOMPARE(driver.lines("File1"), QStringList{u"outer.txt"_s});
}

QTEST_MAIN(WindowFolderPathsTest)
#include "tst_WindowFolderPaths.moc"
