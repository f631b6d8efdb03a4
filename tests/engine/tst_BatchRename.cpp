/*
 * Tests executeBatch against real files in temporary directories. Each case writes files, builds a
 * RenamePlan with planFor, and sometimes changes the disk or swaps in a renameat2 hook. It then
 * runs the batch and compares the BatchReport and the directory contents. A refusal is checked by
 * its 1-based slot, its FailureKind and the names the plan holds for that slot, and entries after
 * that slot count as not tried. The stop tests replace systemCalls().renameat2 while a
 * SystemCallsOverride is held, and drive the hook through file-scope variables that each row sets
 * before executeBatch.
 */
#include "engine/BatchRename.h"
#include "platform/SystemCalls.h"
#include "tests/TestFiles.h"
#include "tests/TestPlans.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Batches carried out on real files: what is renamed, where the batch stops, and that no file
// is ever replaced or moved out of its directory.
class BatchRenameTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void batches_data();
    void batches();
    void targetCreatedAfterPlan();
    void separatorsNeverLeaveTheDirectory_data();
    void separatorsNeverLeaveTheDirectory();
    void nameNotValidUtf8();
    void samePlanTwice();
    void folderChangedBeforeBatch_data();
    void folderChangedBeforeBatch();
    void stopBetweenRenames_data();
    void stopBetweenRenames();
};

using testplans::planFor;
using Contents = std::map<QByteArray, QByteArray>;

namespace {

constexpr MatchMode All = MatchMode::AllOccurrences;
constexpr MatchMode First = MatchMode::FirstOccurrence;
// The kind in a row where nothing is refused; never compared.
constexpr FailureKind NoFailure = FailureKind::OtherSystemError;

} // namespace

// Each row gives the files written, the find, replace and mode handed to planFor, the expected
// number renamed, and the refused slot with its kind.
void BatchRenameTest::batches_data() {
    QTest::addColumn<QByteArrayList>("files");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("replace");
    QTest::addColumn<MatchMode>("mode");
    QTest::addColumn<int>("renamed");
    QTest::addColumn<int>("refusedSlot"); // 0: no refusal
    QTest::addColumn<FailureKind>("why");
    // After the batch: each entry's name and the name of the file whose content it holds.
    QTest::addColumn<Contents>("after");

    // Two of the three names contain ".txt". c.doc keeps its name and content, so renamed is 2
    // with no refusal.
    QTest::newRow("all-renamed") << QByteArrayList{"a.txt", "b.txt", "c.doc"} << u".txt"_s
                                 << u".md"_s << All << 2 << 0 << NoFailure
                                 << Contents{
                                        {"a.md", "a.txt"}, {"b.md", "b.txt"}, {"c.doc", "c.doc"}};
    // "x" would become "xx", which still exists: the first entry stops the batch.
    QTest::newRow("target-is-later-source")
        << QByteArrayList{"x", "xx"} << QString() << u"x"_s << All << 0 << 1
        << FailureKind::AlreadyExists << Contents{{"x", "x"}, {"xx", "xx"}};
    // "b1" becomes "1" first, then "bb1" may take the name "b1".
    QTest::newRow("target-was-earlier-source")
        << QByteArrayList{"bb1", "b1"} << u"b"_s << QString() << First << 2 << 0 << NoFailure
        << Contents{{"1", "b1"}, {"b1", "bb1"}};
    // The first entry, 1.txt to 2.txt, meets an existing file, so it is refused at slot 1, renamed
    // stays 0 and all three files keep their content.
    QTest::newRow("target-exists")
        << QByteArrayList{"1.txt", "2.txt", "3.txt"} << u"1"_s << u"2"_s << All << 0 << 1
        << FailureKind::AlreadyExists
        << Contents{{"1.txt", "1.txt"}, {"2.txt", "2.txt"}, {"3.txt", "3.txt"}};
    // a1 becomes b1 at slot 1. At slot 2, a2 would become b2, which exists, so the batch stops
    // there. a3 is never tried even though b3 is free: the first refusal ends the batch rather
    // than being skipped over.
    QTest::newRow("stops-midway") << QByteArrayList{"a1", "a2", "a3", "b2"} << u"a"_s << u"b"_s
                                  << All << 1 << 2 << FailureKind::AlreadyExists
                                  << Contents{
                                         {"b1", "a1"}, {"a2", "a2"}, {"a3", "a3"}, {"b2", "b2"}};
    // With All, both a.txt and aa.txt map to ".txt". The first takes the name, and the second is
    // refused at slot 2 instead of replacing it.
    QTest::newRow("same-new-name-twice")
        << QByteArrayList{"a.txt", "aa.txt"} << u"a"_s << QString() << All << 1 << 2
        << FailureKind::AlreadyExists << Contents{{".txt", "a.txt"}, {"aa.txt", "aa.txt"}};
    // Replacing the whole name with nothing leaves an empty name, refused as NameEmpty with the
    // file untouched.
    QTest::newRow("empty-new-name")
        << QByteArrayList{"note.txt"} << u"note.txt"_s << QString() << All << 0 << 1
        << FailureKind::NameEmpty << Contents{{"note.txt", "note.txt"}};
    // A new name of ".." is refused as NameIsFolderReference rather than being tried as a rename.
    QTest::newRow("dot-dot") << QByteArrayList{"x"} << u"x"_s << u".."_s << All << 0 << 1
                             << FailureKind::NameIsFolderReference << Contents{{"x", "x"}};
    // A change of letter case alone counts as a rename, not as a clash with an existing name.
    QTest::newRow("case-only") << QByteArrayList{"IMG.JPG"} << u"JPG"_s << u"jpg"_s << All << 1 << 0
                               << NoFailure << Contents{{"IMG.jpg", "IMG.JPG"}};
}

