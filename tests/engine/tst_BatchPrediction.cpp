#include "BatchPrediction.h"
#include "BatchRename.h"
#include "FileList.h"
#include "RenamePlan.h"
#include "TestFiles.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <map>

using namespace Qt::StringLiterals;

// The prediction against the batch itself: on many small random directories, carried out on
// real files, the batch stops exactly where the prediction said, for the reason it said.
class BatchPredictionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void agreesWithTheBatch();
    void caseIgnoringFileSystem_data();
    void caseIgnoringFileSystem();
};

namespace {

QString randomText(QRandomGenerator& random, QStringView alphabet, int minLength, int maxLength) {
    QString text;
    const int length = static_cast<int>(random.bounded(minLength, maxLength + 1));
    for (int i = 0; i < length; ++i)
        text += alphabet[static_cast<qsizetype>(random.bounded(static_cast<int>(alphabet.size())))];
    return text;
}

// The kind of refusal the batch gives where the prediction foresaw this one: a name that an
// earlier line takes is, to the batch, a name that already exists.
FailureKind batchKindFor(const BatchPrediction& prediction) {
    return prediction.why.kind == FailureKind::TakenByEarlierLine ? FailureKind::AlreadyExists
                                                                  : prediction.why.kind;
}

} // namespace

void BatchPredictionTest::agreesWithTheBatch() {
    const quint32 seed = qEnvironmentVariableIsSet("TOLVANE_SEED")
                             ? static_cast<quint32>(qEnvironmentVariableIntValue("TOLVANE_SEED"))
                             : QRandomGenerator::global()->generate();
    qInfo("seed %u (set TOLVANE_SEED to repeat)", seed);
    QRandomGenerator random(seed);
    constexpr int Rounds = 2000;
    int stopped = 0;
    std::map<FailureKind, int> kinds;
    for (int round = 0; round < Rounds; ++round) {
        QTemporaryDir directory;
        QStringList made;
        const int files = static_cast<int>(random.bounded(1, 13));
        for (int i = 0; i < files; ++i) {
            const QString name = randomText(random, u"abA", 1, 3);
            if (!made.contains(name)) {
                testfiles::writeFile(directory.path(), name.toUtf8());
                made << name;
            }
        }
        // Entries the file view does not show still take names.
        if (random.bounded(3) == 0)
            QDir(directory.path()).mkdir(randomText(random, u"abA", 1, 2));
        if (random.bounded(3) == 0)
            testfiles::writeFile(directory.path(), "." + randomText(random, u"ab", 1, 1).toUtf8());
        const QString find = randomText(random, u"abA", 0, 2);
        const QString replace =
            randomText(random, u"abA.", 0, 2) + (random.bounded(20) == 0 ? u"/"_s : QString());
        const MatchMode mode =
            random.bounded(2) ? MatchMode::AllOccurrences : MatchMode::FirstOccurrence;

        FileList list;
        QVERIFY(list.setPath(directory.path()).ok());
        RenamePlan plan;
        plan.RebuildPlan(list, find, replace, mode);
        const BatchPrediction prediction = predictBatch(plan, list.directoryNames());
        const BatchReport report = executeBatch(plan);

        const QString situation = u"round %1: files %2, find \"%3\", replace \"%4\", %5"_s.arg(
            QString::number(round), made.join(u' '), find, replace,
            mode == MatchMode::AllOccurrences ? u"all"_s : u"first"_s);
        QVERIFY2(report.refusal.has_value() == prediction.stops(), qPrintable(situation));
        if (!report.refusal)
            continue;
        QVERIFY2(report.refusal->slot == prediction.slot, qPrintable(situation));
        QVERIFY2(report.refusal->why.kind == batchKindFor(prediction),
                 qPrintable(situation + u": "_s + failureText(report.refusal->why)));
        ++stopped;
        ++kinds[prediction.why.kind];
    }
    qInfo("%d of %d batches stopped: %d not allowed, %d already existing, %d named twice", stopped,
          Rounds, kinds[FailureKind::NameHasSeparator], kinds[FailureKind::AlreadyExists],
          kinds[FailureKind::TakenByEarlierLine]);
    QVERIFY(kinds[FailureKind::TakenByEarlierLine] > 0);
    QVERIFY(kinds[FailureKind::AlreadyExists] > 0);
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
    plan.RebuildPlan(u"/folder"_s, listed, find, replace, MatchMode::AllOccurrences);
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

QTEST_GUILESS_MAIN(BatchPredictionTest)
#include "tst_BatchPrediction.moc"
