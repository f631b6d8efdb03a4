#include "platform/FolderWatcher.h"
#include "tests/TestFiles.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <array>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;

// What the watch on the folder shown tells: that the folder changed, whoever changed it.
class FolderWatcherTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void tellsEveryChange();
    void watchesFromAnotherThread();
};

// Every kind of change to the entries is told, and so is a change of the folder itself; the
// changes forgotten are not, nor those of a folder no longer watched.
void FolderWatcherTest::tellsEveryChange() {
    QTemporaryDir directory;
    const QString path = directory.path();
    const QByteArray folder = path.toUtf8();
    testfiles::writeFiles(path, {"a"});
    FolderWatcher watcher;
    QSignalSpy changed(&watcher, &FolderWatcher::changed);
    watcher.watch(path);
    const std::array<std::function<void()>, 4> changes{
        [&] { testfiles::writeFile(path, "b"); },
        [&] { QVERIFY(::rename(folder + "/a", folder + "/c\xe9") == 0); },
        [&] { QVERIFY(::unlink(folder + "/b") == 0); },
        [&] { QVERIFY(::chmod(folder.constData(), 0750) == 0); },
    };
    for (const std::function<void()>& change : changes) {
        changed.clear();
        change();
        QVERIFY(changed.wait(2000));
        QCOMPARE(changed.count(), 1);
    }

    changed.clear();
    testfiles::writeFile(path, "d");
    watcher.forgetChanges();
    QVERIFY(!changed.wait(1200));

    watcher.watch({});
    testfiles::writeFile(path, "e");
    QVERIFY(!changed.wait(1200));
    ::unlink(folder + "/c\xe9"); // beyond QTemporaryDir
}

// The window has the folder watched on the thread that lists it; the watcher tells on its own.
void FolderWatcherTest::watchesFromAnotherThread() {
    QTemporaryDir first;
    QTemporaryDir second;
    FolderWatcher watcher;
    QSignalSpy changed(&watcher, &FolderWatcher::changed);
    std::thread([&] { watcher.watch(first.path()); }).join();
    std::thread([&] { watcher.watch(second.path()); }).join();
    testfiles::writeFile(first.path(), "a");
    QVERIFY(!changed.wait(1200));
    testfiles::writeFile(second.path(), "a");
    QVERIFY(changed.wait(2000));
}

QTEST_GUILESS_MAIN(FolderWatcherTest)
#include "tst_FolderWatcher.moc"
