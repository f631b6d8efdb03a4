#include "engine/BatchPrediction.h"
#include "engine/BatchRename.h"
#include "engine/RenamePlan.h"
#include "engine/RenameSession.h"
#include "messages/FailureText.h"
#include "platform/FileList.h"
#include "tests/TestFiles.h"
#include "tests/TestRandom.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <map>
#include <unistd.h>

using namespace Qt::StringLiterals;
using Contents = std::map<QByteArray, QByteArray>;
// The kind in a row where nothing stops; never compared.
constexpr FailureKind NoStop = FailureKind::OtherSystemError;

// The prediction against the batch itself: on many small random directories, carried out on
// real files, the batch stops exactly where the prediction said, for the reason it said, also
// when the plan is carried out a second time.
class BatchPredictionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void agreesWithTheBatch();
    void caseIgnoringFileSystem_data();
    void caseIgnoringFileSystem();
    void keptAcrossChangesElsewhere_data();
    void keptAcrossChangesElsewhere();
    void equivalentFormsOnDisk_data();
    void equivalentFormsOnDisk();
};

namespace {

using testrandom::randomText;

// The kind of refusal the batch gives where the prediction foresaw this one: a name that an
// earlier line takes is, to the batch, a name that already exists.
FailureKind batchKindFor(const BatchPrediction& prediction) {
    return prediction.why.kind == FailureKind::TakenByEarlierLine ? FailureKind::AlreadyExists
                                                                  : prediction.why.kind;
}

} // namespace

void BatchPredictionTest::agreesWithTheBatch() {
    QRandomGenerator random = testrandom::seeded();
    constexpr int Rounds = 2000;
    int stopped = 0;
    std::map<FailureKind, int> kinds;
    for (int round = 0; round < Rounds; ++round) {
        QTemporaryDir directory;
        testrandom::randomFolder(random, directory.path(), u"abA", 12);
        const QByteArrayList made = testfiles::entries(directory.path());
        const QString find = randomText(random, u"abA", 0, 2);
        const QString replace =
            randomText(random, u"abA.", 0, 2) + (random.bounded(20) == 0 ? u"/"_s : QString());
        const MatchMode mode =
            random.bounded(2) ? MatchMode::AllOccurrences : MatchMode::FirstOccurrence;

        FileList list;
        QVERIFY(list.setPath(directory.path()).ok());
        RenamePlan plan;
        plan.build(list, {find, replace, mode});
        const QString situation = u"round %1: files %2, find \"%3\", replace \"%4\", %5"_s.arg(
            QString::number(round), QString::fromUtf8(made.join(' ')), find, replace,
            mode == MatchMode::AllOccurrences ? u"all"_s : u"first"_s);
        // The plan's batch, then the same plan again in the folder as the first left it, with a
        // file of its removed now and then as another program would: a plan kept on show after
        // its batch.
        for (const char* batch : {"first", "second"}) {
            const BatchPrediction prediction =
                predictBatch(plan, list.directoryNames(), &list.entries());
            const BatchReport report = executeBatch(plan);
            const QString seen = situation + u", "_s + QLatin1StringView(batch) + u" batch"_s;
            QVERIFY2(report.refusal.has_value() == prediction.stops(), qPrintable(seen));
            if (report.refusal) {
                QVERIFY2(report.refusal->slot == prediction.slot, qPrintable(seen));
                QVERIFY2(report.refusal->why.kind == batchKindFor(prediction),
                         qPrintable(seen + u": "_s + failureText(report.refusal->why)));
                ++stopped;
                ++kinds[prediction.why.kind];
            }
            const QByteArrayList now = testfiles::entries(directory.path());
            if (!now.isEmpty() && random.bounded(4) == 0) {
                const QByteArray& gone = now[random.bounded(static_cast<int>(now.size()))];
                QVERIFY(QDir(directory.path()).remove(QString::fromUtf8(gone)) ||
                        QDir(directory.path()).rmdir(QString::fromUtf8(gone)));
            }
            QVERIFY(list.refresh().ok());
        }
    }
    qInfo("%d of %d batches stopped: %d not allowed, %d already existing, %d named twice, %d "
          "gone",
          stopped, Rounds * 2, kinds[FailureKind::NameHasSeparator],
          kinds[FailureKind::AlreadyExists], kinds[FailureKind::TakenByEarlierLine],
          kinds[FailureKind::NoLongerExists]);
    QVERIFY(kinds[FailureKind::TakenByEarlierLine] > 0);
    QVERIFY(kinds[FailureKind::AlreadyExists] > 0);
    QVERIFY(kinds[FailureKind::NoLongerExists] > 0);
}

