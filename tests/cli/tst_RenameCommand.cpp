#include "tests/TestFiles.h"
#include "tests/cli/ProgramRun.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using programrun::Output;

Q_DECLARE_METATYPE(programrun::Output)

// `tolvane --find TEXT --replace TEXT` through the real program, on real folders, as a terminal or
// a script runs it: what it prints, its exit status, the names on disk afterwards, and the undo
// journal it leaves for `tolvane --undo`.
class RenameCommandTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void planAndBatch_data();
    void planAndBatch();
    void rules_data();
    void rules();
    void badRules_data();
    void badRules();
    void filesOfTwoFolders();
    void colours_data();
    void colours();
    void namesReadBackByShell();
    void jsonLines();
    void jsonOfTextsNotUtf8();
    void moreThanOnePlan();
    void countersNumberChangingNames_data();
    void countersNumberChangingNames();
    void keptNamesLeaveThePlanRoom();
    void questionAsksForFilesBeforeStop_data();
    void questionAsksForFilesBeforeStop();
    void dryRunSummaryOfStop_data();
    void dryRunSummaryOfStop();
    void questionOnTerminal_data();
    void questionOnTerminal();
    void nameTakenBeforeYes();
    void ctrlCDuringBatch_data();
    void ctrlCDuringBatch();
    void signalDuringRename();
    void signalDuringUndo();
    void outputLost_data();
    void outputLost();
    void undoLookedAtFirst_data();
    void undoLookedAtFirst();
    void undoAsJson();
    void killedBatchLookedAt();
    void nothingToUndoLookedAt();
    void pipeReadInPart_data();
    void pipeReadInPart();
    void outputLostOnceRenaming();
    void undoOutputLost_data();
    void undoOutputLost();
    void signalFromElsewhere_data();
    void signalFromElsewhere();
    void signalBeforeFirstRename_data();
    void signalBeforeFirstRename();
    void filesNotThere_data();
    void filesNotThere();
    void namedEntries_data();
    void namedEntries();
    void numberStyle_data();
    void numberStyle();
    void invisibleCharactersReadBack();
    void patternGivesUp_data();
    void patternGivesUp();
    void groupNumbers_data();
    void groupNumbers();
    void everyFindSeesBothForms_data();
    void everyFindSeesBothForms();
    void blockerNamed_data();
    void blockerNamed();

private:
    // The program behind a shell pipeline, "tolvane ARGUMENTS | READER": what the reader passes
    // on, what the program writes on standard error, and the program's own exit status.
    programrun::Finished runIntoReader(const QStringList& arguments, const QString& reader,
                                       const QProcessEnvironment& extra = {}) const;
    programrun::Finished run(const QStringList& arguments, const QString& directory = {},
                             Output output = Output::Captured,
                             const QProcessEnvironment& extra = {}) const;
    QProcessEnvironment environment() const;
    // The undo journal's files and their bytes.
    std::map<QByteArray, QByteArray> journal() const;
    // The environment in which renames of names that begin with "slow-" are slowed down.
    QProcessEnvironment slowRenames(int milliseconds, int signalAt = 0) const;

    std::optional<QTemporaryDir> m_root;
    QString m_folder; // the folder renamed in: "<root>/album"
};

namespace {

const QString Program = QStringLiteral(TOLVANE_PROGRAM);

// Files named "<prefix>000" and on.
QByteArrayList numberedNames(const QByteArray& prefix, int count) {
    QByteArrayList names;
    for (int i = 0; i < count; ++i)
        names << prefix + QByteArray::number(i).rightJustified(4, '0');
    return names;
}

QByteArrayList sorted(QByteArrayList names) {
    std::sort(names.begin(), names.end());
    return names;
}

// The two names of a line of the plan, "OLD -> NEW", as the shell words they are: the old name
// ends where its quotes do, or at the first space where it has none.
std::pair<QByteArray, QByteArray> planWords(const QByteArray& line) {
    qsizetype end = 0;
    if (line.startsWith("$'")) {
        for (end = 2; line[end] != '\''; ++end)
            end += line[end] == '\\' ? 1 : 0;
        ++end;
    } else if (line.startsWith('\'')) {
        end = line.indexOf('\'', 1) + 1;
    } else {
        end = line.indexOf(' ');
    }
    if (line.mid(end, 4) != " -> ")
        return {};
    return {line.left(end), line.mid(end + 4)};
}

// What is wrong where bash, in the given locale, reads the two names of each line of a plan of
// renames from X to Y back as the shell words they are: the names read must be the files' names,
// each new one its old one with X for Y. Empty where all is right.
QString wrongReadingBack(const QByteArray& plan, const QByteArrayList& names,
                         const QString& locale) {
    QByteArray script;
    for (const QByteArray& line : plan.split('\n')) {
        if (line.isEmpty())
            continue;
        const auto [oldWord, newWord] = planWords(line);
        if (oldWord.isEmpty())
            return u"not a line of a plan: "_s + QString::fromUtf8(line);
        script += "printf '%s\\0' " + oldWord + ' ' + newWord + '\n';
    }
    QProcess bash;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"LC_ALL"_s, locale);
    bash.setProcessEnvironment(environment);
    bash.start(u"bash"_s, {u"-c"_s, QString::fromUtf8(script)});
    if (!bash.waitForFinished() || bash.exitCode() != 0)
        return u"bash did not read the plan: "_s + QString::fromUtf8(bash.readAllStandardError());
    QByteArrayList read = bash.readAllStandardOutput().split('\0');
    read.removeLast();
    QByteArrayList oldNames;
    for (qsizetype i = 0; i + 1 < read.size(); i += 2) {
        oldNames << read[i];
        if (read[i + 1] != QByteArray(read[i]).replace('X', 'Y'))
            return u"read %1 as the new name of %2"_s.arg(QString::fromUtf8(read[i + 1].toHex()),
                                                          QString::fromUtf8(read[i].toHex()));
    }
    if (read.size() % 2 != 0 || sorted(oldNames) != sorted(names))
        return u"the names read are not the files' names"_s;
    return {};
}

// The arguments of a rename by a regular expression.
QStringList regex(const QString& find, const QString& replace) {
    return QStringList{u"--regex"_s, u"--find"_s, find, u"--replace"_s, replace};
}

// The objects of JSON lines, one a line; an empty object for a line that is not one.
QList<QJsonObject> jsonObjects(const QByteArray& output) {
    QList<QJsonObject> objects;
    for (const QByteArray& line : output.split('\n')) {
        if (!line.isEmpty())
            objects << QJsonDocument::fromJson(line).object();
    }
    return objects;
}

// Whether the output is JSON lines as a strict reader takes them: valid UTF-8, one object a line,
// each line ended.
bool isJsonLines(const QByteArray& output) {
    if (output.isEmpty() || !output.endsWith('\n') || QString::fromUtf8(output).toUtf8() != output)
        return false;
    for (const QByteArray& line : output.chopped(1).split('\n')) {
        QJsonParseError error{};
        if (!QJsonDocument::fromJson(line, &error).isObject() ||
            error.error != QJsonParseError::NoError)
            return false;
    }
    return true;
}

// A name in a JSON object: its bytes from the _base64 twin where there is one, else its text.
QByteArray bytesOf(const QJsonObject& object, const QString& key) {
    if (object.contains(key + u"_base64"_s))
        return QByteArray::fromBase64(object[key + u"_base64"_s].toString().toLatin1());
    return object[key].toString().toUtf8();
}

// K in "Renamed K of N files in ...", what a batch that stopped says at its end.
int renamedCount(const QByteArray& output) {
    const QRegularExpressionMatch match =
        QRegularExpression(u"Renamed (\\d+) of \\d+ files in "_s).match(QString::fromUtf8(output));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

} // namespace

void RenameCommandTest::init() {
    m_root.emplace();
    QVERIFY(m_root->isValid());
    m_folder = m_root->path() + u"/album"_s;
    QVERIFY(QDir().mkpath(m_folder));
    // The same folder by a name that begins with a dash.
    QVERIFY(QFile::link(m_folder, m_root->path() + u"/-album"_s));
}

// Names that are not UTF-8 are beyond QTemporaryDir.
void RenameCommandTest::cleanup() {
    testfiles::removeAll(m_folder);
    m_root.reset();
}

QProcessEnvironment RenameCommandTest::environment() const {
    QProcessEnvironment environment;
    environment.insert(u"XDG_STATE_HOME"_s, m_root->path() + u"/state"_s);
    return environment;
}

std::map<QByteArray, QByteArray> RenameCommandTest::journal() const {
    return testfiles::snapshot(m_root->path() + u"/state/Tolvane"_s);
}

QProcessEnvironment RenameCommandTest::slowRenames(int milliseconds, int signalAt) const {
    QProcessEnvironment extra = environment();
    extra.insert(u"LD_PRELOAD"_s, QStringLiteral(SLOW_RENAMES_LIBRARY));
    // The sanitizers' runtime would otherwise insist on coming first.
    extra.insert(u"ASAN_OPTIONS"_s,
                 qEnvironmentVariable("ASAN_OPTIONS") + u":verify_asan_link_order=0"_s);
    extra.insert(u"TOLVANE_TEST_SLOW_PREFIX"_s, u"slow-"_s);
    extra.insert(u"TOLVANE_TEST_SLOW_MS"_s, QString::number(milliseconds));
    extra.insert(u"TOLVANE_TEST_SIGNAL_AT"_s, QString::number(signalAt));
    return extra;
}

programrun::Finished RenameCommandTest::run(const QStringList& arguments, const QString& directory,
                                            Output output, const QProcessEnvironment& extra) const {
    QProcessEnvironment all = environment();
    all.insert(extra);
    return programrun::run(Program, arguments, directory.isEmpty() ? m_folder : directory, all,
                           output);
}

