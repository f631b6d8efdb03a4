#include "DirectoryHandle.h"
#include "SystemCalls.h"
#include "TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using Contents = std::map<QByteArray, QByteArray>;

// The rename that never replaces another file, on real files, including the fallbacks for file
// systems that lack the no-replace flag, hard links or case sensitivity.
class NoReplaceRenameTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void renames_data();
    void renames();
    void fallbacks_data();
    void fallbacks();
    void unlinkFailsAfterLink();
    void caseInsensitiveFileSystem();
};

namespace {

// What a file system without RENAME_NOREPLACE answers.
int renameWithoutFlagSupport(int oldFd, const char* oldName, int newFd, const char* newName,
                             unsigned int flags) {
    if (flags != 0) {
        errno = EINVAL;
        return -1;
    }
    return ::renameat2(oldFd, oldName, newFd, newName, 0);
}

// What a file system without hard links answers.
int linkNotSupported(int /*oldFd*/, const char* /*oldName*/, int /*newFd*/, const char* /*newName*/,
                     int /*flags*/) {
    errno = EPERM;
    return -1;
}

int failingUnlinkCalls = 0;
int unlinkFailingOnce(int fd, const char* name, int flags) {
    if (failingUnlinkCalls++ == 0) {
        errno = EACCES;
        return -1;
    }
    return ::unlinkat(fd, name, flags);
}

// The entry of the directory whose name equals `name` ignoring ASCII case, or an empty name.
QByteArray foldedMatch(int fd, const char* name) {
    const int copy = ::dup(fd);
    DIR* dir = ::fdopendir(copy);
    ::rewinddir(dir); // the copy shares its read position with `fd`
    QByteArray match;
    while (const dirent* entry = ::readdir(dir)) {
        if (QByteArray(entry->d_name).compare(name, Qt::CaseInsensitive) == 0)
            match = entry->d_name;
    }
    ::closedir(dir);
    return match;
}

// A case-insensitive file system, as far as renaming needs: lookups fold case, and a no-replace
// rename onto a name that folds to an existing entry (the file itself included) fails.
int foldingFstatat(int fd, const char* name, struct stat* buffer, int flags) {
    const QByteArray match = foldedMatch(fd, name);
    return ::fstatat(fd, match.isEmpty() ? name : match.constData(), buffer, flags);
}

int foldingRenameat2(int oldFd, const char* oldName, int newFd, const char* newName,
                     unsigned int flags) {
    if ((flags & RENAME_NOREPLACE) && !foldedMatch(newFd, newName).isEmpty()) {
        errno = EEXIST;
        return -1;
    }
    return ::renameat2(oldFd, oldName, newFd, newName, flags);
}

Status renameIn(const QString& directory, const QByteArray& from, const QByteArray& to) {
    const Result<DirectoryHandle> handle = DirectoryHandle::open(directory);
    if (!handle.ok())
        return handle.error();
    return handle.value().renameNoReplace(from, to);
}

} // namespace

void NoReplaceRenameTest::renames_data() {
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<QString>("reason"); // empty: the rename succeeds
    QTest::addColumn<Contents>("after");

    const Contents start{{"a", "a"}, {"b", "b"}, {"dir", {}}, {"link", {}}};
    QTest::newRow("renamed") << QByteArray("a") << QByteArray("c") << QString()
                             << Contents{{"b", "b"}, {"c", "a"}, {"dir", {}}, {"link", {}}};
    QTest::newRow("onto-file") << QByteArray("a") << QByteArray("b")
                               << u"a file with that name already exists"_s << start;
    QTest::newRow("onto-folder") << QByteArray("a") << QByteArray("dir")
                                 << u"a file with that name already exists"_s << start;
    QTest::newRow("onto-dangling-link") << QByteArray("a") << QByteArray("link")
                                        << u"a file with that name already exists"_s << start;
    QTest::newRow("source-gone") << QByteArray("z") << QByteArray("c")
                                 << u"the file or folder no longer exists"_s << start;
    QTest::newRow("empty") << QByteArray("a") << QByteArray("")
                           << u"not allowed: the new name is empty"_s << start;
    QTest::newRow("dot") << QByteArray("a") << QByteArray(".")
                         << u"not allowed: \u201c.\u201d names a folder, not a file"_s << start;
    QTest::newRow("separator") << QByteArray("a") << QByteArray("../a")
                               << u"not allowed: a name cannot contain \u201c/\u201d"_s << start;
    QTest::newRow("nul") << QByteArray("a") << QByteArray("c\0d", 3)
                         << u"not allowed: a name cannot contain the NUL character"_s << start;
    QTest::newRow("too-long") << QByteArray("a") << QByteArray(300, 'n')
                              << u"the name is too long for the file system"_s << start;
}

