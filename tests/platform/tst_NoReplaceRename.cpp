/*
 * Tests renameNoReplace of a DirectoryHandle on real files in a temporary folder. Each case builds
 * the folder, renames through a freshly opened handle, then checks the failure kind and a snapshot
 * of the names and contents. The fallback cases give an Imitation a FileSystemKind and swap
 * entries of the systemCalls() table for local functions that refuse or meddle on chosen calls.
 * Those functions are steered by file-scope counters and flags, which each test resets before its
 * rename. The expected outcomes require that no existing file is replaced, and that a failed
 * rename leaves the file under a name the test can find.
 */
#include "messages/FailureText.h"
#include "platform/DirectoryHandle.h"
#include "platform/SystemCalls.h"
#include "tests/FakeSystemCalls.h"
#include "tests/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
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
    void unlinkFailsAfterLink_data();
    void unlinkFailsAfterLink();
    void caseInsensitiveFileSystem();
    void caseOnlyRenameUndoneWhenSecondStepFails_data();
    void caseOnlyRenameUndoneWhenSecondStepFails();
    void caseOnlyWhereCaseIsKnownIgnored();
    void ontoReservation_data();
    void ontoReservation();
    void probedForm_data();
    void probedForm();
};

namespace {

using fakecalls::FileSystemKind;
using fakecalls::Imitation;

// Each kind names only the features it turns off; every field left out keeps its default member
// initializer from FileSystemKind.
constexpr FileSystemKind WithoutFlag{.noReplaceFlag = false};
constexpr FileSystemKind WithoutFlagOrLinks{.noReplaceFlag = false, .hardLinks = false};
constexpr FileSystemKind IgnoringCase{.ignoresCase = true};

// How many of the next unlinkat calls fail with EACCES. unlinkRefusing counts it down to zero and
// from then on passes each call to the real unlinkat.
int unlinksToRefuse = 0;
int unlinkRefusing(int fd, const char* name, int flags) {
    if (unlinksToRefuse > 0) {
        --unlinksToRefuse;
        errno = EACCES;
        return -1;
    }
    return ::unlinkat(fd, name, flags);
}

// Opens the folder afresh for every rename, so each call starts from a new handle; a failure to
// open is returned as that failure.
Status renameIn(const QString& directory, const QByteArray& from, const QByteArray& to) {
    const Result<DirectoryHandle> handle = DirectoryHandle::open(directory);
    if (!handle.ok())
        return handle.error();
    return handle.value().renameNoReplace(from, to);
}

} // namespace

// Every row starts from files a and b holding their own names, a folder dir and a link to missing.
// Each failing row expects that start unchanged, so a refused rename must touch nothing.
void NoReplaceRenameTest::renames_data() {
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<std::optional<FailureKind>>("why"); // none: the rename succeeds
    QTest::addColumn<Contents>("after");

    using Kind = std::optional<FailureKind>;
    // The expected snapshot lists the folder and the link with empty contents.
    const Contents start{{"a", "a"}, {"b", "b"}, {"dir", {}}, {"link", {}}};
    QTest::newRow("renamed") << QByteArray("a") << QByteArray("c") << Kind()
                             << Contents{{"b", "b"}, {"c", "a"}, {"dir", {}}, {"link", {}}};
    QTest::newRow("onto-file") << QByteArray("a") << QByteArray("b")
                               << Kind(FailureKind::AlreadyExists) << start;
    QTest::newRow("onto-folder") << QByteArray("a") << QByteArray("dir")
                                 << Kind(FailureKind::FolderExists) << start;
    // The link points nowhere, so a check that follows links would find no file there; the name
    // must still count as taken.
    QTest::newRow("onto-dangling-link")
        << QByteArray("a") << QByteArray("link") << Kind(FailureKind::LinkExists) << start;
    QTest::newRow("source-gone") << QByteArray("z") << QByteArray("c")
                                 << Kind(FailureKind::NoLongerExists) << start;
    QTest::newRow("empty") << QByteArray("a") << QByteArray("") << Kind(FailureKind::NameEmpty)
                           << start;
    QTest::newRow("dot") << QByteArray("a") << QByteArray(".")
                         << Kind(FailureKind::NameIsFolderReference) << start;
    QTest::newRow("separator") << QByteArray("a") << QByteArray("../a")
                               << Kind(FailureKind::NameHasSeparator) << start;
    // Built with an explicit length of 3, since the literal alone would stop at the NUL and give
    // just c.
    QTest::newRow("nul") << QByteArray("a") << QByteArray("c\0d", 3)
                         << Kind(FailureKind::NameHasNul) << start;
    // 300 bytes is past the 255-byte name limit of common Linux file systems.
    QTest::newRow("too-long") << QByteArray("a") << QByteArray(300, 'n')
                              << Kind(FailureKind::NameTooLong) << start;
}