void RenameCommandTest::planAndBatch_data() {
    QTest::addColumn<QByteArrayList>("files");
    QTest::addColumn<QStringList>("arguments"); // "<folder>" stands for the folder's path
    QTest::addColumn<bool>("fromParent");       // run in the folder's parent, not in the folder
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("output");       // exactly; "<folder>" as above
    QTest::addColumn<QString>("errors");       // a pattern
    QTest::addColumn<QByteArrayList>("after"); // every entry afterwards; empty: as before

    const QByteArrayList three{"a1", "a2", "a3"};
    const QStringList ab{u"--find"_s, u"a"_s, u"--replace"_s, u"b"_s};
    const QStringList dryRun = ab + QStringList{u"--dry-run"_s};
    const QStringList yes = ab + QStringList{u"--yes"_s};
    const QString taken = u"a file with that name already exists"_s;
    // What a dry run says after its plan.
    const QString summary = u"^%1 would be renamed\\.\n$"_s;

    QTest::newRow("dry-run") << QByteArrayList{"a1", "a2", ".a3", "c"} << dryRun << false << 0
                             << u"a1 -> b1\na2 -> b2\n"_s << summary.arg(u"2 files"_s)
                             << QByteArrayList{};
    QTest::newRow("dry-run-short")
        << three << (ab + QStringList{u"-n"_s}) << false << 0 << u"a1 -> b1\na2 -> b2\na3 -> b3\n"_s
        << summary.arg(u"3 files"_s) << QByteArrayList{};
    QTest::newRow("dry-run-foreseen-stop")
        << (three + QByteArrayList{"b2"}) << dryRun << false << 1
        << u"a1 -> b1\na2 -> b2  # stops here: %1\na3 -> b3  # not tried\n"_s.arg(taken)
        << u"^The batch would stop at line 2, renaming \u201ca2\u201d to \u201cb2\u201d: %1\\. "
           u"--up-to-stop would rename the 1 file before it; 2 files would not be renamed\\.\n$"_s
               .arg(taken)
        << QByteArrayList{};
    QTest::newRow("first-occurrence")
        << QByteArrayList{"aaa"} << (dryRun + QStringList{u"--first"_s}) << false << 0
        << u"aaa -> baa\n"_s << summary.arg(u"1 file"_s) << QByteArrayList{};
    QTest::newRow("all-occurrences")
        << QByteArrayList{"aaa"} << dryRun << false << 0 << u"aaa -> bbb\n"_s
        << summary.arg(u"1 file"_s) << QByteArrayList{};
    QTest::newRow("empty-find-prefixes")
        << QByteArrayList{"x", "y"}
        << QStringList{u"--find"_s, QString(), u"--replace"_s, u"new-"_s, u"-n"_s} << false << 0
        << u"x -> new-x\ny -> new-y\n"_s << summary.arg(u"2 files"_s) << QByteArrayList{};
    QTest::newRow("canonically-equivalent")
        << QByteArrayList{"Cafe\xcc\x81 1", "Caf\xc3\xa9 2", "Cafe 3"}
        << QStringList{u"--find"_s, u"Caf\u00e9"_s, u"--replace"_s, u"Bar"_s, u"-n"_s} << false << 0
        << u"'Cafe\u0301 1' -> 'Bar 1'\n'Caf\u00e9 2' -> 'Bar 2'\n"_s << summary.arg(u"2 files"_s)
        << QByteArrayList{};
    QTest::newRow("empty-replace-removes")
        << QByteArrayList{"x-old"} << QStringList{u"--find=-old"_s, u"--replace="_s, u"-n"_s}
        << false << 0 << u"x-old -> x\n"_s << summary.arg(u"1 file"_s) << QByteArrayList{};
    QTest::newRow("find-text-begins-with-dash")
        << QByteArrayList{"-x1", "y"}
        << QStringList{u"--find=-x"_s, u"--replace"_s, u"z"_s, u"-n"_s} << false << 0
        << u"'-x1' -> z1\n"_s << summary.arg(u"1 file"_s) << QByteArrayList{};
    QTest::newRow("not-allowed-new-name")
        << QByteArrayList{"a1"} << QStringList{u"--find"_s, u"a"_s, u"--replace"_s, u"/"_s, u"-n"_s}
        << false << 1
        << u"a1 -> /1  # stops here: not allowed: a name cannot contain \u201c/\u201d\n"_s
        << u"^The batch would stop at line 1, renaming \u201ca1\u201d to \u201c/1\u201d: .* No "
           u"file "
           u"would be renamed\\.\n$"_s
        << QByteArrayList{};
    QTest::newRow("folder-given") << three << (dryRun + QStringList{u"album"_s}) << true << 0
                                  << u"a1 -> b1\na2 -> b2\na3 -> b3\n"_s
                                  << summary.arg(u"3 files"_s) << QByteArrayList{};
    QTest::newRow("folder-after-double-dash")
        << three << (dryRun + QStringList{u"--"_s, u"-album"_s}) << true << 0
        << u"a1 -> b1\na2 -> b2\na3 -> b3\n"_s << summary.arg(u"3 files"_s) << QByteArrayList{};
    QTest::newRow("nothing-to-rename")
        << QByteArrayList{"x"} << dryRun << false << 0
        << u"No name in \u201c<folder>\u201d would change: there is nothing to rename.\n"_s
        << u"^$"_s << QByteArrayList{};
    QTest::newRow("empty-folder")
        << QByteArrayList{} << yes << false << 0
        << u"No name in \u201c<folder>\u201d would change: there is nothing to rename.\n"_s
        << u"^$"_s << QByteArrayList{};
    // Files given one by one: only they are planned, in the file view's order, hidden ones too.
    QTest::newRow("file-given") << three << (dryRun + QStringList{u"<folder>/a1"_s}) << false << 0
                                << u"a1 -> b1\n"_s << summary.arg(u"1 file"_s) << QByteArrayList{};
    QTest::newRow("files-in-view-order")
        << QByteArrayList{"a1", "a2", "a10", "a3"} << (dryRun + QStringList{u"a10"_s, u"a2"_s})
        << false << 0 << u"a2 -> b2\na10 -> b10\n"_s << summary.arg(u"2 files"_s)
        << QByteArrayList{};
    QTest::newRow("hidden-file-named")
        << QByteArrayList{"a1", ".a2"} << (yes + QStringList{u"album/.a2"_s}) << true << 0
        << u".a2 -> .b2\nRenamed 1 file in \u201c<folder>\u201d.\n"_s << u"^$"_s
        << QByteArrayList{".b2", "a1"};
    QTest::newRow("folder-among-files")
        << three << (yes + QStringList{u"a1"_s, u"<folder>"_s}) << false << 2 << QString()
        << u"^tolvane: \u201c<folder>\u201d is a folder: give one FOLDER, or only FILEs of one "
           u"folder\\.\n$"_s
        << QByteArrayList{};
    QTest::newRow("file-missing-among-files")
        << three << (yes + QStringList{u"a1"_s, u"a9"_s}) << false << 2 << QString()
        << u"^tolvane: .*\u201c<folder>/a9\u201d"_s << QByteArrayList{};
    QTest::newRow("dash-is-no-folder")
        << three << (yes + QStringList{u"-"_s}) << false << 2 << QString()
        << u"^tolvane: '-' is not a folder: "_s << QByteArrayList{};
    QTest::newRow("folder-missing")
        << three << (yes + QStringList{u"missing"_s}) << false << 2 << QString()
        << u"^tolvane: the file or folder \u201c<folder>/missing\u201d does not exist\\.$"_s
        << QByteArrayList{};
    QTest::newRow("no-terminal-without-yes")
        << three << ab << false << 2 << QString()
        << u"^tolvane: nothing was renamed: there is no terminal to ask on\\. Add --yes to rename "
           u"without asking, or --dry-run to see the plan only\\.\n$"_s
        << QByteArrayList{};
    QTest::newRow("dry-run-with-yes")
        << three << (dryRun + QStringList{u"--yes"_s}) << false << 2 << QString()
        << u"^tolvane: --dry-run and --yes cannot go together"_s << QByteArrayList{};
    QTest::newRow("yes")
        << three << yes << false << 0
        << u"a1 -> b1\na2 -> b2\na3 -> b3\nRenamed 3 files in \u201c<folder>\u201d.\n"_s << u"^$"_s
        << QByteArrayList{"b1", "b2", "b3"};
    // A stop foreseen: --yes renames nothing, --up-to-stop the files before it.
    QTest::newRow("yes-foreseen-stop")
        << (three + QByteArrayList{"b2"}) << yes << false << 1
        << u"a1 -> b1\na2 -> b2  # stops here: %1\na3 -> b3  # not tried\n"_s.arg(taken)
        << u"^tolvane: nothing was renamed: the batch would stop at renaming \u201ca2\u201d to "
           u"\u201cb2\u201d: %1\\. 1 file would be renamed before it\\. --up-to-stop renames the "
           u"files before the stop\\.\n$"_s.arg(taken)
        << QByteArrayList{};
    QTest::newRow("yes-two-files-to-one-name")
        << QByteArrayList{"a", "b"}
        << QStringList{u"--regex"_s, u"--find"_s, u".*"_s, u"--replace"_s, u"same"_s, u"--yes"_s}
        << false << 1
        << u"a -> same\nb -> same  # stops here: two files would get this name; line 1 takes it "
           u"first\n"_s
        << u"^tolvane: nothing was renamed: "_s << QByteArrayList{};
    QTest::newRow("up-to-stop")
        << (three + QByteArrayList{"b2"}) << (ab + QStringList{u"--up-to-stop"_s}) << false << 1
        << u"a1 -> b1\na2 -> b2  # stops here: %1\na3 -> b3  # not tried\nRenamed 1 of 3 files in "
           u"\u201c<folder>\u201d.\n"_s.arg(taken)
        << u"^tolvane: the batch would stop at renaming \u201ca2\u201d to \u201cb2\u201d: %1\\. 1 "
           u"file would be renamed before it\\.\ntolvane: \u201ca2\u201d could not be renamed to "
           u"\u201cb2\u201d: %1\\.\n1 file renamed before it; 1 file not tried\\.\n$"_s.arg(taken)
        << QByteArrayList{"a2", "a3", "b1", "b2"};
}

// Every case runs the real program once, with nothing to answer on its standard input.
void RenameCommandTest::planAndBatch() {
    QFETCH(QByteArrayList, files);
    QFETCH(QStringList, arguments);
    QFETCH(bool, fromParent);
    QFETCH(int, status);
    QFETCH(QString, output);
    QFETCH(QString, errors);
    QFETCH(QByteArrayList, after);
    testfiles::writeFiles(m_folder, files);
    const QByteArrayList before = testfiles::entries(m_folder);
    arguments.replaceInStrings(u"<folder>"_s, m_folder);

    const programrun::Finished finished = run(arguments, fromParent ? m_root->path() : QString());
    QVERIFY2(finished.status == status, finished.errors.constData());
    QCOMPARE(QString::fromUtf8(finished.output), QString(output).replace(u"<folder>"_s, m_folder));
    errors.replace(u"<folder>"_s, QRegularExpression::escape(m_folder));
    QVERIFY2(QRegularExpression(errors).match(QString::fromUtf8(finished.errors)).hasMatch(),
             finished.errors.constData());
    QCOMPARE(testfiles::entries(m_folder), after.isEmpty() ? before : after);
}

void RenameCommandTest::rules_data() {
    QTest::addColumn<QByteArrayList>("files");
    QTest::addColumn<QStringList>("arguments"); // the rule's; --dry-run, then --yes are added
    QTest::addColumn<QByteArray>("plan");       // the dry run's standard output, exactly
    QTest::addColumn<QByteArrayList>("after");  // every entry after the batch

    // Texts holding bytes that are not UTF-8 keep them as paths do: U+DC00 plus the byte.
    const auto withByte = [](const char* before, char16_t byte, const char* after) {
        return QString::fromUtf8(before) + QChar(char16_t(0xDC00 + byte)) +
               QString::fromUtf8(after);
    };

    QTest::newRow("groups-swapped")
        << QByteArrayList{"01-alpha.txt", "02-beta.txt", "notes.md"}
        << regex(u"^(\\d+)-(\\w+)"_s, u"$2-$1"_s)
        << QByteArray("01-alpha.txt -> alpha-01.txt\n02-beta.txt -> beta-02.txt\n")
        << QByteArrayList{"alpha-01.txt", "beta-02.txt", "notes.md"};
    QTest::newRow("named-groups") << QByteArrayList{"2024_trip.jpg"}
                                  << regex(u"(?<year>\\d{4})_(?<what>\\w+)"_s, u"${what}_${year}"_s)
                                  << QByteArray("2024_trip.jpg -> trip_2024.jpg\n")
                                  << QByteArrayList{"trip_2024.jpg"};
    QTest::newRow("dollar-sign") << QByteArrayList{"price-x"} << regex(u"x$"_s, u"$$5"_s)
                                 << QByteArray("price-x -> 'price-$5'\n")
                                 << QByteArrayList{"price-$5"};
    QTest::newRow("group-that-took-no-part")
        << QByteArrayList{"ab"} << regex(u"a(x)?b"_s, u"[$1]"_s) << QByteArray("ab -> '[]'\n")
        << QByteArrayList{"[]"};
    QTest::newRow("every-match") << QByteArrayList{"a1b2"} << regex(u"[0-9]"_s, u"N"_s)
                                 << QByteArray("a1b2 -> aNbN\n") << QByteArrayList{"aNbN"};
    QTest::newRow("first-match") << QByteArrayList{"a1b2"}
                                 << (regex(u"[0-9]"_s, u"N"_s) + QStringList{u"--first"_s})
                                 << QByteArray("a1b2 -> aNb2\n") << QByteArrayList{"aNb2"};
    // The empty match at the end, right after the first, is not replaced a second time.
    QTest::newRow("whole-name-once") << QByteArrayList{"abc"} << regex(u".*"_s, u"Foo"_s)
                                     << QByteArray("abc -> Foo\n") << QByteArrayList{"Foo"};
    QTest::newRow("empty-matches-between")
        << QByteArrayList{"ab"} << regex(u"x*"_s, u"-"_s) << QByteArray("ab -> '-a-b-'\n")
        << QByteArrayList{"-a-b-"};
    QTest::newRow("ignore-case")
        << QByteArrayList{"IMG_1.jpg", "img_2.jpg", "Img_3.jpg", "other"}
        << QStringList{u"-i"_s, u"--find"_s, u"img_"_s, u"--replace"_s, u"Lisbon_"_s}
        << QByteArray("IMG_1.jpg -> Lisbon_1.jpg\nimg_2.jpg -> Lisbon_2.jpg\n"
                      "Img_3.jpg -> Lisbon_3.jpg\n")
        << QByteArrayList{"Lisbon_1.jpg", "Lisbon_2.jpg", "Lisbon_3.jpg", "other"};
    QTest::newRow("ignore-case-beyond-ascii")
        << QByteArrayList{"\xc3\x89T\xc3\x89.txt", "\xce\xa3\xce\x9f\xce\xa6.txt"}
        << QStringList{u"--ignore-case"_s, u"--find"_s, u"\u00e9t\u00e9"_s, u"--replace"_s,
                       u"summer"_s}
        << QByteArray("\xc3\x89T\xc3\x89.txt -> summer.txt\n")
        << QByteArrayList{"summer.txt", "\xce\xa3\xce\x9f\xce\xa6.txt"};
    QTest::newRow("ignore-case-pattern")
        << QByteArrayList{"PHOTO1.JPG", "photo2.jpg"}
        << (regex(u"^photo(\\d)"_s, u"p$1"_s) + QStringList{u"-i"_s})
        << QByteArray("PHOTO1.JPG -> p1.JPG\nphoto2.jpg -> p2.jpg\n")
        << QByteArrayList{"p1.JPG", "p2.jpg"};
    // Counters number the files in the file view's order.
    QTest::newRow("counter-in-view-order")
        << QByteArrayList{"img10.jpg", "img2.jpg", "img1.jpg"}
        << regex(u"^img\\d+"_s, u"Lisbon_{n:3}"_s)
        << QByteArray("img1.jpg -> Lisbon_001.jpg\nimg2.jpg -> Lisbon_002.jpg\n"
                      "img10.jpg -> Lisbon_003.jpg\n")
        << QByteArrayList{"Lisbon_001.jpg", "Lisbon_002.jpg", "Lisbon_003.jpg"};
    QTest::newRow("counter-from-start")
        << QByteArrayList{"a", "b"} << (regex(u".+"_s, u"{n}"_s) + QStringList{u"--start=9"_s})
        << QByteArray("a -> 9\nb -> 10\n") << QByteArrayList{"10", "9"};
    QTest::newRow("prefix-with-counter")
        << QByteArrayList{"b", "a"} << regex(QString(), u"{n}_"_s)
        << QByteArray("a -> 1_a\nb -> 2_b\n") << QByteArrayList{"1_a", "2_b"};
    QTest::newRow("braces") << QByteArrayList{"a"} << regex(u"^"_s, u"{{n}}_"_s)
                            << QByteArray("a -> '{n}_a'\n") << QByteArrayList{"{n}_a"};
    QTest::newRow("literal-keeps-braces")
        << QByteArrayList{"a.txt"} << QStringList{u"--find"_s, u"a"_s, u"--replace"_s, u"{n}"_s}
        << QByteArray("a.txt -> '{n}.txt'\n") << QByteArrayList{"{n}.txt"};
    // Names and texts that are not UTF-8 are matched and made as bytes.
    QTest::newRow("pattern-on-name-not-utf8")
        << QByteArrayList{"caf\xe9-1.txt"} << regex(u"-(\\d)"_s, u"_$1"_s)
        << QByteArray("$'caf\\xE9-1.txt' -> $'caf\\xE9_1.txt'\n")
        << QByteArrayList{"caf\xe9_1.txt"};
    QTest::newRow("find-not-utf8")
        << QByteArrayList{"a\xff"
                          "b",
                          "c"}
        << QStringList{u"--find"_s, withByte("", 0xff, ""), u"--replace"_s, u"-"_s}
        << QByteArray("$'a\\xFFb' -> a-b\n") << QByteArrayList{"a-b", "c"};
    QTest::newRow("find-byte-order-mark")
        << QByteArrayList{"\xef\xbb\xbfname.txt", "other.txt"}
        << QStringList{u"--find"_s, u"\ufeff"_s, u"--replace"_s, QString()}
        << QByteArray("$'\\xEF\\xBB\\xBFname.txt' -> name.txt\n")
        << QByteArrayList{"name.txt", "other.txt"};
    QTest::newRow("replace-not-utf8")
        << QByteArrayList{"a.txt"}
        << QStringList{u"--find"_s, u"a"_s, u"--replace"_s, withByte("x", 0xfe, "")}
        << QByteArray("a.txt -> $'x\\xFE.txt'\n") << QByteArrayList{"x\xfe.txt"};
}

