/*
 * Checks the rename plans built from real temporary directories: which files get entries, in what
 * order, with what old and new names and full paths, and how the plan caps its entries. Each test
 * writes files into a QTemporaryDir, lists them through FileList, either directly or via
 * testplans::planFor, and builds a RenamePlan from a rule. Slots are numbered from 1, and
 * ChangeCount() is always one more than the planned entries, so an empty plan reports 1. Entries
 * beyond 5000 are not planned but counted in furtherChanges().
 */
#include "engine/RenamePlan.h"
#include "tests/TestFiles.h"
#include "tests/TestPlans.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Plans built from real directories listed the way the window lists them.
class RenamePlanTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void plans_data();
    void plans();
    void fullPathsAndOrder();
    void capAtMaxEntries_data();
    void capAtMaxEntries();
    void fortyThousandFiles();
    void keptNamesOutsideTheCount();
    void clearPlan();
};

using testplans::planFor;
constexpr MatchMode All = MatchMode::AllOccurrences;
constexpr MatchMode First = MatchMode::FirstOccurrence;

// Each row lists files to write, the rule, and the exact old and new names the plan must hold, in
// plan order; files the rule leaves as they were are absent from both lists.
void RenamePlanTest::plans_data() {
    QTest::addColumn<QByteArrayList>("files");
    QTest::addColumn<QString>("find");
    QTest::addColumn<MatchMode>("mode");
    QTest::addColumn<QString>("replace");
    QTest::addColumn<QStringList>("oldNames");
    QTest::addColumn<QStringList>("newNames");

    QTest::newRow("empty-directory")
        << QByteArrayList{} << u"a"_s << All << u"b"_s << QStringList{} << QStringList{};
    // An empty find with an empty replacement changes no name, so nothing is planned.
    QTest::newRow("empty-texts") << QByteArrayList{"a.txt", "b.txt"} << QString() << All
                                 << QString() << QStringList{} << QStringList{};
    // Files are written b then a but planned a then b: the plan follows the sorted listing, not
    // the write order.
    QTest::newRow("prefix-every-file")
        << QByteArrayList{"b.txt", "a.txt"} << QString() << All << u"x"_s
        << QStringList{u"a.txt"_s, u"b.txt"_s} << QStringList{u"xa.txt"_s, u"xb.txt"_s};
    QTest::newRow("unchanged-left-out")
        << QByteArrayList{"a.txt", "b.doc", "c.txt"} << u".txt"_s << All << u".md"_s
        << QStringList{u"a.txt"_s, u"c.txt"_s} << QStringList{u"a.md"_s, u"c.md"_s};
    QTest::newRow("case-only-change") << QByteArrayList{"IMG_1.JPG"} << u"JPG"_s << All << u"jpg"_s
                                      << QStringList{u"IMG_1.JPG"_s} << QStringList{u"IMG_1.jpg"_s};
    // Both files map to ".txt"; the plan still keeps both entries, so it does not resolve clashes
    // between new names.
    QTest::newRow("same-new-name-twice")
        << QByteArrayList{"a.txt", "aa.txt"} << u"a"_s << All << QString()
        << QStringList{u"a.txt"_s, u"aa.txt"_s} << QStringList{u".txt"_s, u".txt"_s};
    // 2.txt already exists and is not renamed, yet 1.txt is still planned onto it.
    QTest::newRow("target-exists-planned")
        << QByteArrayList{"1.txt", "2.txt"} << u"1"_s << All << u"2"_s << QStringList{u"1.txt"_s}
        << QStringList{u"2.txt"_s};
    QTest::newRow("empty-new-name")
        << QByteArrayList{"note.txt"} << u"note.txt"_s << All << QString()
        << QStringList{u"note.txt"_s} << QStringList{QString()};
    QTest::newRow("first-occurrence-mode")
        << QByteArrayList{"a-b-c"} << u"-"_s << First << QString() << QStringList{u"a-b-c"_s}
        << QStringList{u"ab-c"_s};
}

void RenamePlanTest::plans() {
    QFETCH(QByteArrayList, files);
    QFETCH(QString, find);
    QFETCH(MatchMode, mode);
    QFETCH(QString, replace);
    QFETCH(QStringList, oldNames);
    QFETCH(QStringList, newNames);

    QTemporaryDir directory;
    testfiles::writeFiles(directory.path(), files);
    const RenamePlan plan = planFor(directory.path(), find, replace, mode);
    // The plus one reflects ChangeCount() counting one slot beyond the entries; "empty-directory"
    // therefore expects 1.
    QCOMPARE(plan.ChangeCount(), oldNames.size() + 1);
    QStringList plannedOld;
    QStringList plannedNew;
    for (const PlanEntry& entry : plan.entries()) {
        plannedOld << entry.oldName;
        plannedNew << entry.newName;
    }
    QCOMPARE(plannedOld, oldNames);
    QCOMPARE(plannedNew, newNames);
    QCOMPARE(plan.furtherChanges(), 0);
}