void BatchRenameTest::batches() {
    QFETCH(QByteArrayList, files);
    QFETCH(QString, find);
    QFETCH(QString, replace);
    QFETCH(MatchMode, mode);
    QFETCH(int, renamed);
    QFETCH(int, refusedSlot);
    QFETCH(FailureKind, why);
    QFETCH(Contents, after);

    QTemporaryDir directory;
    testfiles::writeFiles(directory.path(), files);
    const RenamePlan plan = planFor(directory.path(), find, replace, mode);
    const BatchReport report = executeBatch(plan);

    // planned is always the plan's full size, whether or not the batch stopped early.
    QCOMPARE(report.planned, plan.entryCount());
    QCOMPARE(report.renamed, renamed);
    QCOMPARE(report.refusal.has_value(), refusedSlot != 0);
    if (report.refusal) {
        QCOMPARE(report.refusal->slot, refusedSlot);
        QCOMPARE(report.refusal->why.kind, why);
        // The refusal carries the names of the refused entry itself, looked up in the plan by the
        // same 1-based slot.
        QCOMPARE(report.refusal->oldName, plan.entry(refusedSlot).oldName);
        QCOMPARE(report.refusal->newName, plan.entry(refusedSlot).newName);
        // Entries after the refused one count as not tried. For example, a plan of 3 refused at
        // slot 1 leaves 2.
        QCOMPARE(report.notTried(), plan.entryCount() - refusedSlot);
    }
    // Comparing every name with the file its content came from shows that no file was overwritten,
    // lost or swapped.
    QCOMPARE(testfiles::snapshot(directory.path()), after);
}

// b.txt appears between planning and execution, so the batch must check the target on disk again
// and refuse rather than replace the newcomer.
void BatchRenameTest::targetCreatedAfterPlan() {
    QTemporaryDir directory;
    testfiles::writeFiles(directory.path(), {"a.txt", "c.txt"});
    const RenamePlan plan = planFor(directory.path(), u"a"_s, u"b"_s);
    testfiles::writeFile(directory.path(), "b.txt", "someone else's");
    const BatchReport report = executeBatch(plan);
    QVERIFY(report.refusal);
    // Nothing is renamed, and both a.txt and the newcomer's content survive as they were.
    QCOMPARE(report.renamed, 0);
    QCOMPARE(testfiles::snapshot(directory.path()),
             (Contents{{"a.txt", "a.txt"}, {"b.txt", "someone else's"}, {"c.txt", "c.txt"}}));
}

void BatchRenameTest::separatorsNeverLeaveTheDirectory_data() {
    QTest::addColumn<QString>("replace");
    QTest::newRow("parent") << u"../x"_s;
    QTest::newRow("subfolder") << u"sub/x"_s;
    QTest::newRow("absolute") << u"/tmp/x"_s;
}