// Each rule is shown by a dry run, carried out byte for byte, and undone to the byte.
void RenameCommandTest::rules() {
    QFETCH(QByteArrayList, files);
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, plan);
    QFETCH(QByteArrayList, after);
    testfiles::writeFiles(m_folder, files);
    programrun::checkPlanBatchUndo([this](const QStringList& given) { return run(given); },
                                   m_folder, arguments, plan, after);
}

// A rule that cannot be followed, or one whose names cannot be given, renames nothing.
void RenameCommandTest::badRules_data() {
    QTest::addColumn<QByteArrayList>("files");
    QTest::addColumn<QStringList>("arguments"); // --yes is added
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("errors"); // a pattern

    const QByteArrayList two{"a1", "a2"};
    QTest::newRow("invalid-pattern")
        << two << regex(u"a(b"_s, u"x"_s) << 2
        << u"^tolvane: the pattern 'a\\(b' is not valid: missing closing parenthesis, after "
           u"'a\\(b'\\.\n"_s;
    QTest::newRow("no-such-group")
        << two << regex(u"(a)"_s, u"$2"_s) << 2
        << u"^tolvane: --replace refers to \\$2, but the pattern has no group "_s;
    QTest::newRow("no-such-name") << two << regex(u"(?<x>a)"_s, u"${y}"_s) << 2
                                  << u"^tolvane: --replace refers to \\$\\{y\\}, "_s;
    QTest::newRow("lone-dollar") << two << regex(u"a"_s, u"x$"_s) << 2
                                 << u"^tolvane: --replace has a \\$ at character 2 "_s;
    QTest::newRow("lone-brace") << two << regex(u"a"_s, u"}x"_s) << 2
                                << u"^tolvane: --replace has a lone } at character 1: "_s;
    QTest::newRow("unknown-field") << two << regex(u"a"_s, u"{m}"_s) << 2
                                   << u"^tolvane: --replace has \\{m\\} at character 1, "_s;
    QTest::newRow("counter-too-narrow")
        << numberedNames("a", 10) << regex(u"a"_s, u"{n:1}"_s) << 2
        << u"^tolvane: the counter \\{n:1\\} cannot hold 10 in 1 digits"_s;
    QTest::newRow("pattern-not-utf8") << two << regex(u"a"_s + QChar(char16_t(0xDCFF)), u"x"_s) << 2
                                      << u"^tolvane: --find holds bytes that are not UTF-8"_s;
    QTest::newRow("start-without-regex")
        << two << QStringList{u"--find"_s, u"a"_s, u"--replace"_s, u"b"_s, u"--start=2"_s} << 2
        << u"^tolvane: --start goes only with --regex"_s;
    QTest::newRow("start-not-a-number")
        << two << (regex(u"a"_s, u"{n}"_s) + QStringList{u"--start=-1"_s}) << 2
        << u"^tolvane: --start takes a whole number"_s;
    QTest::newRow("separator-in-name") << two << regex(u"a"_s, u"x/"_s) << 1
                                       << u"^tolvane: nothing was renamed: .*\u201c/\u201d"_s;
    QTest::newRow("empty-name") << two << regex(u".*"_s, QString()) << 1
                                << u"^tolvane: nothing was renamed: "_s;
    QTest::newRow("dot-dot") << two << regex(u".*"_s, u".."_s) << 1
                             << u"^tolvane: nothing was renamed: "_s;
}

void RenameCommandTest::badRules() {
    QFETCH(QByteArrayList, files);
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, errors);
    testfiles::writeFiles(m_folder, files);
    const auto before = testfiles::snapshot(m_folder);
    const programrun::Finished batch = run(arguments + QStringList{u"--yes"_s});
    QVERIFY2(batch.status == status, batch.errors.constData());
    QVERIFY2(QRegularExpression(errors).match(QString::fromUtf8(batch.errors)).hasMatch(),
             batch.errors.constData());
    QCOMPARE(testfiles::snapshot(m_folder), before);
}

// FILEs of two folders are no batch: nothing is renamed, and both folders are named.
void RenameCommandTest::filesOfTwoFolders() {
    const QString other = m_root->path() + u"/other"_s;
    QVERIFY(QDir().mkpath(other));
    testfiles::writeFiles(m_folder, {"a1"});
    testfiles::writeFiles(other, {"a2"});
    const programrun::Finished batch =
        run({u"--find"_s, u"a"_s, u"--replace"_s, u"b"_s, u"--yes"_s, u"a1"_s, other + u"/a2"_s});
    QCOMPARE(batch.status, 2);
    QCOMPARE(QString::fromUtf8(batch.errors),
             u"tolvane: the FILEs given lie in \u201c%1\u201d and in \u201c%2\u201d: one batch "
             u"renames in one folder.\n"_s.arg(m_folder, other));
    QCOMPARE(testfiles::entries(m_folder), QByteArrayList{"a1"});
    QCOMPARE(testfiles::entries(other), QByteArrayList{"a2"});
    // The same folder by another path is one folder.
    const programrun::Finished same = run({u"--find"_s, u"a"_s, u"--replace"_s, u"b"_s, u"-n"_s,
                                           u"a1"_s, m_root->path() + u"/-album/a1"_s});
    QVERIFY2(same.status == 0, same.errors.constData());
    QCOMPARE(same.output, QByteArray("a1 -> b1\n"));
}

// The stop and the lines not tried are coloured on a terminal, or where asked for; never where
// NO_COLOR is set or --color=never is given.
void RenameCommandTest::colours_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("terminal");
    QTest::addColumn<QString>("noColour"); // NO_COLOR's value; null for unset
    QTest::addColumn<bool>("coloured");
    QTest::newRow("terminal") << QStringList() << true << QString() << true;
    QTest::newRow("terminal-no-color") << QStringList() << true << u"1"_s << false;
    QTest::newRow("terminal-empty-no-color") << QStringList() << true << QString(u""_s) << true;
    QTest::newRow("terminal-never")
        << QStringList{u"--color=never"_s} << true << QString() << false;
    QTest::newRow("pipe") << QStringList() << false << QString() << false;
    QTest::newRow("pipe-always") << QStringList{u"--color=always"_s} << false << QString() << true;
}

void RenameCommandTest::colours() {
    QFETCH(QStringList, options);
    QFETCH(bool, terminal);
    QFETCH(QString, noColour);
    QFETCH(bool, coloured);
    testfiles::writeFiles(m_folder, {"a1", "a2", "a3", "b2"});
    QProcessEnvironment extra = environment();
    if (!noColour.isNull())
        extra.insert(u"NO_COLOR"_s, noColour);
    const QStringList arguments =
        QStringList{u"--find"_s, u"a"_s, u"--replace"_s, u"b"_s, u"-n"_s} + options;
    QByteArray output;
    if (terminal) {
        programrun::TerminalRun run(Program, arguments, m_folder, extra);
        QCOMPARE(run.finish(), 1);
        output = run.screen();
    } else {
        const programrun::Finished finished = this->run(arguments, {}, Output::Captured, extra);
        QCOMPARE(finished.status, 1);
        output = finished.output;
    }
    QCOMPARE(output.contains("\x1b[1;31ma2 -> b2  # stops here: "), coloured);
    QCOMPARE(output.contains("\x1b[2ma3 -> b3  # not tried\x1b[0m"), coloured);
    QCOMPARE(output.contains("a1 -> b1"), true);
    QCOMPARE(output.contains("\x1b[1;31ma1"), false);
}

// Each name is printed so that the shell reads back its very bytes, however odd, and the terminal
// gets no control character; then the batch renames exactly those files, and --undo gives every
// one its exact name back.
void RenameCommandTest::namesReadBackByShell() {
    const QByteArrayList names{"X-plain.txt",
                               "X with space",
                               "X'quote",
                               "X\"double",
                               "X\ttab",
                               "X\nnewline",
                               "-X",
                               "~X",
                               "X$HOME",
                               "X*",
                               "X\\back",
                               "X\x01"
                               "A",
                               "X\x7f",
                               "X\xff\xfe",
                               "X\xc3",
                               "X\xc3\xa9t\xc3\xa9",
                               "X\xe2\x80\x8b"
                               "BEEF",
                               "X\xe2\x80\xae"
                               "evil",
                               "X\xc2\xa0"
                               "nbsp",
                               "X -> arrow",
                               "X#hash",
                               "X;semi",
                               "X!bang",
                               "X`tick`",
                               "X(paren)",
                               "X{a,b}",
                               "X\xc2\x85",
                               "X\xf3\xa0\x81\x81",
                               "X\x1b[31mred"};
    testfiles::writeFiles(m_folder, names);
    const programrun::Finished plan =
        run({u"--find"_s, u"X"_s, u"--replace"_s, u"Y"_s, u"--dry-run"_s});
    QVERIFY2(plan.status == 0, plan.errors.constData());
    for (const char byte : plan.output)
        QVERIFY2(static_cast<unsigned char>(byte) >= 0x20 || byte == '\n', plan.output.constData());
    QVERIFY(QString::fromUtf8(plan.output).toUtf8() == plan.output);

    // Bash reads each name back to its bytes.
    const QString wrong = wrongReadingBack(plan.output, names, u"C.UTF-8"_s);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));

    const auto before = testfiles::snapshot(m_folder);
    const programrun::Finished batch =
        run({u"--find"_s, u"X"_s, u"--replace"_s, u"Y"_s, u"--yes"_s});
    QVERIFY2(batch.status == 0, batch.errors.constData());
    for (const QByteArray& name : names)
        QCOMPARE(testfiles::readFile(m_folder, QByteArray(name).replace('X', 'Y')), name);
    const programrun::Finished undo = run({u"--undo"_s});
    QVERIFY2(undo.status == 0, undo.errors.constData());
    QCOMPARE(testfiles::snapshot(m_folder), before);
}

// The JSON lines parse back: the plan, where it would stop, and after the batch what became of
// each line; names that are not UTF-8 come with their bytes.
void RenameCommandTest::jsonLines() {
    testfiles::writeFiles(m_folder, {"a1", "a2\xff", "a3\t", "a4", "b3\t"});
    const QStringList arguments{u"--find"_s, u"a"_s, u"--replace"_s, u"b"_s, u"--json"_s};

    const programrun::Finished plan = run(arguments + QStringList{u"--dry-run"_s});
    QCOMPARE(plan.status, 1);
    QVERIFY2(isJsonLines(plan.output), plan.output.constData());
    const QList<QJsonObject> planned = jsonObjects(plan.output);
    QCOMPARE(planned.size(), 5);
    const QByteArrayList oldNames{"a1", "a2\xff", "a3\t", "a4"};
    const QStringList planStates{u"rename"_s, u"rename"_s, u"stop"_s, u"not-tried"_s};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(planned[i][u"type"_s].toString(), u"plan"_s);
        QCOMPARE(planned[i][u"line"_s].toInt(), i + 1);
        QCOMPARE(bytesOf(planned[i], u"old"_s), oldNames[i]);
        QCOMPARE(bytesOf(planned[i], u"new"_s), QByteArray(oldNames[i]).replace('a', 'b'));
        QCOMPARE(planned[i][u"state"_s].toString(), planStates[i]);
    }
    QCOMPARE(planned[1][u"old"_s].toString(), u"a2\uFFFD"_s);
    QCOMPARE(planned[2][u"reason"_s].toString(), u"a file with that name already exists"_s);
    const QJsonObject planEnd = planned[4];
    QCOMPARE(planEnd[u"type"_s].toString(), u"plan-end"_s);
    QCOMPARE(planEnd[u"folder"_s].toString(), m_folder);
    QCOMPARE(planEnd[u"lines"_s].toInt(), 4);
    QCOMPARE(planEnd[u"further"_s].toInt(), 0);
    QCOMPARE(planEnd[u"stop_line"_s].toInt(), 3);

    // The whole batch or nothing: the plan alone.
    const programrun::Finished refused = run(arguments + QStringList{u"--yes"_s});
    QCOMPARE(refused.status, 1);
    QCOMPARE(jsonObjects(refused.output), planned);

    const programrun::Finished batch = run(arguments + QStringList{u"--up-to-stop"_s});
    QCOMPARE(batch.status, 1);
    const QList<QJsonObject> done = jsonObjects(batch.output);
    QCOMPARE(done.size(), 10);
    QCOMPARE(done.mid(0, 5), planned);
    const QStringList batchStates{u"renamed"_s, u"renamed"_s, u"refused"_s, u"not-tried"_s};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(done[5 + i][u"type"_s].toString(), u"batch"_s);
        QCOMPARE(bytesOf(done[5 + i], u"old"_s), oldNames[i]);
        QCOMPARE(done[5 + i][u"state"_s].toString(), batchStates[i]);
    }
    const QJsonObject batchEnd = done[9];
    QCOMPARE(batchEnd[u"type"_s].toString(), u"batch-end"_s);
    QCOMPARE(batchEnd[u"planned"_s].toInt(), 4);
    QCOMPARE(batchEnd[u"renamed"_s].toInt(), 2);
    QCOMPARE(batchEnd[u"refused_line"_s].toInt(), 3);
    QCOMPARE(batchEnd[u"not_tried"_s].toInt(), 1);
    QCOMPARE(batchEnd[u"undoable"_s].toBool(), true);
    QCOMPARE(batchEnd[u"reason"_s].toString(), u"a file with that name already exists"_s);
    QVERIFY(!batchEnd.contains(u"disk"_s));
    QCOMPARE(testfiles::entries(m_folder), (QByteArrayList{"a3\t", "a4", "b1", "b2\xff", "b3\t"}));
}