void NoReplaceRenameTest::renames() {
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(std::optional<FailureKind>, why);
    QFETCH(Contents, after);

    QTemporaryDir directory;
    testfiles::writeFiles(directory.path(), {"a", "b"});
    QVERIFY(QDir(directory.path()).mkdir(u"dir"_s));
    // The target missing is never created, so the link dangles.
    QVERIFY(::symlink("missing", (directory.path() + u"/link"_s).toUtf8().constData()) == 0);

    const Status status = renameIn(directory.path(), from, to);
    // ok must agree with whether a kind was expected; the kind is read only on failure.
    QCOMPARE(status.ok(), !why.has_value());
    if (!status.ok())
        QCOMPARE(status.error().kind, *why);
    QCOMPARE(testfiles::snapshot(directory.path()), after);
}

// The rows are named after the fallback that each imitated file system is meant to drive the
// handle to.
void NoReplaceRenameTest::fallbacks_data() {
    QTest::addColumn<bool>("withoutLinks");
    QTest::newRow("link-then-unlink") << false;
    QTest::newRow("check-then-rename") << true;
}

void NoReplaceRenameTest::fallbacks() {
    QFETCH(bool, withoutLinks);
    const Imitation imitation(withoutLinks ? WithoutFlagOrLinks : WithoutFlag);

    QTemporaryDir directory;
    testfiles::writeFiles(directory.path(), {"a", "b"});
    // On the fallback, a free target must be taken and an occupied one refused, with both b and c
    // unchanged.
    QVERIFY(renameIn(directory.path(), "a", "c").ok());
    const Status refused = renameIn(directory.path(), "c", "b");
    QVERIFY(!refused.ok());
    QCOMPARE(refused.error().kind, FailureKind::AlreadyExists);
    QCOMPARE(testfiles::snapshot(directory.path()), (Contents{{"b", "b"}, {"c", "a"}}));
}

// One refused unlink fails the removal of the old name a after the link to c, and c is then
// unlinked again. Two refusals also fail that undo, leaving both names.
void NoReplaceRenameTest::unlinkFailsAfterLink_data() {
    QTest::addColumn<int>("refusedUnlinks");
    QTest::addColumn<FailureKind>("why");
    QTest::addColumn<Contents>("after");
    // The second name made by the link is taken away again.
    QTest::newRow("link-taken-back") << 1 << FailureKind::PermissionDenied << Contents{{"a", "a"}};
    // Where that fails too, the file keeps both names, and the report says so.
    QTest::newRow("both-names-left")
        << 2 << FailureKind::LeftUnderBothNames << Contents{{"a", "a"}, {"c", "a"}};
}

void NoReplaceRenameTest::unlinkFailsAfterLink() {
    QFETCH(int, refusedUnlinks);
    QFETCH(FailureKind, why);
    QFETCH(Contents, after);
    const Imitation imitation(WithoutFlag);
    // Without the flag the rename goes by link and unlink, so every unlinkat passes through
    // unlinkRefusing; the counter is set for this row.
    systemCalls().unlinkat = unlinkRefusing;
    unlinksToRefuse = refusedUnlinks;

    QTemporaryDir directory;
    testfiles::writeFile(directory.path(), "a");
    const Status status = renameIn(directory.path(), "a", "c");
    QVERIFY(!status.ok());
    QCOMPARE(status.error().kind, why);
    // Both rows report the EACCES that unlinkRefusing sets in errno.
    QCOMPARE(status.error().code, EACCES);
    QCOMPARE(testfiles::snapshot(directory.path()), after);
}