// The sorted order puts File1, file2, file10 before note: case does not decide it and digit runs
// compare by value, so file2 precedes file10.
void RenamePlanTest::fullPathsAndOrder() {
    QTemporaryDir directory;
    testfiles::writeFiles(directory.path(),
                          {"file10.txt", "file2.txt", "File1.txt", "notes.doc", "note.txt"});
    RenamePlan plan = planFor(directory.path(), u"note.txt"_s, {}, MatchMode::AllOccurrences);
    // Only note.txt contains the whole find string; notes.doc does not, so there is one entry and
    // ChangeCount() is 2.
    QCOMPARE(plan.ChangeCount(), 2);
    // An empty new name still forms a full path: the directory and the separator.
    QCOMPARE(plan.OldPaths(1), directory.path() + u"/note.txt"_s);
    QCOMPARE(plan.NewPaths(1), directory.path() + u"/"_s);

    plan = planFor(directory.path(), u".txt"_s, u".md"_s, MatchMode::AllOccurrences);
    QCOMPARE(plan.ChangeCount(), 5);
    const QStringList expectedOrder{u"File1.txt"_s, u"file2.txt"_s, u"file10.txt"_s, u"note.txt"_s};
    for (qsizetype slot = 1; slot < plan.ChangeCount(); ++slot) {
        const QString& name = expectedOrder[slot - 1];
        QCOMPARE(plan.OldPaths(slot), directory.path() + u'/' + name);
        QCOMPARE(plan.NewPaths(slot),
                 directory.path() + u'/' + QString(name).replace(u".txt"_s, u".md"_s));
    }

    // The separator is appended even where the directory path ends with one.
    RenamePlan rooted;
    // build() also takes a directory path and listed names directly, bypassing FileList.
    rooted.build(u"/"_s, {ListedName{u"a"_s, {}}}, {u"a"_s, u"b"_s, MatchMode::AllOccurrences});
    QCOMPARE(rooted.OldPaths(1), u"//a"_s);
    QCOMPARE(rooted.NewPaths(1), u"//b"_s);
}

// 5000 is the entry cap: at the cap nothing is further, and 5003 changing files leave 3 in
// furtherChanges().
void RenamePlanTest::capAtMaxEntries_data() {
    QTest::addColumn<int>("changing");
    QTest::addColumn<int>("expectedEntries");
    QTest::addColumn<int>("expectedFurther");
    QTest::newRow("exactly-5000") << 5000 << 5000 << 0;
    QTest::newRow("5003") << 5003 << 5000 << 3;
}

void RenamePlanTest::capAtMaxEntries() {
    QFETCH(int, changing);
    QFETCH(int, expectedEntries);
    QFETCH(int, expectedFurther);

    QTemporaryDir directory;
    for (int i = 0; i < changing; ++i)
        testfiles::writeFile(directory.path(), "c" + QByteArray::number(i) + ".txt");
    // keep1 and keep2 hold no ".txt", so they take no slot and are not counted as further.
    testfiles::writeFiles(directory.path(), {"keep1", "keep2"});
    // A plan of a list left in the folder's order orders the files it takes; one of a list
    // sorted as listed takes them in that order: the same entries either way.
    for (const FileList::Order order : {FileList::Order::AsRead, FileList::Order::Sorted}) {
        FileList files(order);
        QVERIFY(files.setPath(directory.path()).ok());
        QCOMPARE(files.orderIfSorted() != nullptr, order == FileList::Order::Sorted);
        RenamePlan plan;
        plan.build(files, {u".txt"_s, u".md"_s, MatchMode::AllOccurrences});
        QCOMPARE(plan.entryCount(), expectedEntries);
        QCOMPARE(plan.ChangeCount(), expectedEntries + 1);
        QCOMPARE(plan.furtherChanges(), expectedFurther);
        // The planned entries are the first ones in list order.
        for (int slot = 1; slot <= expectedEntries; ++slot)
            QCOMPARE(plan.entry(slot).oldName, u"c%1.txt"_s.arg(slot - 1));
    }
}