// JSON is text: a replacement whose bytes are not UTF-8 gives names whose text shows U+FFFD and
// whose bytes are in the _base64 twin, and never a lone surrogate that strict readers refuse.
void RenameCommandTest::jsonOfTextsNotUtf8() {
    testfiles::writeFiles(m_folder, {"a.txt", "a"});
    const QString replace = u"x"_s + QChar(char16_t(0xDCFE));
    const programrun::Finished plan =
        run({u"--find"_s, u"a"_s, u"--replace"_s, replace, u"--json"_s, u"--dry-run"_s});
    QVERIFY2(plan.status == 0, plan.errors.constData());
    QVERIFY2(!plan.output.contains("\\ud"), plan.output.constData());
    QCOMPARE(QString::fromUtf8(plan.output).toUtf8(), plan.output); // valid UTF-8 throughout
    const QList<QByteArray> lines = plan.output.trimmed().split('\n');
    QCOMPARE(lines.size(), 3);
    QByteArrayList newNames;
    for (const QByteArray& line : lines.first(2)) {
        QJsonParseError error{};
        const QJsonObject object = QJsonDocument::fromJson(line, &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QVERIFY(object[u"new"_s].toString().startsWith(u"x\uFFFD"_s));
        newNames << QByteArray::fromBase64(object[u"new_base64"_s].toString().toLatin1());
    }
    QCOMPARE(newNames, (QByteArrayList{"x\xfe", "x\xfe.txt"}));
}

// The window plans 5000 lines at a time; the command line plans, renames and undoes every file
// that changes, at once.
void RenameCommandTest::moreThanOnePlan() {
    testfiles::writeFiles(m_folder, numberedNames("a", 5003));
    const QStringList arguments{u"--find"_s, u"a"_s, u"--replace"_s, u"b"_s};

    const programrun::Finished plan = run(arguments + QStringList{u"-n"_s});
    QCOMPARE(plan.status, 0);
    QCOMPARE(plan.output.count('\n'), 5003);
    QVERIFY(plan.output.startsWith("a0000 -> b0000\n"));
    QVERIFY2(plan.output.endsWith("a5002 -> b5002\n"), plan.output.right(200).data());
    QVERIFY(!plan.output.contains("\n#"));

    const programrun::Finished batch = run(arguments + QStringList{u"-y"_s});
    QCOMPARE(batch.status, 0);
    QVERIFY(batch.output.endsWith("a5002 -> b5002\nRenamed 5003 files in \xe2\x80\x9c" +
                                  m_folder.toUtf8() + "\xe2\x80\x9d.\n"));
    QCOMPARE(testfiles::entries(m_folder), numberedNames("b", 5003));
    const programrun::Finished undo = run({u"--undo"_s});
    QVERIFY2(undo.status == 0, undo.errors.constData());
    QCOMPARE(testfiles::entries(m_folder), numberedNames("a", 5003));
}

void RenameCommandTest::countersNumberChangingNames_data() {
    QTest::addColumn<QByteArrayList>("files");
    QTest::addColumn<QStringList>("arguments"); // the rule's; --dry-run is added
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("output"); // exactly
    QTest::addColumn<QString>("errors");    // a pattern

    const QStringList firstCharacter =
        regex(u"^[0-9a-z]"_s, u"{n:1}"_s) + QStringList{u"--start=8"_s};
    // "8-a" would come out as it is with 8: it takes no number, and "x-b" has the first.
    QTest::newRow("unchanged-takes-no-number")
        << QByteArrayList{"8-a", "x-b", "y-c"} << firstCharacter << 0
        << QByteArray("x-b -> 8-b\ny-c -> 9-c\n") << u"^2 files would be renamed\\.\n$"_s;
    QTest::newRow("unchanged-between-changes")
        << QByteArrayList{"8-b", "9-a", "9-c"} << firstCharacter << 0 << QByteArray("9-a -> 8-a\n")
        << u"^1 file would be renamed\\.\n$"_s;
    // 5001 lines take 5000 to 10000.
    QTest::newRow("width-of-names-beyond-the-plan")
        << numberedNames("a", 5001)
        << (regex(u"^a"_s, u"{n:4}-"_s) + QStringList{u"--start=5000"_s}) << 2 << QByteArray()
        << u"^tolvane: the counter \\{n:4\\} cannot hold 10000 in 4 digits"_s;
}

// Counters number the lines of the plan, from --start on the first; the widths hold the numbers
// given.
void RenameCommandTest::countersNumberChangingNames() {
    QFETCH(QByteArrayList, files);
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QByteArray, output);
    QFETCH(QString, errors);
    testfiles::writeFiles(m_folder, files);
    const programrun::Finished dryRun = run(arguments + QStringList{u"--dry-run"_s});
    QVERIFY2(dryRun.status == status, dryRun.errors.constData());
    QCOMPARE(dryRun.output, output);
    QVERIFY2(QRegularExpression(errors).match(QString::fromUtf8(dryRun.errors)).hasMatch(),
             dryRun.errors.constData());
}

// Names a rule finds something in but leaves as they were do not fill the plan's 5000 lines.
void RenameCommandTest::keptNamesLeaveThePlanRoom() {
    QByteArrayList files;
    for (const QByteArray& name : numberedNames("a", 5000))
        files << name + ".jpg";
    testfiles::writeFiles(m_folder, files + QByteArrayList{"b.JPG"});
    const programrun::Finished batch =
        run({u"-i"_s, u"--find"_s, u".jpg"_s, u"--replace"_s, u".jpg"_s, u"--yes"_s, u"."_s});
    QVERIFY2(batch.status == 0, batch.errors.constData());
    QCOMPARE(batch.output, "b.JPG -> b.jpg\nRenamed 1 file in \xe2\x80\x9c" + m_folder.toUtf8() +
                               "\xe2\x80\x9d.\n");
    QCOMPARE(testfiles::entries(m_folder), sorted(files + QByteArrayList{"b.jpg"}));
}

void RenameCommandTest::questionAsksForFilesBeforeStop_data() {
    QTest::addColumn<QByteArrayList>("files");
    QTest::addColumn<QByteArray>("question"); // empty: none is asked
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("told"); // on the terminal after the answer
    QTest::addColumn<QByteArrayList>("after");

    const QByteArrayList five{"a1", "a2", "a3", "a4", "a5", "b3"};
    QTest::newRow("stop-at-line-3-yes")
        << five
        << QByteArray("Rename the 2 files before line 3? 3 files would not be renamed. [y/N] ")
        << QByteArray("y\r") << 1 << QByteArray("Renamed 2 of 5 files in")
        << QByteArrayList{"a3", "a4", "a5", "b1", "b2", "b3"};
    QTest::newRow("stop-at-line-3-no")
        << five
        << QByteArray("Rename the 2 files before line 3? 3 files would not be renamed. [y/N] ")
        << QByteArray("n\r") << 1 << QByteArray("tolvane: nothing was renamed.") << five;
    QTest::newRow("stop-at-line-2-one-file-before")
        << QByteArrayList{"a1", "a2", "b2"}
        << QByteArray("Rename the 1 file before line 2? 1 file would not be renamed. [y/N] ")
        << QByteArray("y\r") << 1 << QByteArray("Renamed 1 of 2 files in")
        << QByteArrayList{"a2", "b1", "b2"};
    QTest::newRow("stop-at-line-1-nothing-to-ask")
        << QByteArrayList{"a1", "a2", "b1"} << QByteArray() << QByteArray() << 1
        << QByteArray("tolvane: nothing was renamed: the batch would stop at renaming \xe2\x80\x9c"
                      "a1\xe2\x80\x9d to \xe2\x80\x9c"
                      "b1\xe2\x80\x9d: a file with that name already exists. No file would be "
                      "renamed.\r\n")
        << QByteArrayList{"a1", "a2", "b1"};
    QTest::newRow("one-file") << QByteArrayList{"a1"} << QByteArray("OK to rename 1 file? [y/N] ")
                              << QByteArray("y\r") << 0 << QByteArray("Renamed 1 file in")
                              << QByteArrayList{"b1"};
}

// Where a stop is foreseen, the terminal asks for the files before it, and yes renames those, as
// --up-to-stop does; every count of the question is in the singular for one.
void RenameCommandTest::questionAsksForFilesBeforeStop() {
    QFETCH(QByteArrayList, files);
    QFETCH(QByteArray, question);
    QFETCH(QByteArray, answer);
    QFETCH(int, status);
    QFETCH(QByteArray, told);
    QFETCH(QByteArrayList, after);
    testfiles::writeFiles(m_folder, files);
    programrun::TerminalRun terminal(Program, {u"--find"_s, u"a"_s, u"--replace"_s, u"b"_s},
                                     m_folder, environment());
    if (!question.isEmpty()) {
        QVERIFY2(terminal.waitFor(question), terminal.screen().constData());
        terminal.type(answer);
    }
    QVERIFY2(terminal.waitFor(told), terminal.screen().constData());
    QCOMPARE(terminal.finish(), status);
    if (question.isEmpty())
        QVERIFY2(!terminal.screen().contains("[y/N]"), terminal.screen().constData());
    QCOMPARE(testfiles::entries(m_folder), after);
}

void RenameCommandTest::dryRunSummaryOfStop_data() {
    QTest::addColumn<QByteArrayList>("files");
    QTest::addColumn<QString>("summary"); // exactly, on standard error
    const QString taken = u"a file with that name already exists"_s;

    QTest::newRow("stop-at-line-1") << QByteArrayList{"a1", "a2", "b1"}
                                    << u"The batch would stop at line 1, renaming \u201ca1\u201d "
                                       u"to \u201cb1\u201d: %1. No file "
                                       u"would be renamed.\n"_s.arg(taken);
    QTest::newRow("stop-at-line-2-of-2")
        << QByteArrayList{"a1", "a2", "b2"}
        << u"The batch would stop at line 2, renaming \u201ca2\u201d to \u201cb2\u201d: %1. "
           u"--up-to-stop would rename the 1 file before it; 1 file would not be renamed.\n"_s.arg(
               taken);
    QTest::newRow("stop-at-line-11")
        << (numberedNames("a", 20) + QByteArrayList{"b0010"})
        << u"The batch would stop at line 11, renaming \u201ca0010\u201d to \u201cb0010\u201d: %1. "
           u"--up-to-stop would rename the 10 files before it; 10 files would not be renamed.\n"_s
               .arg(taken);
}

// A dry run whose batch would stop counts what would be renamed, never the plan's lines.
void RenameCommandTest::dryRunSummaryOfStop() {
    QFETCH(QByteArrayList, files);
    QFETCH(QString, summary);
    testfiles::writeFiles(m_folder, files);
    const programrun::Finished dryRun =
        run({u"--find"_s, u"a"_s, u"--replace"_s, u"b"_s, u"--dry-run"_s});
    QCOMPARE(dryRun.status, 1);
    QCOMPARE(QString::fromUtf8(dryRun.errors), summary);
    QCOMPARE(testfiles::entries(m_folder), sorted(files));
}

void RenameCommandTest::questionOnTerminal_data() {
    QTest::addColumn<QByteArray>("answer"); // typed on the terminal
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArrayList>("after");
    const QByteArrayList renamed{"b1", "b2"};
    const QByteArrayList kept{"a1", "a2"};
    QTest::newRow("y") << QByteArray("y\r") << 0 << renamed;
    QTest::newRow("yes") << QByteArray("YES\r") << 0 << renamed;
    QTest::newRow("n") << QByteArray("n\r") << 1 << kept;
    QTest::newRow("enter") << QByteArray("\r") << 1 << kept;
    QTest::newRow("yes-with-more") << QByteArray("yes please\r") << 1 << kept;
    QTest::newRow("ctrl-d") << QByteArray("\x04") << 1 << kept;
    QTest::newRow("ctrl-c") << QByteArray("\x03") << 1 << kept;
}

// In a terminal the command asks before the batch; only a yes renames, and a batch not confirmed
// leaves nothing in the journal.
void RenameCommandTest::questionOnTerminal() {
    QFETCH(QByteArray, answer);
    QFETCH(int, status);
    QFETCH(QByteArrayList, after);
    testfiles::writeFiles(m_folder, {"a1", "a2"});
    programrun::TerminalRun terminal(Program, {u"--find"_s, u"a"_s, u"--replace"_s, u"b"_s},
                                     m_folder, environment());
    QVERIFY2(terminal.waitFor("a1 -> b1\r\na2 -> b2\r\nOK to rename 2 files? [y/N] "),
             terminal.screen().constData());
    terminal.type(answer);
    QCOMPARE(terminal.finish(), status);
    QCOMPARE(testfiles::entries(m_folder), after);
    if (status == 0) {
        QVERIFY2(terminal.screen().contains("Renamed 2 files in"), terminal.screen().constData());
    } else {
        QVERIFY2(terminal.screen().contains("tolvane: nothing was renamed."),
                 terminal.screen().constData());
        const programrun::Finished undo = run({u"--undo"_s});
        QCOMPARE(undo.output, QByteArray("There is no batch to undo.\n"));
    }
}

// Another program takes a planned name while the question waits: the batch stops there without
// replacing that file.
void RenameCommandTest::nameTakenBeforeYes() {
    testfiles::writeFiles(m_folder, {"a1", "a2", "a3"});
    programrun::TerminalRun terminal(Program, {u"--find"_s, u"a"_s, u"--replace"_s, u"b"_s},
                                     m_folder, environment());
    QVERIFY2(terminal.waitFor("OK to rename 3 files? [y/N] "), terminal.screen().constData());
    testfiles::writeFile(m_folder, "b2", "another program's");
    terminal.type("y\r");
    QCOMPARE(terminal.finish(), 1);
    QVERIFY2(terminal.screen().contains(
                 "tolvane: \xe2\x80\x9c"
                 "a2\xe2\x80\x9d could not be renamed to \xe2\x80\x9c"
                 "b2\xe2\x80\x9d: a file with that name already exists.\r\n1 file renamed before "
                 "it; 1 file not tried.\r\n"),
             terminal.screen().constData());
    QCOMPARE(testfiles::entries(m_folder), (QByteArrayList{"a2", "a3", "b1", "b2"}));
    QCOMPARE(testfiles::readFile(m_folder, "b2"), QByteArray("another program's"));
    QCOMPARE(testfiles::readFile(m_folder, "b1"), QByteArray("a1"));
}

