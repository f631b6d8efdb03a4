#include "tests/TestFiles.h"
#include "ui/FolderWatcher.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// What the watch on the folder shown tells, and which names it says changed.
class FolderWatcherTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void tellsTheNamesThatChanged();
};

namespace {

// The names told, sorted, or {"*"} for the whole folder.
QByteArrayList told(FolderWatcher& watcher) {
    const std::optional<std::vector<QByteArray>> names = watcher.takeChangedNames();
    if (!names)
        return {"*"};
    QByteArrayList sorted(names->cbegin(), names->cend());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

} // namespace

// The first change after the watch begins, and after the changes were forgotten, is of the whole
// folder: changes may have come before unseen. After that, each change tells its names.
void FolderWatcherTest::tellsTheNamesThatChanged() {
    QTemporaryDir directory;
    const QString path = directory.path();
    const QByteArray folder = path.toUtf8();
    testfiles::writeFiles(path, {"a"});
    FolderWatcher watcher;
    QSignalSpy changed(&watcher, &FolderWatcher::changed);
    watcher.watch(path);
    testfiles::writeFile(path, "b");
    QVERIFY(changed.wait(2000));
    QCOMPARE(told(watcher), QByteArrayList{"*"});

    QVERIFY(::rename(folder + "/a", folder + "/c\xe9") == 0);
    QVERIFY(::unlink(folder + "/b") == 0);
    QVERIFY(changed.wait(2000));
    QCOMPARE(told(watcher), (QByteArrayList{"a", "b", "c\xe9"}));
    QCOMPARE(told(watcher), QByteArrayList{});

    testfiles::writeFile(path, "d");
    watcher.forgetChanges();
    testfiles::writeFile(path, "e");
    QVERIFY(changed.wait(2000));
    QCOMPARE(told(watcher), QByteArrayList{"*"});

    // A change of the folder itself names nothing.
    testfiles::writeFile(path, "f");
    QVERIFY(changed.wait(2000));
    static_cast<void>(told(watcher));
    QVERIFY(::chmod(folder.constData(), 0750) == 0);
    QVERIFY(changed.wait(2000));
    QCOMPARE(told(watcher), QByteArrayList{"*"});
    ::unlink(folder + "/c\xe9"); // beyond QTemporaryDir
}

QTEST_GUILESS_MAIN(FolderWatcherTest)
#include "tst_FolderWatcher.moc"