// Zero-padded names make the listing order and the numeric order agree, so slot n holds f of n-1
// with five digits.
void RenamePlanTest::fortyThousandFiles() {
    QTemporaryDir directory;
    for (int i = 0; i < 40000; ++i)
        testfiles::writeFile(directory.path(), "f" + QByteArray::number(i).rightJustified(5, '0'),
                             QByteArray(""));
    FileList files;
    QVERIFY(files.setPath(directory.path()).ok());
    QCOMPARE(files.count(), 40000);

    // Of a list left in the folder's order, the plan picks the first 5000 by itself.
    FileList asRead(FileList::Order::AsRead);
    QVERIFY(asRead.setPath(directory.path()).ok());
    RenamePlan first;
    // An empty find with a nonempty replacement prefixes every name, so all 40000 change: 5000
    // planned, 35000 further.
    first.build(asRead, {{}, u"x"_s, MatchMode::AllOccurrences});
    QCOMPARE(first.entryCount(), 5000);
    QCOMPARE(first.furtherChanges(), 35000);
    for (int slot = 1; slot <= 5000; ++slot)
        QCOMPARE(first.entry(slot).oldName,
                 u"f"_s + QString::number(slot - 1).rightJustified(5, u'0'));

    QCOMPARE(files.item(39999).name, u"f39999"_s);

    // Names that sort past position 32767 are planned like any other.
    RenamePlan plan;
    // "f3999" occurs only in f39990 to f39999, ten names, the last at list position 39999; its
    // occurrence is replaced, leaving "g9".
    plan.build(files, {u"f3999"_s, u"g"_s, MatchMode::AllOccurrences});
    QCOMPARE(plan.entryCount(), 10);
    QCOMPARE(plan.entry(10).oldName, u"f39999"_s);
    QCOMPARE(plan.entry(10).newName, u"g9"_s);

    // Rebuilding the same plan replaces its earlier entries rather than adding to them.
    plan.build(files, {{}, u"x"_s, MatchMode::AllOccurrences});
    QCOMPARE(plan.entryCount(), 5000);
    QCOMPARE(plan.furtherChanges(), 35000);
}

// Names a pattern finds something in but leaves as they were are neither lines of the plan nor
// further changes: 3000 kept, then 5002 that change, then 10 kept.
void RenamePlanTest::keptNamesOutsideTheCount() {
    QTemporaryDir directory;
    for (int i = 0; i < 3000; ++i)
        testfiles::writeFile(directory.path(),
                             "k" + QByteArray::number(i).rightJustified(4, '0') + ".jpg");
    for (int i = 0; i < 5002; ++i)
        testfiles::writeFile(directory.path(),
                             "m" + QByteArray::number(i).rightJustified(4, '0') + ".JPG");
    for (int i = 0; i < 10; ++i)
        testfiles::writeFile(directory.path(), "z" + QByteArray::number(i) + ".jpg");
    // fromCommandLine returns a variant that holds a RenameRule when the texts and options make
    // one.
    auto made = RenameRule::fromCommandLine(u".jpg"_s, u".jpg"_s, MatchMode::AllOccurrences,
                                            RuleOptions{.pattern = false, .ignoreCase = true});
    QVERIFY(std::holds_alternative<RenameRule>(made));
    const RenameRule rule = std::get<RenameRule>(made);
    // A plan of a list left in the folder's order, then one of a list sorted as listed.
    for (const FileList::Order order : {FileList::Order::AsRead, FileList::Order::Sorted}) {
        FileList files(order);
        QVERIFY(files.setPath(directory.path()).ok());
        QCOMPARE(files.count(), 8012);
        RenamePlan plan;
        plan.build(files, rule);
        QCOMPARE(plan.entryCount(), 5000);
        QCOMPARE(plan.furtherChanges(), 2);
        QCOMPARE(plan.entry(1).oldName, u"m0000.JPG"_s);
        QCOMPARE(plan.entry(1).newName, u"m0000.jpg"_s);
        QCOMPARE(plan.entry(5000).oldName, u"m4999.JPG"_s);
        QCOMPARE(plan.entry(5000).newName, u"m4999.jpg"_s);
    }
}

void RenamePlanTest::clearPlan() {
    QTemporaryDir directory;
    testfiles::writeFiles(directory.path(), {"a.txt", "b.txt"});
    // Two prefixed files give two entries and a ChangeCount() of 3; clear() brings it back to the
    // empty plan's 1.
    RenamePlan plan = planFor(directory.path(), {}, u"x"_s, MatchMode::AllOccurrences);
    QCOMPARE(plan.ChangeCount(), 3);
    plan.clear();
    QCOMPARE(plan.ChangeCount(), 1);
    QVERIFY(plan.entries().empty());
}

QTEST_APPLESS_MAIN(RenamePlanTest)
#include "tst_RenamePlan.moc"