// Ctrl+C on the terminal while a slow batch shows its progress: the batch stops after the rename
// in flight, says how far it got, and --undo gives exactly those files their names back.
void RenameCommandTest::ctrlCDuringBatch_data() {
    QTest::addColumn<QStringList>("rule");
    QTest::newRow("literal") << QStringList{u"--find"_s, u"slow-"_s, u"--replace"_s, u"done-"_s};
    QTest::newRow("pattern") << QStringList{u"--regex"_s, u"--find"_s, u"^slow-(\\d+)$"_s,
                                            u"--replace"_s, u"done-$1"_s};
}

void RenameCommandTest::ctrlCDuringBatch() {
    QFETCH(QStringList, rule);
    constexpr int Count = 300;
    const QByteArrayList names = numberedNames("slow-", Count);
    testfiles::writeFiles(m_folder, names);
    const auto before = testfiles::snapshot(m_folder);
    programrun::TerminalRun terminal(Program, rule + QStringList{u"--yes"_s}, m_folder,
                                     slowRenames(10));
    QVERIFY2(terminal.waitFor("\rRenamed "), terminal.screen().constData());
    QVERIFY2(terminal.waitFor(" of 300 files so far; Ctrl+C stops after the rename in progress."),
             terminal.screen().constData());
    terminal.type("\x03");
    QCOMPARE(terminal.finish(), 1);
    const int renamed = renamedCount(terminal.screen());
    QVERIFY2(renamed > 0 && renamed < Count, terminal.screen().constData());
    QVERIFY2(terminal.screen().contains(": stopped by you.\r\n"), terminal.screen().constData());
    const QByteArrayList after = testfiles::entries(m_folder);
    QCOMPARE(after.size(), Count);
    for (int i = 0; i < Count; ++i) {
        const QByteArray name =
            i < renamed ? QByteArray(names[i]).replace("slow-", "done-") : names[i];
        QCOMPARE(testfiles::readFile(m_folder, name), names[i]);
    }

    const programrun::Finished undo = run({u"--undo"_s});
    QVERIFY2(undo.status == 0, undo.errors.constData());
    QVERIFY2(undo.output.startsWith("Gave " + QByteArray::number(renamed) + " files in"),
             undo.output.constData());
    QCOMPARE(testfiles::snapshot(m_folder), before);
}

// SIGINT while the third rename is in flight: that rename is made, the fourth is not tried, and
// the journal's end says so, which --undo follows to the line. The batch runs long enough to show
// its progress, but standard error is no terminal, so it holds only the end.
void RenameCommandTest::signalDuringRename() {
    const QByteArrayList names = numberedNames("slow-", 10);
    testfiles::writeFiles(m_folder, names);
    const programrun::Finished batch =
        run({u"--find"_s, u"slow-"_s, u"--replace"_s, u"done-"_s, u"--yes"_s}, {}, Output::Captured,
            slowRenames(300, 3));
    QCOMPARE(batch.status, 1);
    QVERIFY2(batch.output.endsWith("Renamed 3 of 10 files in \xe2\x80\x9c" + m_folder.toUtf8() +
                                   "\xe2\x80\x9d.\n"),
             batch.output.constData());
    QCOMPARE(batch.errors, QByteArray("tolvane: \xe2\x80\x9cslow-0003\xe2\x80\x9d could not be "
                                      "renamed to \xe2\x80\x9c"
                                      "done-0003\xe2\x80\x9d: stopped "
                                      "by you.\n3 files renamed before it; 6 files not tried.\n"));
    QCOMPARE(testfiles::entries(m_folder),
             numberedNames("done-", 3) + numberedNames("slow-", 10).mid(3));

    const programrun::Finished undo = run({u"--undo"_s});
    QVERIFY2(undo.output.startsWith("Gave 3 files in"), undo.output.constData());
    QCOMPARE(testfiles::entries(m_folder), names);
}

// SIGINT while --undo gives back its third name (from the last line up): that name comes back,
// the seven before it keep their new names, and the next --undo goes on from there.
void RenameCommandTest::signalDuringUndo() {
    const QByteArrayList names = numberedNames("slow-", 10);
    testfiles::writeFiles(m_folder, names);
    const programrun::Finished batch =
        run({u"--find"_s, u"slow-"_s, u"--replace"_s, u"done-"_s, u"--yes"_s});
    QCOMPARE(batch.status, 0);
    QProcessEnvironment slowUndo = slowRenames(300, 3);
    slowUndo.insert(u"TOLVANE_TEST_SLOW_PREFIX"_s, u"done-"_s);

    const programrun::Finished stopped = run({u"--undo"_s}, {}, Output::Captured, slowUndo);
    QCOMPARE(stopped.status, 1);
    QVERIFY2(stopped.errors.startsWith("tolvane: you stopped giving the names back before "
                                       "\xe2\x80\x9c"
                                       "done-0006\xe2\x80\x9d"),
             stopped.errors.constData());
    QCOMPARE(testfiles::entries(m_folder),
             numberedNames("done-", 7) + numberedNames("slow-", 10).mid(7));

    const programrun::Finished rest = run({u"--undo"_s});
    QCOMPARE(rest.status, 0);
    QCOMPARE(testfiles::entries(m_folder), names);
}

void RenameCommandTest::outputLost_data() {
    QTest::addColumn<Output>("output");
    QTest::addColumn<bool>("batch");
    for (const bool batch : {false, true}) {
        const char* what = batch ? "yes" : "dry-run";
        QTest::addRow("%s-full-disk", what) << Output::FullDisk << batch;
        QTest::addRow("%s-broken-pipe", what) << Output::BrokenPipe << batch;
        QTest::addRow("%s-closed", what) << Output::Closed << batch;
    }
}

// Where the plan cannot be written (a full disk, a pipe nobody reads, no standard output at all)
// the exit status says so, and no batch runs blind.
void RenameCommandTest::outputLost() {
    QFETCH(Output, output);
    QFETCH(bool, batch);
    testfiles::writeFiles(m_folder, {"a1", "a2"});
    const programrun::Finished finished =
        run({u"--find"_s, u"a"_s, u"--replace"_s, u"b"_s, batch ? u"--yes"_s : u"--dry-run"_s}, {},
            output);
    QCOMPARE(finished.status, 1);
    QCOMPARE(testfiles::entries(m_folder), (QByteArrayList{"a1", "a2"}));
    if (batch) {
        QCOMPARE(finished.errors, QByteArray("tolvane: nothing was renamed: the plan could not be "
                                             "written to standard output.\n"));
        const programrun::Finished undo = run({u"--undo"_s});
        QCOMPARE(undo.output, QByteArray("There is no batch to undo.\n"));
    }
}

programrun::Finished RenameCommandTest::runIntoReader(const QStringList& arguments,
                                                      const QString& reader,
                                                      const QProcessEnvironment& extra) const {
    QProcessEnvironment all = environment();
    all.insert(extra);
    const QString script = u"\"$0\" \"$@\" | "_s + reader + u"; exit ${PIPESTATUS[0]}"_s;
    return programrun::run(u"/bin/bash"_s, QStringList{u"-c"_s, script, Program} + arguments,
                           m_folder, all);
}

void RenameCommandTest::pipeReadInPart_data() {
    QTest::addColumn<QString>("reader");
    QTest::addColumn<bool>("json");
    QTest::addColumn<bool>("renamed");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QByteArray>("errors");
    QTest::newRow("head")
        << u"head -2"_s << false << false << QByteArray("IMG_0000 -> L_0000\nIMG_0001 -> L_0001\n")
        << QByteArray("tolvane: nothing was renamed: the plan could not be written to standard "
                      "output.\n");
    QTest::newRow("head-bytes") << u"head -c 10"_s << false << false << QByteArray("IMG_0000 -")
                                << QByteArray("tolvane: nothing was renamed: the plan could not "
                                              "be written to standard output.\n");
    QTest::newRow("json-head") << u"head -1"_s << true << false << QByteArray("{\"line\":1,")
                               << QByteArray("tolvane: nothing was renamed: the plan could not "
                                             "be written to standard output.\n");
    QTest::newRow("tail") << u"tail -1"_s << false << true << QByteArray("Renamed 1980 files in ")
                          << QByteArray();
    QTest::newRow("read-all") << u"cat >/dev/null"_s << false << true << QByteArray()
                              << QByteArray();
}

// A plan of 1,980 lines fits in a pipe's buffer whole. A reader that stops early (head) stops the
// batch before its first rename, with a word on standard error; one that reads it all lets it
// run. The same in every run, whenever the reader goes.
void RenameCommandTest::pipeReadInPart() {
    QFETCH(QString, reader);
    QFETCH(bool, json);
    QFETCH(bool, renamed);
    QFETCH(QByteArray, output);
    QFETCH(QByteArray, errors);
    constexpr int Count = 1980;
    const QByteArrayList names = numberedNames("IMG_", Count);
    testfiles::writeFiles(m_folder, names);
    QProcessEnvironment cLocale;
    cLocale.insert(u"LC_ALL"_s, u"C"_s);
    constexpr int Runs = 5;
    for (int round = 0; round < Runs; ++round) {
        QStringList arguments{u"--find"_s, u"IMG_"_s, u"--replace"_s, u"L_"_s, u"--yes"_s};
        if (json)
            arguments << u"--json"_s;
        const programrun::Finished finished = runIntoReader(arguments, reader, cLocale);
        QCOMPARE(finished.status, renamed ? 0 : 1);
        QVERIFY2(finished.output.startsWith(output), finished.output.constData());
        QCOMPARE(finished.errors, errors);
        QCOMPARE(testfiles::entries(m_folder), renamed ? numberedNames("L_", Count) : names);
        if (renamed) {
            const programrun::Finished undo = run({u"--undo"_s});
            QVERIFY2(undo.status == 0, undo.errors.constData());
        }
    }
}

// The reader takes the whole plan and goes while the batch runs: every rename is still made,
// and standard error says what was renamed.
void RenameCommandTest::outputLostOnceRenaming() {
    const QByteArrayList names = numberedNames("slow-", 3);
    testfiles::writeFiles(m_folder, names);
    QProcessEnvironment extra = slowRenames(10);
    extra.insert(u"TOLVANE_TEST_AFTER_OUTPUT_CLOSED"_s, u"1"_s);
    const programrun::Finished finished = runIntoReader(
        {u"--find"_s, u"slow-"_s, u"--replace"_s, u"done-"_s, u"--yes"_s}, u"head -1"_s, extra);
    QCOMPARE(finished.status, 1);
    QCOMPARE(finished.output, QByteArray("slow-0000 -> done-0000\n"));
    QCOMPARE(finished.errors, "tolvane: renamed 3 files in \xe2\x80\x9c" + m_folder.toUtf8() +
                                  "\xe2\x80\x9d; the list could not be written to standard "
                                  "output.\n");
    QCOMPARE(testfiles::entries(m_folder), numberedNames("done-", 3));
    const programrun::Finished undo = run({u"--undo"_s});
    QVERIFY2(undo.status == 0, undo.errors.constData());
    QCOMPARE(testfiles::entries(m_folder), names);
}

void RenameCommandTest::undoOutputLost_data() {
    QTest::addColumn<Output>("output");
    QTest::newRow("full-disk") << Output::FullDisk;
    QTest::newRow("broken-pipe") << Output::BrokenPipe;
}

// The undo gives the names back whatever becomes of its output, and says so on standard error
// where standard output could not take it.
void RenameCommandTest::undoOutputLost() {
    QFETCH(Output, output);
    testfiles::writeFiles(m_folder, {"a1", "a2"});
    const programrun::Finished batch = run({u"--find"_s, u"a"_s, u"--replace"_s, u"b"_s, u"-y"_s});
    QVERIFY2(batch.status == 0, batch.errors.constData());
    const programrun::Finished undo = run({u"--undo"_s}, {}, output);
    QCOMPARE(undo.status, 1);
    QCOMPARE(testfiles::entries(m_folder), (QByteArrayList{"a1", "a2"}));
    QVERIFY2(undo.errors.startsWith("tolvane: gave 2 files in \xe2\x80\x9c" + m_folder.toUtf8() +
                                    "\xe2\x80\x9d their names back (the batch of "),
             undo.errors.constData());
    QVERIFY2(undo.errors.endsWith("); the list could not be written to standard output.\n"),
             undo.errors.constData());
}

void RenameCommandTest::signalFromElsewhere_data() {
    QTest::addColumn<int>("signal");
    QTest::addColumn<QByteArray>("why");
    QTest::newRow("interrupt") << int{SIGINT} << QByteArray("stopped by you");
    QTest::newRow("terminate") << int{SIGTERM} << QByteArray("stopped by the signal SIGTERM");
    QTest::newRow("hang-up") << int{SIGHUP} << QByteArray("stopped by the signal SIGHUP");
}

// A signal while the third rename is in flight stops the batch after it; SIGINT is the user's
// Ctrl+C, and a signal that another program sent is named.
void RenameCommandTest::signalFromElsewhere() {
    QFETCH(int, signal);
    QFETCH(QByteArray, why);
    const QByteArrayList names = numberedNames("slow-", 10);
    testfiles::writeFiles(m_folder, names);
    QProcessEnvironment extra = slowRenames(100, 3);
    extra.insert(u"TOLVANE_TEST_SIGNAL"_s, QString::number(signal));
    const programrun::Finished batch =
        run({u"--find"_s, u"slow-"_s, u"--replace"_s, u"done-"_s, u"--yes"_s}, {}, Output::Captured,
            extra);
    QCOMPARE(batch.status, 1);
    QCOMPARE(batch.errors, "tolvane: \xe2\x80\x9cslow-0003\xe2\x80\x9d could not be renamed to "
                           "\xe2\x80\x9c"
                           "done-0003\xe2\x80\x9d: " +
                               why + ".\n3 files renamed before it; 6 files not tried.\n");
    QCOMPARE(testfiles::entries(m_folder),
             numberedNames("done-", 3) + numberedNames("slow-", 10).mid(3));
}

