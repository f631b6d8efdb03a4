#include "tests/TestFiles.h"
#include "tests/cli/ProgramRun.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The command line's batches in the order that lets them through: a shift renames the last file
// first, a swap or a rotation steps one file aside under a name of the program's own, --skip
// leaves what cannot be renamed and names it. Each is
// carried out by the real program in a real folder and given back by one --undo, every file
// with its content.
class BatchOrdersTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void ordered_data();
    void ordered();

private:
    programrun::Finished run(const QStringList& arguments) const;

    std::optional<QTemporaryDir> m_root;
    QString m_folder;
};

namespace {

const QString Program = QStringLiteral(TOLVANE_PROGRAM);

// The names the temporary step of a cycle takes.
const QRegularExpression CycleStep(u"tolvane-[0-9a-f]{16}-\\d+-cycle\\.tmp"_s);

QStringList regexRule(const QString& find, const QString& replace) {
    return {u"--regex"_s, u"--find"_s, find, u"--replace"_s, replace};
}

} // namespace

void BatchOrdersTest::init() {
    m_root.emplace();
    QVERIFY(m_root->isValid());
    m_folder = m_root->path() + u"/album"_s;
    QVERIFY(QDir().mkpath(m_folder));
}

void BatchOrdersTest::cleanup() {
    m_root.reset();
}

programrun::Finished BatchOrdersTest::run(const QStringList& arguments) const {
    QProcessEnvironment environment;
    environment.insert(u"XDG_STATE_HOME"_s, m_root->path() + u"/state"_s);
    return programrun::run(Program, programrun::utf8(arguments), m_folder.toUtf8(), environment);
}

void BatchOrdersTest::ordered_data() {
    QTest::addColumn<QByteArrayList>("files");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("plan"); // the dry run's lines, a pattern: CYCLE for a cycle's step
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArrayList>("after");
    QTest::addColumn<QString>("errors"); // a pattern

    QTest::newRow("shift-by-one") << QByteArrayList{"IMG_1", "IMG_2", "IMG_3"}
                                  << regexRule(u"\\d+"_s, u"{n}"_s) + QStringList{u"--start=2"_s}
                                  << u"IMG_3 -> IMG_4\nIMG_2 -> IMG_3\nIMG_1 -> IMG_2\n"_s << 0
                                  << QByteArrayList{"IMG_2", "IMG_3", "IMG_4"} << QString();
    QTest::newRow("name-in-a-longer-name")
        << QByteArrayList{"a", "aa"} << QStringList{u"--find"_s, u"a"_s, u"--replace"_s, u"aa"_s}
        << u"aa -> aaaa\na -> aa\n"_s << 0 << QByteArrayList{"aa", "aaaa"} << QString();
    QTest::newRow("swap") << QByteArrayList{"a-b", "b-a"}
                          << regexRule(u"^(\\w)-(\\w)$"_s, u"$2-$1"_s)
                          << u"a-b -> CYCLE\nb-a -> a-b\nCYCLE -> b-a\n"_s << 0
                          << QByteArrayList{"a-b", "b-a"} << QString();
    QTest::newRow("rotation")
        << QByteArrayList{"a-b-c", "b-c-a", "c-a-b"}
        << regexRule(u"^(\\w)-(\\w)-(\\w)$"_s, u"$2-$3-$1"_s)
        << u"a-b-c -> CYCLE\nc-a-b -> a-b-c\nb-c-a -> c-a-b\nCYCLE -> b-c-a\n"_s << 0
        << QByteArrayList{"a-b-c", "b-c-a", "c-a-b"} << QString();
    // The file whose new name is taken stays, and so does the one that waited for its name.
    QTest::newRow("skip") << QByteArrayList{"a1", "a2", "a3", "b2", "x1"}
                          << QStringList{u"--find"_s, u"a"_s, u"--replace"_s, u"b"_s, u"--skip"_s}
                          << u"a1 -> b1\na3 -> b3\n"_s << 1
                          << QByteArrayList{"a2", "b1", "b2", "b3", "x1"}
                          << u"would be left a2 -> b2: a file with that name already exists"_s;
    // A folder takes the name the shift's last file wanted: every file waited for it.
    QTest::newRow("skip-a-chain")
        << QByteArrayList{"IMG_1", "IMG_2", "IMG_3", "IMG_4/"}
        << regexRule(u"\\d+"_s, u"{n}"_s) + QStringList{u"--start=2"_s, u"--skip"_s} << QString()
        << 1 << QByteArrayList{"IMG_1", "IMG_2", "IMG_3", "IMG_4"}
        << u"would be left IMG_3 -> IMG_4: a folder .*\n.*would be left IMG_2 -> IMG_3: a file "
           u"with that name already exists\n.*would be left IMG_1 -> IMG_2"_s;
}

void BatchOrdersTest::ordered() {
    QFETCH(QByteArrayList, files);
    QFETCH(QStringList, arguments);
    QFETCH(QString, plan);
    QFETCH(int, status);
    QFETCH(QByteArrayList, after);
    QFETCH(QString, errors);
    for (const QByteArray& name : files) {
        if (name.endsWith('/'))
            QVERIFY(QDir(m_folder).mkdir(QString::fromUtf8(name.chopped(1))));
        else
            testfiles::writeFile(m_folder, name);
    }
    const std::map<QByteArray, QByteArray> before = testfiles::snapshot(m_folder);

    const programrun::Finished dryRun = run(arguments + QStringList{u"--dry-run"_s});
    QCOMPARE(dryRun.status, status);
    const QString pattern =
        u"^"_s + QRegularExpression::escape(plan).replace(u"CYCLE"_s, CycleStep.pattern()) + u"$"_s;
    QVERIFY2(QRegularExpression(pattern).match(QString::fromUtf8(dryRun.output)).hasMatch(),
             dryRun.output.constData());
    if (!errors.isEmpty())
        QVERIFY2(QRegularExpression(errors, QRegularExpression::DotMatchesEverythingOption)
                     .match(QString::fromUtf8(dryRun.errors))
                     .hasMatch(),
                 dryRun.errors.constData());

    QStringList yes = arguments;
    if (!yes.contains(u"--skip"_s))
        yes << u"--yes"_s;
    const programrun::Finished batch = run(yes);
    QCOMPARE(batch.status, status);
    QCOMPARE(testfiles::entries(m_folder), after);
    // A swap and a rotation give each file the name of another.
    if (plan.contains(u"CYCLE"_s))
        QVERIFY(testfiles::snapshot(m_folder) != before);

    const programrun::Finished undo = run({u"--undo"_s});
    QVERIFY2(undo.status == 0, undo.errors.constData());
    QCOMPARE(testfiles::snapshot(m_folder), before);
}

QTEST_GUILESS_MAIN(BatchOrdersTest)
#include "tst_BatchOrders.moc"