// Where case is folded, Photo.JPG and photo.jpg name one file, so a change of case alone must not
// be refused as onto another file; the new spelling keeps the old contents.
void NoReplaceRenameTest::caseInsensitiveFileSystem() {
    const Imitation imitation(IgnoringCase);

    QTemporaryDir directory;
    testfiles::writeFiles(directory.path(), {"Photo.JPG", "other.txt"});
    QVERIFY(renameIn(directory.path(), "Photo.JPG", "photo.jpg").ok());
    QCOMPARE(testfiles::snapshot(directory.path()),
             (Contents{{"other.txt", "other.txt"}, {"photo.jpg", "Photo.JPG"}}));

    // A name that folds to another file's name is still taken.
    const Status refused = renameIn(directory.path(), "photo.jpg", "OTHER.txt");
    // The refusal leaves both files exactly as they were.
    QVERIFY(!refused.ok());
    QCOMPARE(refused.error().kind, FailureKind::AlreadyExists);
    QCOMPARE(testfiles::snapshot(directory.path()),
             (Contents{{"other.txt", "other.txt"}, {"photo.jpg", "Photo.JPG"}}));
}

namespace {

// The folding file system again, refusing the renames whose numbers are listed.
QList<int> s_refusedRenames;
// s_renameCalls numbers the renameat2 calls from 1, since it is raised before the lookup; a call
// whose number is listed fails with EACCES, and the others go to the case-folding imitation.
int s_renameCalls = 0;

int foldingRenameRefusing(int oldFd, const char* oldName, int newFd, const char* newName,
                          unsigned int flags) {
    if (s_refusedRenames.contains(++s_renameCalls)) {
        errno = EACCES;
        return -1;
    }
    return fakecalls::renameat2(oldFd, oldName, newFd, newName, flags);
}

} // namespace

void NoReplaceRenameTest::caseOnlyRenameUndoneWhenSecondStepFails_data() {
    // Rename 1 is the direct attempt, refused because the name is the file's own; 2 moves the
    // file to a temporary name; 3 gives it the new name; 4 undoes 2.
    QTest::addColumn<QList<int>>("refused");
    QTest::addColumn<FailureKind>("why");
    // Rename 3 fails, so rename 4 moves the file back and it keeps Photo.JPG.
    QTest::newRow("first-step-undone") << QList<int>{3} << FailureKind::PermissionDenied;
    // Rename 4 fails as well, so the file stays under the temporary name and the error names it.
    QTest::newRow("left-under-temporary-name")
        << QList<int>{3, 4} << FailureKind::LeftUnderTemporaryName;
}

void NoReplaceRenameTest::caseOnlyRenameUndoneWhenSecondStepFails() {
    QFETCH(QList<int>, refused);
    QFETCH(FailureKind, why);
    const Imitation imitation(IgnoringCase);
    systemCalls().renameat2 = foldingRenameRefusing;
    s_refusedRenames = refused;
    // Reset, so the first renameat2 of this case is number 1, matching the steps listed in the
    // data.
    s_renameCalls = 0;

    QTemporaryDir directory;
    testfiles::writeFile(directory.path(), "Photo.JPG");
    const Result<DirectoryHandle> folder = DirectoryHandle::open(directory.path());
    QVERIFY(folder.ok());
    // The same OwnNames and index are passed, so the test can rebuild the temporary name with
    // OwnNames(7).temporary(1) and look for it.
    const OwnNames names(7);
    const Status status =
        folder.value().renameNoReplace("Photo.JPG", "photo.jpg", NameComparison::Exact, &names, 1);
    QVERIFY(!status.ok());
    QCOMPARE(status.error().kind, why);
    QCOMPARE(status.error().code, EACCES);
    // Exactly one entry remains whichever step fails: the file is neither lost nor doubled.
    const QByteArrayList after = testfiles::entries(directory.path());
    QCOMPARE(after.size(), 1);
    if (why == FailureKind::LeftUnderTemporaryName) {
        // A name the file view shows: the file is never hidden.
        QCOMPARE(after[0], OwnNames(7).temporary(1));
        QCOMPARE(status.error().subject, QString::fromUtf8(after[0]));
        QVERIFY(failureText(status.error()).contains(QString::fromUtf8(after[0])));
    } else {
        QCOMPARE(after[0], QByteArray("Photo.JPG"));
    }
    // Under whichever name, the file keeps its original contents.
    QCOMPARE(testfiles::readFile(directory.path(), after[0]), QByteArray("Photo.JPG"));
}