void RenameCommandTest::signalBeforeFirstRename_data() {
    // The same signals, told the same way.
    signalFromElsewhere_data();
}

// A signal that comes once the plan is printed but before anything is renamed (the plan still
// waits in the pipe) renames nothing, and says so; the journal keeps no batch.
void RenameCommandTest::signalBeforeFirstRename() {
    QFETCH(int, signal);
    QFETCH(QByteArray, why);
    testfiles::writeFiles(m_folder, {"a1", "a2", "a3"});
    const programrun::Finished batch = programrun::run(
        Program, {u"--find"_s, u"a"_s, u"--replace"_s, u"b"_s, u"--yes"_s}, m_folder, environment(),
        Output::HeldUnread, [signal](pid_t pid) { ::kill(pid, signal); });
    QCOMPARE(batch.status, 1);
    QCOMPARE(batch.output, QByteArray("a1 -> b1\na2 -> b2\na3 -> b3\n"));
    QCOMPARE(batch.errors, "tolvane: nothing was renamed: " + why + ".\n");
    QCOMPARE(testfiles::entries(m_folder), (QByteArrayList{"a1", "a2", "a3"}));
    const programrun::Finished undo = run({u"--undo"_s});
    QCOMPARE(undo.output, QByteArray("There is no batch to undo.\n"));
}

void RenameCommandTest::filesNotThere_data() {
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QString>("error");
    QTest::newRow("missing-file")
        << QStringList{u"nosuch.jpg"_s}
        << u"the file or folder \u201c<folder>/nosuch.jpg\u201d does not exist."_s;
    QTest::newRow("missing-among-files")
        << QStringList{u"a1"_s, u"nosuch"_s}
        << u"the file \u201c<folder>/nosuch\u201d does not exist."_s;
    QTest::newRow("unmatched-star")
        << QStringList{u"*.jpg"_s}
        << u"no file matches \u201c*.jpg\u201d: the shell passed the pattern as it is."_s;
    QTest::newRow("unmatched-among-files")
        << QStringList{u"a1"_s, u"IMG_?[0-9].png"_s}
        << u"no file matches \u201cIMG_?[0-9].png\u201d: the shell passed the pattern as it is."_s;
}

// A FILE that is not there is named as a file that does not exist, and a pattern of the shell
// that matched nothing as such; nothing is renamed.
void RenameCommandTest::filesNotThere() {
    QFETCH(QStringList, paths);
    QFETCH(QString, error);
    testfiles::writeFiles(m_folder, {"a1", "a2"});
    for (const QString& mode : {u"--dry-run"_s, u"--yes"_s}) {
        const programrun::Finished finished =
            run(QStringList{u"--find"_s, u"a"_s, u"--replace"_s, u"b"_s, mode} + paths);
        QCOMPARE(finished.status, 2);
        QCOMPARE(QString::fromUtf8(finished.errors),
                 u"tolvane: "_s + QString(error).replace(u"<folder>"_s, m_folder) + u'\n');
        QCOMPARE(testfiles::entries(m_folder), (QByteArrayList{"a1", "a2"}));
    }
}

void RenameCommandTest::namedEntries_data() {
    QTest::addColumn<QStringList>("paths"); // in the folder; none: the folder itself
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("error"); // after "tolvane: "; "<folder>" stands for its path
    const QString both = u"a-file -> b-file\na-link -> b-link\n"_s;
    const QString notAFile = u"\u201c<folder>/%1\u201d is %2: only files and links to files are "
                             u"renamed."_s;
    const QString folderAmongFiles =
        u"\u201c<folder>/%1\u201d is %2: give one FOLDER, or only FILEs of one folder."_s;

    // The folder listed whole plans the files and links to them; named, these are planned alike.
    QTest::newRow("whole-folder") << QStringList{} << 0 << both << QString();
    QTest::newRow("every-file-named")
        << QStringList{u"a-link"_s, u"a-file"_s} << 0 << both << QString();
    QTest::newRow("file") << QStringList{u"a-file"_s} << 0 << u"a-file -> b-file\n"_s << QString();
    QTest::newRow("link-to-file") << QStringList{u"a-link"_s} << 0 << u"a-link -> b-link\n"_s
                                  << QString();
    // A hidden name is planned where it is named, as long as it is a file.
    QTest::newRow("hidden-file") << QStringList{u".a-hidden"_s} << 0
                                 << u".a-hidden -> .b-hidden\n"_s << QString();
    QTest::newRow("hidden-dangling-link")
        << QStringList{u".a-hidden-dangling"_s} << 2 << QString()
        << notAFile.arg(u".a-hidden-dangling"_s,
                        u"a dangling symbolic link (what it points to is not there)"_s);
    // What is no file is refused, named with what it is, alone or among files.
    QTest::newRow("dangling-link")
        << QStringList{u"a-dangling"_s} << 2 << QString()
        << notAFile.arg(u"a-dangling"_s,
                        u"a dangling symbolic link (what it points to is not there)"_s);
    QTest::newRow("dangling-link-among-files")
        << QStringList{u"a-file"_s, u"a-dangling"_s} << 2 << QString()
        << notAFile.arg(u"a-dangling"_s,
                        u"a dangling symbolic link (what it points to is not there)"_s);
    QTest::newRow("link-to-fifo") << QStringList{u"a-file"_s, u"a-fifo-link"_s} << 2 << QString()
                                  << notAFile.arg(u"a-fifo-link"_s,
                                                  u"a symbolic link to a named pipe"_s);
    QTest::newRow("fifo") << QStringList{u"a-fifo"_s, u"a-file"_s} << 2 << QString()
                          << notAFile.arg(u"a-fifo"_s, u"a named pipe"_s);
    QTest::newRow("link-to-device") << QStringList{u"a-file"_s, u"a-null"_s} << 2 << QString()
                                    << notAFile.arg(u"a-null"_s, u"a symbolic link to a device"_s);
    QTest::newRow("link-to-itself")
        << QStringList{u"a-file"_s, u"a-loop"_s} << 2 << QString()
        << notAFile.arg(u"a-loop"_s, u"a symbolic link that cannot be followed (too many levels "
                                     u"of symbolic links)"_s);
    QTest::newRow("folder") << QStringList{u"a-file"_s, u"a-folder"_s} << 2 << QString()
                            << folderAmongFiles.arg(u"a-folder"_s, u"a folder"_s);
    QTest::newRow("link-to-folder")
        << QStringList{u"a-file"_s, u"a-folder-link"_s} << 2 << QString()
        << folderAmongFiles.arg(u"a-folder-link"_s, u"a symbolic link to a folder"_s);
}

// FILEs are what the folder's listing shows as files: regular files and links to them. Anything
// else named is refused with what it is, and nothing is renamed. Nothing is opened: a FIFO
// would block its reader.
void RenameCommandTest::namedEntries() {
    QFETCH(QStringList, paths);
    QFETCH(int, status);
    QFETCH(QString, output);
    QFETCH(QString, error);
    testfiles::writeFiles(m_folder, {"a-file", ".a-hidden"});
    const auto link = [this](const char* target, const char* name) {
        return ::symlink(target, testfiles::nativePath(m_folder, name).constData()) == 0;
    };
    QVERIFY(link("a-file", "a-link"));
    QVERIFY(link("nowhere", "a-dangling"));
    QVERIFY(link("nowhere", ".a-hidden-dangling"));
    QCOMPARE(::mkfifo(testfiles::nativePath(m_folder, "a-fifo").constData(), 0600), 0);
    QVERIFY(link("a-fifo", "a-fifo-link"));
    QVERIFY(link("/dev/null", "a-null"));
    QVERIFY(link("a-loop", "a-loop"));
    QVERIFY(QDir(m_folder).mkdir(u"a-folder"_s));
    QVERIFY(link("a-folder", "a-folder-link"));
    const QByteArrayList before = testfiles::entries(m_folder);
    for (QString& path : paths)
        path.prepend(m_folder + u'/');

    for (const QString& mode : {u"--dry-run"_s, u"--yes"_s}) {
        const programrun::Finished finished =
            run(QStringList{u"--find"_s, u"a-"_s, u"--replace"_s, u"b-"_s, mode} + paths);
        QVERIFY2(finished.status == status, finished.errors.constData());
        if (status != 0) {
            QCOMPARE(finished.output, QByteArray());
            QCOMPARE(QString::fromUtf8(finished.errors),
                     u"tolvane: "_s + QString(error).replace(u"<folder>"_s, m_folder) + u'\n');
            QCOMPARE(testfiles::entries(m_folder), before);
        } else if (mode == u"--dry-run") {
            QCOMPARE(QString::fromUtf8(finished.output), output);
        }
    }
}

void RenameCommandTest::numberStyle_data() {
    QTest::addColumn<QStringList>("locale"); // NAME=VALUE
    QTest::addColumn<QString>("separator");
    QTest::newRow("c") << QStringList{u"LC_ALL=C"_s} << QString();
    QTest::newRow("posix") << QStringList{u"LANG=POSIX"_s} << QString();
    QTest::newRow("c-utf8") << QStringList{u"LANG=C.UTF-8"_s} << QString();
    QTest::newRow("none") << QStringList{} << QString();
    QTest::newRow("numbers-c") << QStringList{u"LANG=en_US.UTF-8"_s, u"LC_NUMERIC=C"_s}
                               << QString();
    QTest::newRow("numbers-english")
        << QStringList{u"LANG=C.UTF-8"_s, u"LC_NUMERIC=en_US.UTF-8"_s} << u","_s;
    QTest::newRow("english") << QStringList{u"LANG=en_GB.UTF-8"_s} << u","_s;
    QTest::newRow("german") << QStringList{u"LC_ALL=de_DE.UTF-8"_s} << u"."_s;
}

// Every count and line number the terminal writes is grouped as the locale for numbers groups
// them, and not at all in the C locale: the plan's summary, the batch's end and its stop alike.
void RenameCommandTest::numberStyle() {
    QFETCH(QStringList, locale);
    QFETCH(QString, separator);
    // 1,200 files, the 1,101st of which finds its new name taken.
    QByteArrayList names = numberedNames("a", 1200);
    testfiles::writeFiles(m_folder, names + QByteArrayList{"b1100"});
    QProcessEnvironment extra;
    for (const QString& name : {u"LANG"_s, u"LC_ALL"_s, u"LC_NUMERIC"_s, u"LANGUAGE"_s})
        extra.insert(name, QString());
    for (const QString& setting : locale)
        extra.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));
    const auto number = [&separator](int value) {
        QString digits = QString::number(value);
        if (!separator.isEmpty() && value >= 1000)
            digits.insert(digits.size() - 3, separator);
        return digits;
    };
    // The terminal's own question counts in the same style.
    QProcessEnvironment asked = environment();
    asked.insert(extra);
    {
        programrun::TerminalRun terminal(Program, {u"--find"_s, u"a"_s, u"--replace"_s, u"c"_s},
                                         m_folder, asked);
        const QByteArray question = u"OK to rename %1 files? [y/N] "_s.arg(number(1200)).toUtf8();
        QVERIFY2(terminal.waitFor(question), terminal.screen().right(300).constData());
        terminal.type("n\r");
        QCOMPARE(terminal.finish(), 1);
    }
    const programrun::Finished dryRun = run(
        {u"--find"_s, u"a"_s, u"--replace"_s, u"b"_s, u"--dry-run"_s}, {}, Output::Captured, extra);
    QCOMPARE(dryRun.status, 1);
    const programrun::Finished batch =
        run({u"--find"_s, u"a"_s, u"--replace"_s, u"b"_s, u"--up-to-stop"_s}, {}, Output::Captured,
            extra);
    QCOMPARE(batch.status, 1);
    const QString said = QString::fromUtf8(dryRun.errors + batch.output + batch.errors)
                             .remove(m_folder)
                             .remove(QRegularExpression(u"[ab]\\d{4}"_s));
    for (const QString& expected :
         {u"line %1"_s.arg(number(1101)), u"%1 files"_s.arg(number(1200)),
          u"%1 of %2 files"_s.arg(number(1100), number(1200)), u"99 files not tried"_s})
        QVERIFY2(said.contains(expected), qPrintable(expected + u" in:\n"_s + said));
    // No number of four digits or more is written another way.
    const QRegularExpression otherStyle(separator.isEmpty() ? u"\\d[,.]\\d{3}"_s : u"\\d{4}"_s);
    QVERIFY2(!said.contains(otherStyle), qPrintable(said));
    QCOMPARE(testfiles::entries(m_folder).size(), 1201);
}