void NoReplaceRenameTest::renames() {
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(QString, reason);
    QFETCH(Contents, after);

    QTemporaryDir directory;
    testfiles::writeFiles(directory.path(), {"a", "b"});
    QVERIFY(QDir(directory.path()).mkdir(u"dir"_s));
    QVERIFY(::symlink("missing", (directory.path() + u"/link"_s).toUtf8().constData()) == 0);

    const Status status = renameIn(directory.path(), from, to);
    QCOMPARE(status.ok(), reason.isEmpty());
    if (!status.ok())
        QCOMPARE(status.error().reason, reason);
    QCOMPARE(testfiles::snapshot(directory.path()), after);
}

void NoReplaceRenameTest::fallbacks_data() {
    QTest::addColumn<bool>("withoutLinks");
    QTest::newRow("link-then-unlink") << false;
    QTest::newRow("check-then-rename") << true;
}

void NoReplaceRenameTest::fallbacks() {
    QFETCH(bool, withoutLinks);
    const SystemCallsOverride restoreCalls;
    systemCalls().renameat2 = renameWithoutFlagSupport;
    if (withoutLinks)
        systemCalls().linkat = linkNotSupported;

    QTemporaryDir directory;
    testfiles::writeFiles(directory.path(), {"a", "b"});
    QVERIFY(renameIn(directory.path(), "a", "c").ok());
    const Status refused = renameIn(directory.path(), "c", "b");
    QVERIFY(!refused.ok());
    QCOMPARE(refused.error().reason, u"a file with that name already exists"_s);
    QCOMPARE(testfiles::snapshot(directory.path()), (Contents{{"b", "b"}, {"c", "a"}}));
}

void NoReplaceRenameTest::unlinkFailsAfterLink() {
    const SystemCallsOverride restoreCalls;
    systemCalls().renameat2 = renameWithoutFlagSupport;
    systemCalls().unlinkat = unlinkFailingOnce;
    failingUnlinkCalls = 0;

    QTemporaryDir directory;
    testfiles::writeFile(directory.path(), "a");
    const Status status = renameIn(directory.path(), "a", "c");
    QVERIFY(!status.ok());
    QCOMPARE(status.error().reason, u"permission denied"_s);
    // The second name made by the link is taken away again.
    QCOMPARE(testfiles::snapshot(directory.path()), (Contents{{"a", "a"}}));
}

void NoReplaceRenameTest::caseInsensitiveFileSystem() {
    const SystemCallsOverride restoreCalls;
    systemCalls().renameat2 = foldingRenameat2;
    systemCalls().fstatat = foldingFstatat;

    QTemporaryDir directory;
    testfiles::writeFiles(directory.path(), {"Photo.JPG", "other.txt"});
    QVERIFY(renameIn(directory.path(), "Photo.JPG", "photo.jpg").ok());
    QCOMPARE(testfiles::snapshot(directory.path()),
             (Contents{{"other.txt", "other.txt"}, {"photo.jpg", "Photo.JPG"}}));

    // A name that folds to another file's name is still taken.
    const Status refused = renameIn(directory.path(), "photo.jpg", "OTHER.txt");
    QVERIFY(!refused.ok());
    QCOMPARE(refused.error().reason, u"a file with that name already exists"_s);
    QCOMPARE(testfiles::snapshot(directory.path()),
             (Contents{{"other.txt", "other.txt"}, {"photo.jpg", "Photo.JPG"}}));
}

QTEST_APPLESS_MAIN(NoReplaceRenameTest)
#include "tst_NoReplaceRename.moc"