// Where the file system ignores case, names are compared as it compares them.
void BatchPredictionTest::caseIgnoringFileSystem_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("others"); // entries the view does not show
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("replace");
    QTest::addColumn<int>("stopSlot"); // 0: runs through
    QTest::addColumn<FailureKind>("why");

    QTest::newRow("case-only-change") << QStringList{u"photo.JPG"_s} << QStringList{} << u"JPG"_s
                                      << u"jpg"_s << 0 << FailureKind::OtherSystemError;
    QTest::newRow("other-case-exists") << QStringList{u"a.txt"_s, u"B.TXT"_s} << QStringList{}
                                       << u"a"_s << u"b"_s << 1 << FailureKind::AlreadyExists;
    QTest::newRow("folder-other-case") << QStringList{u"x1"_s} << QStringList{u"X2"_s} << u"1"_s
                                       << u"2"_s << 1 << FailureKind::AlreadyExists;
    QTest::newRow("two-in-other-cases") << QStringList{u"a1"_s, u"A2"_s} << QStringList{} << u"1"_s
                                        << u"x"_s << 0 << FailureKind::OtherSystemError;
    QTest::newRow("same-name-two-cases") << QStringList{u"1a"_s, u"1A"_s} << QStringList{} << u"1"_s
                                         << QString() << 2 << FailureKind::TakenByEarlierLine;
}

void BatchPredictionTest::caseIgnoringFileSystem() {
    QFETCH(QStringList, files);
    QFETCH(QStringList, others);
    QFETCH(QString, find);
    QFETCH(QString, replace);
    QFETCH(int, stopSlot);
    QFETCH(FailureKind, why);

    std::vector<ListedName> listed;
    DirectoryNames names(NameComparison::IgnoresCase);
    for (const QString& file : files) {
        listed.push_back(ListedName{file, {}});
        names.insert(file.toUtf8());
    }
    for (const QString& other : others)
        names.insert(other.toUtf8());
    RenamePlan plan;
    plan.build(u"/folder"_s, listed, {find, replace, MatchMode::AllOccurrences});
    const BatchPrediction prediction = predictBatch(plan, names);
    QCOMPARE(prediction.slot, stopSlot);
    if (prediction.stops())
        QCOMPARE(prediction.why.kind, why);
    // The same plan where case matters stops nowhere, but for the names it really shares.
    DirectoryNames exact(NameComparison::Exact);
    for (const QString& file : files + others)
        exact.insert(file.toUtf8());
    QCOMPARE(predictBatch(plan, exact).stops(), false);
}

using FolderChange = std::function<void(const QByteArray& folder)>;

void BatchPredictionTest::keptAcrossChangesElsewhere_data() {
    QTest::addColumn<QByteArrayList>("files");
    QTest::addColumn<FolderChange>("change");
    QTest::addColumn<int>("stopSlot"); // 0: runs through
    const QByteArrayList plan{"a1", "a2", "a3"};
    const auto create = [](QByteArray name) {
        return FolderChange([name](const QByteArray& folder) {
            testfiles::writeFile(QString::fromUtf8(folder), name);
        });
    };
    const auto remove = [](QByteArray name) {
        return FolderChange(
            [name](const QByteArray& folder) { QVERIFY(::unlink(folder + '/' + name) == 0); });
    };
    QTest::newRow("a name of no line added") << plan << create("zz") << 0;
    QTest::newRow("a new name taken") << plan << create("b2") << 2;
    QTest::newRow("an old name gone") << plan << remove("a1") << 1;
    QTest::newRow("the name in the way gone") << (plan + QByteArrayList{"b3"}) << remove("b3") << 0;
    QTest::newRow("a name after the stop taken")
        << (plan + QByteArrayList{"b1"}) << create("b3") << 1;
    QTest::newRow("a hidden name of no line") << (plan + QByteArrayList{"b2"}) << create(".b") << 2;
}

// Another program changes the folder: the stop foreseen for the plan then is the one a fresh look
// at the folder foresees.
void BatchPredictionTest::keptAcrossChangesElsewhere() {
    QFETCH(QByteArrayList, files);
    QFETCH(FolderChange, change);
    QFETCH(int, stopSlot);
    const RenameRule rule{u"a"_s, u"b"_s, MatchMode::AllOccurrences};
    QTemporaryDir directory;
    testfiles::writeFiles(directory.path(), files);
    RenameSession session;
    QVERIFY(session.listAndPlan(directory.path(), rule).ok());
    change(directory.path().toUtf8());
    QVERIFY(session.refreshFolder().ok());
    // The plan stays as it was made; where its batch stops is foreseen in the folder as it is.
    FileList now;
    QVERIFY(now.setPath(directory.path()).ok());
    const BatchPrediction fresh = predictBatch(session.plan(), now.directoryNames());
    QCOMPARE(fresh.slot, stopSlot);
    QCOMPARE(session.prediction().slot, fresh.slot);
    QCOMPARE(session.prediction().why.kind, fresh.why.kind);
}