// Characters that show as nothing or as a space are escaped as their bytes, in the plan and in the
// messages alike; bash in the C locale reads each name back to its very bytes.
void RenameCommandTest::invisibleCharactersReadBack() {
    const QByteArrayList names{"X\xe3\x85\xa4", // U+3164 Hangul filler
                               "X\xe2\x80\x8b"
                               "end", // U+200B zero width space
                               "X\xc2\xa0"
                               "nbsp", // U+00A0 no-break space
                               "X\xe2\x80\x83"
                               "em",            // U+2003 em space
                               "X\xef\xb8\x8f", // U+FE0F variation selector
                               "X\xe1\x85\x9f"
                               "f",                 // U+115F Hangul choseong filler
                               "X\xf3\xa0\x84\x80", // U+E0100 variation selector
                               "X\xc2\xad"
                               "soft", // U+00AD soft hyphen
                               "X\xe2\x80\xa8"
                               "line", // U+2028 line separator
                               "X\xef\xbe\xa0"
                               "half", // U+FFA0 halfwidth filler
                               "X\xef\xbb\xbf"
                               "bom"}; // U+FEFF byte order mark
    testfiles::writeFiles(m_folder, names + QByteArrayList{"Y\xe2\x80\x8b"
                                                           "end"});
    const programrun::Finished plan =
        run({u"--find"_s, u"X"_s, u"--replace"_s, u"Y"_s, u"--dry-run"_s});
    QCOMPARE(plan.status, 1); // the name taken by "Y<U+200B>end"
    // Nothing but ASCII, the quotation marks of the messages aside.
    const QByteArray said = QByteArray(plan.output + plan.errors)
                                .replace("\xe2\x80\x9c", "")
                                .replace("\xe2\x80\x9d", "");
    for (const char byte : said)
        QVERIFY2(static_cast<unsigned char>(byte) < 0x80, said.constData());
    QVERIFY2(plan.errors.contains("$'X\\xE2\\x80\\x8Bend'") &&
                 plan.errors.contains("$'Y\\xE2\\x80\\x8Bend'"),
             plan.errors.constData());

    // Bash in the C locale reads each name back to its bytes.
    const QString wrong = wrongReadingBack(plan.output, names, u"C"_s);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

void RenameCommandTest::blockerNamed_data() {
    QTest::addColumn<QString>("blocker");
    QTest::addColumn<QString>("words");
    QTest::newRow("file") << u"file"_s << u"a file with that name already exists"_s;
    QTest::newRow("folder") << u"folder"_s << u"a folder with that name already exists"_s;
    QTest::newRow("link") << u"link"_s << u"a symbolic link with that name already exists"_s;
    QTest::newRow("dangling-link")
        << u"dangling-link"_s << u"a symbolic link with that name already exists"_s;
    QTest::newRow("pipe") << u"pipe"_s
                          << u"a special file (a named pipe, a socket or a device) with that name "
                             u"already exists"_s;
}

// What bears the name a line would take is named as what it is, in the dry run's forecast, in the
// batch's stop, in the undo's forecast and in the undo's stop.
void RenameCommandTest::blockerNamed() {
    QFETCH(QString, blocker);
    QFETCH(QString, words);
    const auto block = [&](const QString& name) {
        const QString path = m_folder + u'/' + name;
        if (blocker == u"file")
            testfiles::writeFile(m_folder, name.toUtf8(), "another program's");
        else if (blocker == u"folder")
            QVERIFY(QDir().mkdir(path));
        else if (blocker == u"link")
            QVERIFY(QFile::link(m_folder + u"/c"_s, path));
        else if (blocker == u"dangling-link")
            QVERIFY(QFile::link(u"nowhere"_s, path));
        else
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    };
    testfiles::writeFiles(m_folder, {"a1", "a2", "c"});
    block(u"b2"_s);
    const QStringList ab{u"--find"_s, u"a"_s, u"--replace"_s, u"b"_s};

    const programrun::Finished look = run(ab + QStringList{u"--dry-run"_s});
    QCOMPARE(look.status, 1);
    QVERIFY2(look.output.contains(u"a2 -> b2  # stops here: %1\n"_s.arg(words).toUtf8()),
             look.output.constData());
    const programrun::Finished batch = run(ab + QStringList{u"--yes"_s});
    QCOMPARE(batch.status, 1);
    QVERIFY2(batch.errors.contains(words.toUtf8()), batch.errors.constData());
    QVERIFY(QFileInfo::exists(m_folder + u"/a2"_s));

    // The undo would give b1 its name back, where the same kind of entry now bears it.
    QVERIFY(QFile::remove(m_folder + u"/b2"_s) || QDir(m_folder).rmdir(u"b2"_s));
    const programrun::Finished whole = run(ab + QStringList{u"--yes"_s});
    QVERIFY2(whole.status == 0, whole.errors.constData());
    block(u"a1"_s);
    const programrun::Finished undoLook = run({u"--undo"_s, u"--dry-run"_s});
    QCOMPARE(undoLook.status, 1);
    QVERIFY2(undoLook.output.contains(words.toUtf8()) || undoLook.errors.contains(words.toUtf8()),
             undoLook.errors.constData());
    const programrun::Finished undo = run({u"--undo"_s});
    QCOMPARE(undo.status, 1);
    QVERIFY2(undo.errors.contains(words.toUtf8()), undo.errors.constData());
    QVERIFY(QFileInfo::exists(m_folder + u"/b1"_s));
}

// The same names in NFC and in NFD, with a mark after, in another case, and with the rest of the
// name in the other form: the literal find, -i and --regex find a name in either form as typed,
// -i finds all that the literal find does, and what lies outside a match keeps its bytes.
void RenameCommandTest::everyFindSeesBothForms_data() {
    QTest::addColumn<QByteArrayList>("files");
    QTest::addColumn<QStringList>("arguments"); // the rule's; --dry-run, then --yes are added
    QTest::addColumn<QByteArray>("plan");       // the dry run's standard output, exactly
    QTest::addColumn<QByteArrayList>("after");  // every entry after the batch

    const QString composed = u"caf\u00e9"_s;
    const QString decomposed = u"cafe\u0301"_s;
    const auto find = [](const QString& text, const QString& replace, const QStringList& more) {
        return more + QStringList{u"--find"_s, text, u"--replace"_s, replace};
    };
    // The files: 1 in NFC, 2 in NFD, 3 an "e" with an acute and a dot below (another letter,
    // holding the NFD one's code units), 4 in capitals, 4 and 5 with an NFD "é" after the match.
    const QByteArray nfc1 = "caf\xc3\xa9-1.txt";
    const QByteArray nfd2 = "cafe\xcc\x81-2.txt";
    const QByteArray dot3 = "cafe\xcc\x81\xcc\xa3-3.txt";
    const QByteArray caps4 = "CAFE\xcc\x81-e\xcc\x81-4.txt";
    const QByteArray nfc5 = "caf\xc3\xa9-e\xcc\x81-5.txt";
    const QByteArrayList files{nfc1, nfd2, dot3, caps4, nfc5};
    QTest::newRow("literal-composed")
        << files << find(composed, u"X"_s, {})
        << QByteArray(nfd2 + " -> X-2.txt\n" + nfc1 + " -> X-1.txt\n" + nfc5 +
                      " -> X-e\xcc\x81-5.txt\n")
        << QByteArrayList{"X-1.txt", "X-2.txt", dot3, caps4, "X-e\xcc\x81-5.txt"};
    QTest::newRow("literal-decomposed")
        << files << find(decomposed, u"X"_s, {})
        << QByteArray(nfd2 + " -> X-2.txt\n" + dot3 + " -> X\xcc\xa3-3.txt\n" + nfc1 +
                      " -> X-1.txt\n" + nfc5 + " -> X-e\xcc\x81-5.txt\n")
        << QByteArrayList{"X-1.txt", "X-2.txt", "X\xcc\xa3-3.txt", caps4, "X-e\xcc\x81-5.txt"};
    QTest::newRow("ignore-case-composed")
        << files << find(u"CAF\u00c9"_s, u"X"_s, {u"-i"_s})
        << QByteArray(nfd2 + " -> X-2.txt\n" + caps4 + " -> X-e\xcc\x81-4.txt\n" + nfc1 +
                      " -> X-1.txt\n" + nfc5 + " -> X-e\xcc\x81-5.txt\n")
        << QByteArrayList{"X-1.txt", "X-2.txt", dot3, "X-e\xcc\x81-4.txt", "X-e\xcc\x81-5.txt"};
    QTest::newRow("ignore-case-decomposed")
        << files << find(u"CAFE\u0301"_s, u"X"_s, {u"-i"_s})
        << QByteArray(nfd2 + " -> X-2.txt\n" + caps4 + " -> X-e\xcc\x81-4.txt\n" + dot3 +
                      " -> X\xcc\xa3-3.txt\n" + nfc1 + " -> X-1.txt\n" + nfc5 +
                      " -> X-e\xcc\x81-5.txt\n")
        << QByteArrayList{"X-1.txt", "X-2.txt", "X\xcc\xa3-3.txt", "X-e\xcc\x81-4.txt",
                          "X-e\xcc\x81-5.txt"};
    // The group holds the name's own code units, in the name's form.
    QTest::newRow("pattern-composed")
        << files << find(u"caf(\u00e9)"_s, u"X$1"_s, {u"--regex"_s})
        << QByteArray(nfd2 + " -> Xe\xcc\x81-2.txt\n" + nfc1 + " -> X\xc3\xa9-1.txt\n" + nfc5 +
                      " -> X\xc3\xa9-e\xcc\x81-5.txt\n")
        << QByteArrayList{"X\xc3\xa9-1.txt", "Xe\xcc\x81-2.txt", dot3, caps4,
                          "X\xc3\xa9-e\xcc\x81-5.txt"};
    QTest::newRow("pattern-decomposed")
        << files << find(u"caf(e\u0301)"_s, u"X$1"_s, {u"--regex"_s})
        << QByteArray(nfd2 + " -> Xe\xcc\x81-2.txt\n" + dot3 + " -> Xe\xcc\x81\xcc\xa3-3.txt\n" +
                      nfc1 + " -> X\xc3\xa9-1.txt\n" + nfc5 + " -> X\xc3\xa9-e\xcc\x81-5.txt\n")
        << QByteArrayList{"X\xc3\xa9-1.txt", "Xe\xcc\x81-2.txt", "Xe\xcc\x81\xcc\xa3-3.txt", caps4,
                          "X\xc3\xa9-e\xcc\x81-5.txt"};
    QTest::newRow("pattern-ignoring-case")
        << files << find(u"CAF\u00c9"_s, u"X"_s, {u"--regex"_s, u"-i"_s})
        << QByteArray(nfd2 + " -> X-2.txt\n" + caps4 + " -> X-e\xcc\x81-4.txt\n" + nfc1 +
                      " -> X-1.txt\n" + nfc5 + " -> X-e\xcc\x81-5.txt\n")
        << QByteArrayList{"X-1.txt", "X-2.txt", dot3, "X-e\xcc\x81-4.txt", "X-e\xcc\x81-5.txt"};
}

// Each find sees a name in either Unicode form, as a rule is tried: shown, carried out, undone.
void RenameCommandTest::everyFindSeesBothForms() {
    rules();
}

QTEST_GUILESS_MAIN(RenameCommandTest)
#include "tst_RenameCommand.moc"

// What the undo would give back is shown as the undo would give it, by its own checks: the last
// line first, where it would stop and why, and the lines after that not tried. A look changes
// nothing, the journal included, and says the same twice; the undo then does what it showed.
void RenameCommandTest::undoLookedAtFirst_data() {
    QTest::addColumn<QString>("change");       // what another program did after the batch
    QTest::addColumn<int>("status");           // of the look and of the undo
    QTest::addColumn<QByteArray>("output");    // the look's, exactly
    QTest::addColumn<QString>("summary");      // a pattern for what follows "would get ... back"
    QTest::addColumn<QByteArrayList>("after"); // every entry after the undo

    const auto stop = [](const char* why) {
        return "b3 -> a3\nb2 -> a2  # stops here: " + QByteArray(why) + "\nb1 -> a1  # not tried\n";
    };
    const auto stopSummary = [](const QString& why) {
        return u"; the undo would stop at \u201cb2\u201d, which would not get its name "
               u"\u201ca2\u201d "
               u"back: %1\\. 1 file would get its name back before it\\."_s.arg(why);
    };
    QTest::newRow("as-left") << u"none"_s << 0 << QByteArray("b3 -> a3\nb2 -> a2\nb1 -> a1\n")
                             << u"\\."_s << QByteArrayList{"a1", "a2", "a3"};
    QTest::newRow("moved-away") << u"moved"_s << 1 << stop("the file or folder no longer exists")
                                << stopSummary(u"the file or folder no longer exists"_s)
                                << QByteArrayList{"a3", "b1"};
    QTest::newRow("old-name-taken")
        << u"taken"_s << 1 << stop("a file with that name already exists")
        << stopSummary(u"a file with that name already exists"_s)
        << QByteArrayList{"a2", "a3", "b1", "b2"};
    QTest::newRow("folder-in-its-place")
        << u"folder"_s << 1 << stop("a folder bears that name now, not the file the batch renamed")
        << stopSummary(u"a folder bears that name now, not the file the batch renamed"_s)
        << QByteArrayList{"a3", "b1", "b2"};
    QTest::newRow("other-file-in-its-place")
        << u"other-file"_s << 1
        << stop("another file bears that name now, not the one the batch renamed")
        << stopSummary(u"another file bears that name now, not the one the batch renamed"_s)
        << QByteArrayList{"a3", "b1", "b2"};
}

void RenameCommandTest::undoLookedAtFirst() {
    QFETCH(QString, change);
    QFETCH(int, status);
    QFETCH(QByteArray, output);
    QFETCH(QString, summary);
    QFETCH(QByteArrayList, after);
    testfiles::writeFiles(m_folder, {"a1", "a2", "a3"});
    const programrun::Finished batch = run({u"--find"_s, u"a"_s, u"--replace"_s, u"b"_s, u"-y"_s});
    QVERIFY2(batch.status == 0, batch.errors.constData());
    if (change == u"moved") {
        QVERIFY(QFile::rename(m_folder + u"/b2"_s, m_root->path() + u"/b2"_s));
    } else if (change == u"taken") {
        testfiles::writeFile(m_folder, "a2", "another program's");
    } else if (change == u"folder") {
        QVERIFY(QFile::remove(m_folder + u"/b2"_s));
        QVERIFY(QDir(m_folder).mkdir(u"b2"_s));
    } else if (change == u"other-file") {
        // Made while the file still is, so that it cannot get the file's inode number.
        testfiles::writeFile(m_root->path(), "b2", "another program's");
        QVERIFY(QFile::remove(m_folder + u"/b2"_s));
        QVERIFY(QFile::rename(m_root->path() + u"/b2"_s, m_folder + u"/b2"_s));
    }
    const auto folderBefore = testfiles::snapshot(m_folder);
    const auto journalBefore = journal();

    const programrun::Finished look = run({u"--undo"_s, u"--dry-run"_s});
    QCOMPARE(look.status, status);
    QCOMPARE(look.output, output);
    const QString expected =
        u"^3 files in \u201c%1\u201d would get their names back \\(the batch "
        u"of [^)]+\\)%2\n$"_s.arg(QRegularExpression::escape(m_folder), summary);
    QVERIFY2(QRegularExpression(expected).match(QString::fromUtf8(look.errors)).hasMatch(),
             look.errors.constData());
    QCOMPARE(testfiles::snapshot(m_folder), folderBefore);
    QCOMPARE(journal(), journalBefore);
    const programrun::Finished again = run({u"--undo"_s, u"-n"_s});
    QCOMPARE(again.status, status);
    QCOMPARE(again.output, look.output);
    QCOMPARE(again.errors, look.errors);
    QCOMPARE(journal(), journalBefore);

    const programrun::Finished undo = run({u"--undo"_s});
    QVERIFY2(undo.status == status, undo.errors.constData());
    QCOMPARE(testfiles::entries(m_folder), after);
}

// --json prints the undo's lines, looked at or carried out, as strict JSON, each name's bytes in
// its _base64 twin where they are not UTF-8.
void RenameCommandTest::undoAsJson() {
    testfiles::writeFiles(m_folder, {"a1", "a2\xff", "a3"});
    const programrun::Finished batch = run({u"--find"_s, u"a"_s, u"--replace"_s, u"b"_s, u"-y"_s});
    QVERIFY2(batch.status == 0, batch.errors.constData());
    QVERIFY(QFile::rename(m_folder + u"/b1"_s, m_root->path() + u"/b1"_s));
    // The lines of the undo, from the last line of the batch up, the first stopping at b1, which
    // is gone; then the end, with these fields besides.
    const auto check = [&](const programrun::Finished& finished, const QString& type,
                           const QStringList& states, const QVariantMap& end) {
        QCOMPARE(finished.status, 1);
        QVERIFY2(isJsonLines(finished.output), finished.output.constData());
        const QList<QJsonObject> lines = jsonObjects(finished.output);
        QCOMPARE(lines.size(), 4);
        const QByteArrayList from{"b3", "b2\xff", "b1"};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(lines[i][u"type"_s].toString(), type);
            QCOMPARE(lines[i][u"line"_s].toInt(), 3 - i);
            QCOMPARE(bytesOf(lines[i], u"old"_s), from[i]);
            QCOMPARE(bytesOf(lines[i], u"new"_s), QByteArray(from[i]).replace('b', 'a'));
            QCOMPARE(lines[i][u"state"_s].toString(), states[i]);
        }
        QCOMPARE(lines[1][u"old"_s].toString(), u"b2\uFFFD"_s);
        QCOMPARE(lines[2][u"reason"_s].toString(), u"the file or folder no longer exists"_s);
        QCOMPARE(lines[3][u"type"_s].toString(), type + u"-end"_s);
        QCOMPARE(lines[3][u"folder"_s].toString(), m_folder);
        QCOMPARE(lines[3][u"reason"_s].toString(), u"the file or folder no longer exists"_s);
        QVERIFY(QDateTime::fromString(lines[3][u"batch_time"_s].toString(), Qt::ISODate).isValid());
        for (auto field = end.cbegin(); field != end.cend(); ++field)
            QCOMPARE(lines[3][field.key()].toInt(), field.value().toInt());
    };

    const auto journalBefore = journal();
    const programrun::Finished look = run({u"--undo"_s, u"--dry-run"_s, u"--json"_s});
    check(look, u"undo-plan"_s, {u"rename"_s, u"rename"_s, u"stop"_s},
          {{u"lines"_s, 3}, {u"stop_line"_s, 1}});
    QVERIFY2(look.errors.startsWith("3 files in "), look.errors.constData());
    QCOMPARE(journal(), journalBefore);

    const programrun::Finished undo = run({u"--undo"_s, u"--json"_s});
    check(undo, u"undo"_s, {u"renamed"_s, u"renamed"_s, u"refused"_s},
          {{u"planned"_s, 3}, {u"renamed"_s, 2}, {u"refused_line"_s, 1}, {u"not_tried"_s, 0}});
    QVERIFY2(undo.errors.startsWith("tolvane: \xe2\x80\x9c"
                                    "b1"),
             undo.errors.constData());
    QCOMPARE(testfiles::entries(m_folder), (QByteArrayList{"a2\xff", "a3"}));
}