// Each replacement puts a separator into the new name. planFor still yields one entry, and
// executeBatch refuses it as NameHasSeparator.
void BatchRenameTest::separatorsNeverLeaveTheDirectory() {
    QFETCH(QString, replace);
    QTemporaryDir root;
    const QString work = root.path() + u"/work"_s;
    QVERIFY(QDir().mkpath(work + u"/sub"_s));
    testfiles::writeFile(work, "a.txt");
    const RenamePlan plan = planFor(work, u"a.txt"_s, replace);
    QCOMPARE(plan.entryCount(), 1);
    const BatchReport report = executeBatch(plan);
    QVERIFY(report.refusal);
    QCOMPARE(report.refusal->why.kind, FailureKind::NameHasSeparator);
    // Listing work, work/sub and the root together shows that a.txt moved nowhere: not up, not
    // down and not aside.
    QCOMPARE(testfiles::entries(work), (QByteArrayList{"a.txt", "sub"}));
    QCOMPARE(testfiles::entries(work + u"/sub"_s), QByteArrayList{});
    QCOMPARE(testfiles::entries(root.path()), QByteArrayList{"work"});
}

void BatchRenameTest::nameNotValidUtf8() {
    QTemporaryDir directory;
    testfiles::writeFiles(directory.path(), {"bad\xff.txt", "good.txt", "bad\xfe.doc"});

    // The rules reach the bytes exactly: the invalid byte stays as it was.
    BatchReport report = executeBatch(planFor(directory.path(), u".txt"_s, u".md"_s));
    QCOMPARE(report.renamed, 2);
    QVERIFY(!report.refusal);
    QCOMPARE(testfiles::snapshot(directory.path()), (Contents{{"bad\xfe.doc", "bad\xfe.doc"},
                                                              {"bad\xff.md", "bad\xff.txt"},
                                                              {"good.md", "good.txt"}}));

    // A find string that matches the replacement character shown for a byte has no exact
    // meaning on disk: refused, nothing touched.
    const RenamePlan plan = planFor(directory.path(), QString(QChar::ReplacementCharacter), u"x"_s);
    // The replacement character matches in both bad names but not in good.md, so the plan has 2
    // entries and shows bad\xfe.doc as badx.doc.
    QCOMPARE(plan.entryCount(), 2);
    QCOMPARE(plan.entry(1).newName, u"badx.doc"_s);
    report = executeBatch(plan);
    QVERIFY(report.refusal);
    // The refusal comes at slot 1, before any rename, since that display name has no exact bytes
    // on disk.
    QCOMPARE(report.refusal->slot, 1);
    QCOMPARE(report.refusal->why.kind, FailureKind::NameBytesNotExact);
    // All three names are as they were after the first batch.
    QCOMPARE(testfiles::entries(directory.path()),
             (QByteArrayList{"bad\xfe.doc", "bad\xff.md", "good.md"}));
}

void BatchRenameTest::samePlanTwice() {
    QTemporaryDir directory;
    testfiles::writeFiles(directory.path(), {"a1", "a2"});
    const RenamePlan plan = planFor(directory.path(), u"a"_s, u"b"_s);
    QCOMPARE(executeBatch(plan).renamed, 2);
    // The second run finds a1 gone, so slot 1 is refused as NoLongerExists, nothing is renamed and
    // b1 and b2 stay.
    const BatchReport again = executeBatch(plan);
    QCOMPARE(again.renamed, 0);
    QVERIFY(again.refusal);
    QCOMPARE(again.refusal->slot, 1);
    QCOMPARE(again.refusal->why.kind, FailureKind::NoLongerExists);
    QCOMPARE(testfiles::entries(directory.path()), (QByteArrayList{"b1", "b2"}));
}

// Three ways for the planned path to stop naming the listed folder. Each is expected to be refused
// as FolderReplaced.
void BatchRenameTest::folderChangedBeforeBatch_data() {
    QTest::addColumn<QString>("replacement"); // what then stands at the folder's path
    QTest::addColumn<FailureKind>("why");
    // An empty replacement leaves nothing at the old path once the folder is moved.
    QTest::newRow("moved-away") << QString() << FailureKind::FolderReplaced;
    QTest::newRow("another-folder") << u"folder"_s << FailureKind::FolderReplaced;
    QTest::newRow("link-to-another") << u"link"_s << FailureKind::FolderReplaced;
}