// Where the folder is known to ignore case, a change of case alone takes two steps, even where
// the file system gives the other spelling an inode number of its own and so never tells.
void NoReplaceRenameTest::caseOnlyWhereCaseIsKnownIgnored() {
    const Imitation imitation(IgnoringCase);
    // Lookups that find the file under either spelling would tell; these do not.
    systemCalls().fstatat = ::fstatat;
    QTemporaryDir directory;
    testfiles::writeFile(directory.path(), "Photo.JPG");
    const Result<DirectoryHandle> folder = DirectoryHandle::open(directory.path());
    QVERIFY(folder.ok());
    // With Exact comparison the handle cannot tell that the target is the file's own name, so the
    // imitation's refusal stands.
    QVERIFY(!folder.value().renameNoReplace("Photo.JPG", "photo.jpg").ok());
    // Told that case is ignored, the handle takes the two-step path and succeeds.
    QVERIFY(
        folder.value().renameNoReplace("Photo.JPG", "photo.jpg", NameComparison::IgnoresCase).ok());
    QCOMPARE(testfiles::snapshot(directory.path()), (Contents{{"photo.jpg", "Photo.JPG"}}));
}

namespace {

// What happens to the reservation between its creation and the move.
enum class Meddling { None, SourceGone, ReplacedByAnother, WrittenInto, NameRefused };
// s_meddling picks what openatMeddling does to the reservation; s_folderPath lets
// ReplacedByAnother write its file by path; s_plainRenames counts the renames made without flags.
Meddling s_meddling = Meddling::None;
QByteArray s_folderPath;
int s_plainRenames = 0;

// NameRefused fails the open with EPERM before anything is made. Otherwise the real openat runs
// first and the meddling follows at once, after the reservation exists and before the file is
// moved onto it. SourceGone removes the source a by its fixed name.
int openatMeddling(int fd, const char* name, int flags, mode_t mode) {
    if (s_meddling == Meddling::NameRefused) {
        errno = EPERM;
        return -1;
    }
    const int opened = ::openat(fd, name, flags, mode);
    switch (s_meddling) {
    case Meddling::SourceGone:
        ::unlinkat(fd, "a", 0);
        break;
    case Meddling::ReplacedByAnother:
        ::unlinkat(fd, name, 0);
        testfiles::writeFile(QString::fromUtf8(s_folderPath), name, "another's");
        break;
    case Meddling::WrittenInto:
        // Writes one byte through the descriptor just opened, so the reservation is no longer
        // empty.
        if (::write(opened, "x", 1) != 1)
            qFatal("cannot write into the reservation");
        break;
    default:
        break;
    }
    return opened;
}

// Only calls with flags 0 are counted: without the no-replace flag, these are the plain moves onto
// the reservation.
int renameCountingPlain(int oldFd, const char* oldName, int newFd, const char* newName,
                        unsigned int flags) {
    if (flags == 0)
        ++s_plainRenames;
    return fakecalls::renameat2(oldFd, oldName, newFd, newName, flags);
}

} // namespace