// A batch killed in the middle has no end in the journal: a look at its undo finds how far it got
// from the disk, and leaves the journal without an end still, for the undo to settle.
void RenameCommandTest::killedBatchLookedAt() {
    constexpr int Count = 300;
    const QByteArrayList names = numberedNames("slow-", Count);
    testfiles::writeFiles(m_folder, names);
    const auto before = testfiles::snapshot(m_folder);
    {
        programrun::TerminalRun terminal(
            Program, {u"--find"_s, u"slow-"_s, u"--replace"_s, u"done-"_s, u"--yes"_s}, m_folder,
            slowRenames(10));
        QVERIFY2(terminal.waitFor(" of 300 files so far"), terminal.screen().constData());
    } // killed
    const QByteArrayList entries = testfiles::entries(m_folder);
    const auto renamed =
        std::count_if(entries.cbegin(), entries.cend(),
                      [](const QByteArray& name) { return name.startsWith("done-"); });
    QVERIFY(renamed > 0 && renamed < Count);
    const auto folderBefore = testfiles::snapshot(m_folder);
    const auto journalBefore = journal();
    QCOMPARE(journalBefore.size(), 1U); // the batch's record alone

    const programrun::Finished look = run({u"--undo"_s, u"--dry-run"_s});
    QVERIFY2(look.status == 0, look.errors.constData());
    const QByteArrayList lines = look.output.chopped(1).split('\n');
    QCOMPARE(lines.size(), renamed);
    const QByteArray last = names[renamed - 1];
    QCOMPARE(lines.first(), QByteArray(last).replace("slow-", "done-") + " -> " + last);
    QCOMPARE(testfiles::snapshot(m_folder), folderBefore);
    QCOMPARE(journal(), journalBefore);

    const programrun::Finished undo = run({u"--undo"_s});
    QVERIFY2(undo.status == 0, undo.errors.constData());
    QVERIFY2(undo.output.contains("did not finish"), undo.output.constData());
    QCOMPARE(testfiles::snapshot(m_folder), before);
}

// With no batch left to undo, a look says so as the undo does, and ends with the same status.
void RenameCommandTest::nothingToUndoLookedAt() {
    testfiles::writeFiles(m_folder, {"a1"});
    for (int round = 0; round < 2; ++round) {
        const programrun::Finished undo = run({u"--undo"_s});
        const programrun::Finished look = run({u"--undo"_s, u"--dry-run"_s});
        QCOMPARE(look.status, undo.status);
        QCOMPARE(look.status, 0);
        QCOMPARE(look.output, QByteArray("There is no batch to undo.\n"));
        QCOMPARE(look.output, undo.output);
        // A script reads JSON lines alone on standard output.
        const programrun::Finished json = run({u"--undo"_s, u"--dry-run"_s, u"--json"_s});
        QCOMPARE(json.status, 0);
        QCOMPARE(json.output, QByteArray());
        QCOMPARE(json.errors, QByteArray("tolvane: there is no batch to undo.\n"));
        // Then a batch given back whole leaves nothing to undo either.
        const programrun::Finished batch =
            run({u"--find"_s, u"a"_s, u"--replace"_s, u"b"_s, u"-y"_s});
        QVERIFY2(batch.status == 0, batch.errors.constData());
        QVERIFY2(run({u"--undo"_s}).status == 0, "the undo");
    }
}

// A pattern that backtracks without end gives up on a name within its limits: that name is a
// refusal foreseen in the plan, shown in the dry run and the JSON, where the batch stops, and
// never taken for a name the pattern does not match.
void RenameCommandTest::patternGivesUp_data() {
    QTest::addColumn<QByteArrayList>("files");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("output");       // a pattern
    QTest::addColumn<QString>("errors");       // a pattern
    QTest::addColumn<QByteArrayList>("after"); // every entry afterwards; empty: as before

    // "(a+)+b" tries every way of splitting the a's before it finds the "ab" at the end.
    const QByteArray stuck = QByteArray(25, 'a') + "cab";
    const QString stuckText = QString::fromLatin1(stuck);
    const QStringList nested = regex(u"(a+)+b"_s, u"X"_s);
    const QByteArrayList among{"1ab", "2ab", "3" + stuck, "4ab"};
    const QString gaveUp = u"the pattern gave up on this name"_s;
    const QString plan = u"^1ab -> 1X\n2ab -> 2X\n3%1 -> 3%1  # stops here: %2\n4ab -> 4X  # not "
                         u"tried\n"_s.arg(stuckText, gaveUp);

    QTest::newRow("dry-run") << among << (nested + QStringList{u"--dry-run"_s}) << 1
                             << plan + u"$"_s << gaveUp << QByteArrayList{};
    QTest::newRow("json") << among << (nested + QStringList{u"--dry-run"_s, u"--json"_s}) << 1
                          << u"\n\\{\"line\":3,[^\n]*\"reason\":\"%1\",\"state\":\"stop\""_s.arg(
                                 gaveUp)
                          << QString() << QByteArrayList{};
    QTest::newRow("yes-renames-nothing") << among << (nested + QStringList{u"--yes"_s}) << 1 << plan
                                         << u"^tolvane: .*"_s + gaveUp << QByteArrayList{};
    QTest::newRow("up-to-stop") << among << (nested + QStringList{u"--up-to-stop"_s}) << 1 << plan
                                << u"^tolvane: .*"_s + gaveUp
                                << QByteArrayList{"1X", "2X", "3" + stuck, "4ab"};
    // The first match is found, the second gives up: the name is not half replaced.
    const QByteArray second = "ab" + QByteArray(22, 'a') + "cab";
    QTest::newRow("second-match-gives-up")
        << QByteArrayList{second} << (nested + QStringList{u"--yes"_s}) << 1
        << u"^%1 -> %1  # stops here: %2\n$"_s.arg(QString::fromLatin1(second), gaveUp) << gaveUp
        << QByteArrayList{};
    // "$0" puts back what was found: no name changes, but the one the pattern gave up on is
    // refused all the same.
    QTest::newRow("refused-though-unchanged")
        << QByteArrayList{"1ab", "2" + stuck}
        << (regex(u"(a+)+b"_s, u"$0"_s) + QStringList{u"-n"_s}) << 1
        << u"^2%1 -> 2%1  # stops here: %2\n$"_s.arg(stuckText, gaveUp) << gaveUp
        << QByteArrayList{};
    // A thousand such names end within the test's time, each refused in a moment.
    QByteArrayList thousand;
    for (int i = 0; i < 1000; ++i)
        thousand << QByteArray(22, 'a') + "cab" + QByteArray::number(i).rightJustified(4, '0');
    const QString first = QString::fromLatin1(thousand.front());
    QTest::newRow("thousand-names")
        << thousand << (nested + QStringList{u"--dry-run"_s}) << 1
        << u"^%1 -> %1  # stops here: %2\n(?:[a-z0-9]++ -> [a-z0-9]++  # not tried\n)*"
           u"[a-z]+0999 -> [a-z]+0999  # not tried\n$"_s.arg(first, gaveUp)
        << gaveUp << QByteArrayList{};
}

void RenameCommandTest::patternGivesUp() {
    QFETCH(QByteArrayList, files);
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, output);
    QFETCH(QString, errors);
    QFETCH(QByteArrayList, after);
    testfiles::writeFiles(m_folder, files);
    const QByteArrayList before = testfiles::entries(m_folder);

    const programrun::Finished finished = run(arguments);
    QVERIFY2(finished.status == status, finished.errors.constData());
    QVERIFY2(QRegularExpression(output).match(QString::fromUtf8(finished.output)).hasMatch(),
             finished.output.constData());
    QVERIFY2(QRegularExpression(errors).match(QString::fromUtf8(finished.errors)).hasMatch(),
             finished.errors.constData());
    QCOMPARE(testfiles::entries(m_folder), after.isEmpty() ? before : sorted(after));
}

// "$" and digits: all the digits are the group's number, and a number the pattern has no group
// for is refused, naming how to write a group followed by digits.
void RenameCommandTest::groupNumbers_data() {
    QTest::addColumn<QStringList>("arguments"); // --dry-run is added; the file is "abcdefghij"
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("output"); // exactly
    QTest::addColumn<QString>("errors");    // a pattern

    const QString ten = u"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)"_s;
    QTest::newRow("ten-groups") << regex(ten, u"$10-$1"_s) << 0 << QByteArray("abcdefghij -> j-a\n")
                                << u"^[^\n]*\n$"_s;
    QTest::newRow("ten-groups-braces")
        << regex(ten, u"${10}${1}0"_s) << 0 << QByteArray("abcdefghij -> ja0\n") << u"^[^\n]*\n$"_s;
    QTest::newRow("two-groups")
        << regex(u"(a)(b)"_s, u"$10"_s) << 2 << QByteArray()
        << u"^tolvane: --replace refers to \\$10, but the pattern has no group of that number: "
           u".*\\$\\{1\\}0 is group 1 followed by 0"_s;
    QTest::newRow("group-then-digit")
        << regex(u"(a)(b)"_s, u"${1}0"_s) << 0 << QByteArray("abcdefghij -> a0cdefghij\n")
        << u"^[^\n]*\n$"_s;
    QTest::newRow("many-digits")
        << regex(u"(a)"_s, u"$123"_s) << 2 << QByteArray()
        << u"^tolvane: --replace refers to \\$123, .*\\$\\{1\\}23 is group 1 followed by 23"_s;
}

void RenameCommandTest::groupNumbers() {
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QByteArray, output);
    QFETCH(QString, errors);
    testfiles::writeFiles(m_folder, {"abcdefghij"});

    const programrun::Finished finished = run(arguments + QStringList{u"--dry-run"_s});
    QVERIFY2(finished.status == status, finished.errors.constData());
    QCOMPARE(finished.output, output);
    QVERIFY2(QRegularExpression(errors).match(QString::fromUtf8(finished.errors)).hasMatch(),
             finished.errors.constData());
}