// The plan is carried out in the folder it was listed from, or nowhere: never in whatever its
// path names by now.
void BatchRenameTest::folderChangedBeforeBatch() {
    QFETCH(QString, replacement);
    QFETCH(FailureKind, why);
    QTemporaryDir root;
    const QString work = root.path() + u"/work"_s;
    const QString other = root.path() + u"/other"_s;
    QVERIFY(QDir().mkpath(work));
    QVERIFY(QDir().mkpath(other));
    testfiles::writeFile(work, "a");
    testfiles::writeFile(other, "a", "other");
    const RenamePlan plan = planFor(work, u"a"_s, u"b"_s);
    // The listed folder, with its file a, moves to root/moved while the plan still holds the old
    // path.
    QVERIFY(QDir().rename(work, root.path() + u"/moved"_s));
    if (replacement == u"folder")
        QVERIFY(QDir().rename(other, work));
    if (replacement == u"link")
        QVERIFY(QFile::link(other, work));

    const BatchReport report = executeBatch(plan);
    QVERIFY(report.refusal);
    QCOMPARE(report.refusal->slot, 1);
    QCOMPARE(report.refusal->why.kind, why);
    QCOMPARE(report.renamed, 0);
    // The moved folder still holds a under its old name, so the batch did not follow the folder to
    // its new place either.
    QCOMPARE(testfiles::entries(root.path() + u"/moved"_s), QByteArrayList{"a"});
    // Whatever stands at the old path keeps its a with the content "other", untouched.
    if (!replacement.isEmpty())
        QCOMPARE(testfiles::snapshot(work), (Contents{{"a", "other"}}));
}

namespace {

// A stop asked for while a given rename is in flight, as a Stop button pressed at that moment.
BatchControl* stoppedControl = nullptr;
// Counts down once per rename call and reaches zero on the call during which the stop is
// requested.
int renamesBeforeStop = 0;

// The stop is requested before the real rename is made, so the rename in flight still completes.
// With 3, the counter goes 2, 1, 0 and the stop comes during the third call. The fourth rename is
// then never tried, and the refusal is at slot 4.
int renameThenStop(int oldDirFd, const char* oldName, int newDirFd, const char* newName,
                   unsigned int flags) {
    if (--renamesBeforeStop == 0)
        stoppedControl->requestStop();
    return ::renameat2(oldDirFd, oldName, newDirFd, newName, flags);
}

} // namespace

// The rename in flight when the stop comes; 4 is the last of the four files.
void BatchRenameTest::stopBetweenRenames_data() {
    QTest::addColumn<int>("stopDuring"); // the rename in flight when the stop comes; 0: before
    QTest::newRow("before-the-first") << 0;
    QTest::newRow("during-the-first") << 1;
    QTest::newRow("during-the-third") << 3;
    QTest::newRow("during-the-last") << 4;
}

// The rename in flight finishes, the next is never tried, and the report says so.
void BatchRenameTest::stopBetweenRenames() {
    QFETCH(int, stopDuring);
    QTemporaryDir directory;
    testfiles::writeFiles(directory.path(), {"a1", "a2", "a3", "a4"});
    const RenamePlan plan = planFor(directory.path(), u"a"_s, u"b"_s);
    BatchControl control;
    // Held for the rest of the test while renameat2 is replaced by the hook below.
    const SystemCallsOverride restoreCalls;
    systemCalls().renameat2 = renameThenStop;
    stoppedControl = &control;
    renamesBeforeStop = stopDuring;
    // At 0 the countdown would never reach zero, so the stop is requested directly, before any
    // rename.
    if (stopDuring == 0)
        control.requestStop();
    const BatchReport report = executeBatch(plan, &control);

    QCOMPARE(report.renamed, stopDuring);
    // The control's own count of finished renames agrees with the report.
    QCOMPARE(control.done(), stopDuring);
    // A stop during the last rename leaves nothing to refuse, so there is no refusal.
    if (stopDuring == 4) {
        QVERIFY(!report.refusal);
    } else {
        QVERIFY(report.refusal);
        QCOMPARE(report.refusal->slot, stopDuring + 1);
        QCOMPARE(report.refusal->why.kind, FailureKind::StoppedByUser);
    }
    Contents after;
    // Files up to stopDuring carry b names holding their a content, and the rest are unchanged.
    // For example, 1 gives b1, a2, a3, a4.
    for (int line = 1; line <= 4; ++line) {
        const QByteArray old = "a" + QByteArray::number(line);
        after[line <= stopDuring ? "b" + QByteArray::number(line) : old] = old;
    }
    QCOMPARE(testfiles::snapshot(directory.path()), after);
}

QTEST_APPLESS_MAIN(BatchRenameTest)
#include "tst_BatchRename.moc"