// Names in two Unicode forms on real files. The find string finds the other form, but the file
// system tells names apart by their bytes: a composed and a decomposed name are two files, and
// a new name only equivalent to a name taken stops nothing. The batch stops where the
// prediction says.
void BatchPredictionTest::equivalentFormsOnDisk_data() {
    QTest::addColumn<QByteArrayList>("files");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("replace");
    QTest::addColumn<MatchMode>("mode");
    QTest::addColumn<int>("stopSlot"); // 0: runs through
    QTest::addColumn<FailureKind>("why");
    // After the batch: each entry's name and the name of the file whose content it holds.
    QTest::addColumn<Contents>("after");

    const QByteArray decomposed = u"Cafe\u0301.txt"_s.toUtf8();
    const QByteArray composed = u"Caf\u00E9.txt"_s.toUtf8();
    QTest::newRow("decomposed-name-composed-find")
        << QByteArrayList{decomposed} << u"\u00E9"_s << u"e"_s << MatchMode::AllOccurrences << 0
        << NoStop << Contents{{"Cafe.txt", decomposed}};
    const QByteArray twoWords = u"Cafe\u0301 the\u0301.txt"_s.toUtf8();
    QTest::newRow("rest-keeps-its-bytes")
        << QByteArrayList{twoWords} << u"Caf\u00E9"_s << u"Bar"_s << MatchMode::FirstOccurrence << 0
        << NoStop << Contents{{u"Bar the\u0301.txt"_s.toUtf8(), twoWords}};
    const QByteArray composedOther = u"Caf\u00E9.md"_s.toUtf8();
    QTest::newRow("equivalent-name-is-another-file")
        << QByteArrayList{decomposed, composedOther} << u".md"_s << u".txt"_s
        << MatchMode::AllOccurrences << 0 << NoStop
        << Contents{{decomposed, decomposed}, {composed, composedOther}};
    QTest::newRow("same-bytes-taken")
        << QByteArrayList{decomposed, "Cafe.txt"} << u"\u00E9"_s << u"e"_s
        << MatchMode::AllOccurrences << 1 << FailureKind::AlreadyExists
        << Contents{{decomposed, decomposed}, {"Cafe.txt", "Cafe.txt"}};
    const QByteArray summerDecomposed = u"e\u0301te\u0301.txt"_s.toUtf8();
    const QByteArray summerComposed = u"\u00E9t\u00E9.txt"_s.toUtf8();
    QTest::newRow("both-forms-to-one-name")
        << QByteArrayList{summerDecomposed, summerComposed} << u"\u00E9t\u00E9"_s << u"summer"_s
        << MatchMode::AllOccurrences << 2 << FailureKind::TakenByEarlierLine
        << Contents{{"summer.txt", summerDecomposed}, {summerComposed, summerComposed}};
    // A name that is not UTF-8 is renamed by its bytes, which match exactly only.
    const QByteArray notUtf8 = decomposed.chopped(4) + "\xff.txt";
    QTest::newRow("not-utf8-equivalent-only")
        << QByteArrayList{notUtf8} << u"\u00E9"_s << u"e"_s << MatchMode::AllOccurrences << 1
        << FailureKind::NameBytesNotExact << Contents{{notUtf8, notUtf8}};
    // Equal find and replace strings give the decomposed name the composed form typed.
    QTest::newRow("recomposed") << QByteArrayList{decomposed} << u"\u00E9"_s << u"\u00E9"_s
                                << MatchMode::FirstOccurrence << 0 << NoStop
                                << Contents{{composed, decomposed}};
    QTest::newRow("recomposed-name-taken")
        << QByteArrayList{decomposed, composed} << u"\u00E9"_s << u"\u00E9"_s
        << MatchMode::AllOccurrences << 1 << FailureKind::AlreadyExists
        << Contents{{decomposed, decomposed}, {composed, composed}};
}

void BatchPredictionTest::equivalentFormsOnDisk() {
    QFETCH(QByteArrayList, files);
    QFETCH(QString, find);
    QFETCH(QString, replace);
    QFETCH(MatchMode, mode);
    QFETCH(int, stopSlot);
    QFETCH(FailureKind, why);
    QFETCH(Contents, after);

    QTemporaryDir directory;
    testfiles::writeFiles(directory.path(), files);
    FileList list;
    QVERIFY(list.setPath(directory.path()).ok());
    RenamePlan plan;
    plan.build(list, {find, replace, mode});
    const BatchPrediction prediction = predictBatch(plan, list.directoryNames(), &list.entries());
    const BatchReport report = executeBatch(plan);

    QCOMPARE(prediction.slot, stopSlot);
    QCOMPARE(report.refusal.has_value(), prediction.stops());
    if (report.refusal) {
        QCOMPARE(prediction.why.kind, why);
        QCOMPARE(report.refusal->slot, prediction.slot);
        QCOMPARE(report.refusal->why.kind, batchKindFor(prediction));
    }
    QCOMPARE(testfiles::snapshot(directory.path()), after);
}

QTEST_GUILESS_MAIN(BatchPredictionTest)
#include "tst_BatchPrediction.moc"