void NoReplaceRenameTest::ontoReservation_data() {
    QTest::addColumn<Meddling>("meddling");
    QTest::addColumn<std::optional<FailureKind>>("why");
    QTest::addColumn<Contents>("after");
    using Kind = std::optional<FailureKind>;
    QTest::newRow("moved") << Meddling::None << Kind() << Contents{{"c", "a"}};
    // The reservation does not outlive a move that fails.
    QTest::newRow("source-gone") << Meddling::SourceGone << Kind(FailureKind::NoLongerExists)
                                 << Contents{};
    // Another program's file in the reservation's place is never replaced.
    QTest::newRow("replaced-by-another")
        << Meddling::ReplacedByAnother << Kind(FailureKind::AlreadyExists)
        << Contents{{"a", "a"}, {"c", "another's"}};
    QTest::newRow("written-into") << Meddling::WrittenInto << Kind(FailureKind::AlreadyExists)
                                  << Contents{{"a", "a"}, {"c", "x"}};
    // A name the file system refuses is refused before any move: some drivers lose the file.
    QTest::newRow("name-refused") << Meddling::NameRefused << Kind(FailureKind::PermissionDenied)
                                  << Contents{{"a", "a"}};
}

void NoReplaceRenameTest::ontoReservation() {
    QFETCH(Meddling, meddling);
    QFETCH(std::optional<FailureKind>, why);
    QFETCH(Contents, after);
    QTemporaryDir directory;
    testfiles::writeFile(directory.path(), "a");
    const Imitation imitation(WithoutFlagOrLinks);
    systemCalls().renameat2 = renameCountingPlain;
    systemCalls().openat = openatMeddling;
    s_meddling = meddling;
    s_folderPath = directory.path().toUtf8();
    s_plainRenames = 0;

    const Status status = renameIn(directory.path(), "a", "c");
    QCOMPARE(status.ok(), !why.has_value());
    if (!status.ok())
        QCOMPARE(status.error().kind, *why);
    QCOMPARE(testfiles::snapshot(directory.path()), after);
    // A plain rename may be tried only when the reservation still looks as made: in SourceGone the
    // move itself fails. ReplacedByAnother and WrittenInto must be caught before any move, and
    // NameRefused never gets that far.
    const bool moveTried = meddling == Meddling::None || meddling == Meddling::SourceGone;
    QCOMPARE(s_plainRenames, moveTried ? 1 : 0);
}

// The flag comes first, then hard links, then the reservation.
void NoReplaceRenameTest::probedForm_data() {
    QTest::addColumn<bool>("withFlag");
    QTest::addColumn<bool>("withLinks");
    QTest::addColumn<NoReplaceForm>("form");
    QTest::newRow("flag") << true << true << NoReplaceForm::Atomic;
    QTest::newRow("links-only") << false << true << NoReplaceForm::Link;
    QTest::newRow("neither") << false << false << NoReplaceForm::Reservation;
}

// The form is found on a probe of the program's own, which leaves nothing behind.
void NoReplaceRenameTest::probedForm() {
    QFETCH(bool, withFlag);
    QFETCH(bool, withLinks);
    QFETCH(NoReplaceForm, form);
    const Imitation imitation({.noReplaceFlag = withFlag, .hardLinks = withLinks});
    QTemporaryDir directory;
    testfiles::writeFile(directory.path(), "kept");
    const Result<DirectoryHandle> folder = DirectoryHandle::open(directory.path());
    QVERIFY(folder.ok());
    // The probe works with fresh names and must leave only kept behind.
    QCOMPARE(folder.value().probeNoReplaceForm(OwnNames::fresh()), std::optional(form));
    QCOMPARE(testfiles::snapshot(directory.path()), (Contents{{"kept", "kept"}}));
    // A folder where nothing can be made tells nothing.
    QVERIFY(::chmod(directory.path().toUtf8().constData(), 0555) == 0);
    // The superuser is not held back by the folder's permission bits, so the check is skipped when
    // run as root.
    if (::geteuid() != 0)
        QCOMPARE(folder.value().probeNoReplaceForm(OwnNames::fresh()), std::nullopt);
    // Writable again, so QTemporaryDir can remove the folder at the end.
    QVERIFY(::chmod(directory.path().toUtf8().constData(), 0755) == 0);
}

QTEST_APPLESS_MAIN(NoReplaceRenameTest)
#include "tst_NoReplaceRename.moc"
