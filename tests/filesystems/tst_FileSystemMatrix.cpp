#include "engine/BatchPrediction.h"
#include "engine/BatchRename.h"
#include "engine/RenamePlan.h"
#include "messages/FailureText.h"
#include "platform/FileList.h"
#include "platform/SystemCalls.h"
#include "tests/TestFiles.h"
#include "tests/filesystems/MountsUnderTest.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;
using testmounts::Mount;
using testmounts::mountsUnderTest;
using Contents = std::map<QByteArray, QByteArray>;

// Batches on real file systems, each mounted the way people meet it (with_mounts.sh lists them in
// TOLVANE_MOUNTS): every case runs on real files in a fresh folder of every mount. Whatever the
// file system does, the preview must foresee where the batch stops, and every file must keep its
// contents under exactly one name, the one the batch reports. At the end a table shows, for each
// file system and case, what the preview said, what the batch did and what became of the files.
class FileSystemMatrixTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void batchAgreesWithPreview_data();
    void batchAgreesWithPreview();
    void nameTakenDuringBatch_data();
    void nameTakenDuringBatch();
    void commandLineBatch_data();
    void commandLineBatch();
    void changesListedAgain_data();
    void changesListedAgain();
    void cleanupTestCase();
};

namespace {

// One line of the table printed at the end.
struct MatrixLine {
    QString kind;
    QString scenario;
    QString preview;
    QString batch;
    QString files;
    QString sound; // "yes" when the preview foresaw the batch and no file came to harm
};

std::vector<MatrixLine>& matrixLines() {
    static std::vector<MatrixLine> lines;
    return lines;
}

QString describe(const BatchPrediction& prediction, qsizetype entries) {
    if (!prediction.stops())
        return u"all %1"_s.arg(entries);
    return u"stop %1: %2"_s.arg(prediction.slot).arg(failureText(prediction.why));
}

QString describe(const BatchReport& report) {
    if (!report.refusal)
        return u"all %1"_s.arg(report.renamed);
    return u"stop %1: %2"_s.arg(report.refusal->slot).arg(failureText(report.refusal->why));
}

QString shown(const QByteArray& name) {
    QString text = QString::fromUtf8(name);
    if (text.size() > 24)
        text = text.left(12) + u"\u2026 (%1 bytes)"_s.arg(name.size());
    return u"\u201c"_s + text.replace(u'\t', u"\\t"_s) + u"\u201d"_s;
}

// What became of the files of a batch, each created with its own name as its contents: every one
// must be there exactly once, under the name the report gives it (its new name if its entry was
// renamed, its old name otherwise), with nothing left beside them but, where `allowedContents`
// is given, another program's file with those contents. Returns the faults found.
QStringList faultsInFolder(const RenamePlan& plan, const BatchReport& report,
                           const QByteArrayList& originals, const Contents& after,
                           QByteArrayView allowedContents = {}) {
    std::map<QByteArray, QByteArray> expectedName; // contents -> name
    for (const QByteArray& name : originals)
        expectedName[name] = name;
    for (qsizetype slot = 1; slot <= report.renamed; ++slot)
        expectedName[plan.entry(slot).oldNative] = plan.entry(slot).newNative;

    QStringList faults;
    std::map<QByteArray, QByteArrayList> namesOf; // contents -> names bearing them
    for (const auto& [name, contents] : after)
        namesOf[contents].append(name);
    for (const auto& [contents, name] : expectedName) {
        const QByteArrayList found = namesOf[contents];
        if (found.isEmpty())
            faults << u"LOST %1"_s.arg(shown(contents));
        else if (found.size() > 1)
            faults << u"DUPLICATED %1"_s.arg(shown(contents));
        else if (found.first() != name)
            faults << u"%1 is under %2, not %3"_s.arg(shown(contents), shown(found.first()),
                                                      shown(name));
    }
    for (const auto& [name, contents] : after) {
        const bool allowed = !allowedContents.isEmpty() && contents == allowedContents;
        if (!expectedName.contains(contents) && !allowed)
            faults << u"left over: %1"_s.arg(shown(name));
    }
    return faults;
}

// Whether the file system can give a file a name so that the move fails, instead of replacing
// what bears the name, when another program took the name meanwhile: with the no-replace flag
// of renameat2, or by a hard link made and the old name removed.
bool hasAtomicNoReplace(const QString& mount) {
    const QTemporaryDir directory(mount + u"/probe-XXXXXX"_s);
    if (!directory.isValid())
        return false;
    testfiles::writeFile(directory.path(), "a");
    const QByteArray a = testfiles::nativePath(directory.path(), "a");
    const QByteArray b = testfiles::nativePath(directory.path(), "b");
    const QByteArray c = testfiles::nativePath(directory.path(), "c");
    return ::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0 ||
           ::linkat(AT_FDCWD, a.constData(), AT_FDCWD, c.constData(), 0) == 0;
}

// Another program that creates a file while the batch runs: just before one of the batch's
// system calls, chosen by its number, it creates `path`, either exclusively (O_EXCL) or plainly,
// as most programs write a file. The plain creator only writes while the name is free.
struct Intruder {
    int strikeBefore = 0; // the number of the call, from 1; 0 for never
    int calls = 0;        // the batch's system calls so far
    QByteArray path;
    bool exclusive = true;
    bool created = false;
};

Intruder s_intruder;

constexpr QByteArrayView IntruderContents = "intruder";

void beforeSystemCall() {
    if (++s_intruder.calls != s_intruder.strikeBefore)
        return;
    const int savedErrno = errno;
    struct stat status {};
    if (s_intruder.exclusive || ::stat(s_intruder.path.constData(), &status) != 0) {
        const int flags =
            O_WRONLY | O_CREAT | O_CLOEXEC | (s_intruder.exclusive ? O_EXCL : O_TRUNC);
        const int fd = ::open(s_intruder.path.constData(), flags, 0644);
        if (fd >= 0) {
            const auto size = static_cast<size_t>(IntruderContents.size());
            s_intruder.created =
                ::write(fd, IntruderContents.data(), size) == static_cast<ssize_t>(size);
            ::close(fd);
        }
    }
    errno = savedErrno;
}

int renameat2WithIntruder(int oldDirFd, const char* oldName, int newDirFd, const char* newName,
                          unsigned int flags) {
    beforeSystemCall();
    return ::renameat2(oldDirFd, oldName, newDirFd, newName, flags);
}

int linkatWithIntruder(int oldDirFd, const char* oldName, int newDirFd, const char* newName,
                       int flags) {
    beforeSystemCall();
    return ::linkat(oldDirFd, oldName, newDirFd, newName, flags);
}

int unlinkatWithIntruder(int dirFd, const char* name, int flags) {
    beforeSystemCall();
    return ::unlinkat(dirFd, name, flags);
}

int fstatatWithIntruder(int dirFd, const char* name, struct stat* buffer, int flags) {
    beforeSystemCall();
    return ::fstatat(dirFd, name, buffer, flags);
}

int openatWithIntruder(int dirFd, const char* name, int flags, mode_t mode) {
    beforeSystemCall();
    return ::openat(dirFd, name, flags, mode);
}

// A plan for the files of `directory`; the folder is listed afresh, as the window does.
struct PlannedBatch {
    FileList files;
    RenamePlan plan;
};

bool plan(PlannedBatch& batch, const QString& directory, const QString& find,
          const QString& replace, MatchMode mode) {
    if (!batch.files.setPath(directory).ok())
        return false;
    batch.plan.build(batch.files, {find, replace, mode});
    return batch.plan.entryCount() > 0;
}

} // namespace

void FileSystemMatrixTest::initTestCase() {
    if (mountsUnderTest().isEmpty())
        QSKIP("no file systems to test: run this through tests/filesystems/with_mounts.sh");
}

void FileSystemMatrixTest::batchAgreesWithPreview_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("mount");
    QTest::addColumn<QByteArrayList>("files");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("replace");
    QTest::addColumn<MatchMode>("mode");

    struct Scenario {
        const char* name;
        QByteArrayList files;
        QString find;
        QString replace;
        MatchMode mode = MatchMode::AllOccurrences;
    };
    const QString cjk = u"\u5199"_s;       // one UTF-16 unit, three bytes
    const QString emoji = u"\U0001F600"_s; // two UTF-16 units, four bytes
    const QByteArrayList spaced{"x 1.txt", "x 2.txt"};
    const QByteArrayList longable{"1-L", "2-L"};
    const std::vector<Scenario> scenarios{
        {"case-only-change", {"photo.JPG", "scan.JPG"}, u".JPG"_s, u".jpg"_s},
        // x1.txt becomes x2.txt where X2.txt is another file.
        {"case-collision", {"x1.txt", "X2.txt", "y1.txt"}, u"1"_s, u"2"_s},
        {"same-name-twice", {"ab.txt", "abb.txt"}, u"b"_s, QString()},
        // a.txt and A.txt: one name where case is ignored.
        {"same-name-twice-other-case", {"-a.txt", "--A.txt"}, u"-"_s, QString()},
        // a.txt -> aa.txt while aa.txt is renamed only later.
        {"chain-blocked", {"a.txt", "aa.txt"}, u"a"_s, u"aa"_s},
        // 10.txt -> 1.txt frees the name 100.txt then takes.
        {"chain-freed-first", {"10.txt", "100.txt"}, u"0"_s, QString(), MatchMode::FirstOccurrence},
        {"chain-freed-first-other-case",
         {"10.txt", "100.TXT"},
         u"0"_s,
         QString(),
         MatchMode::FirstOccurrence},
        {"char-colon", spaced, u" "_s, u":"_s},
        {"char-star", spaced, u" "_s, u"*"_s},
        {"char-question", spaced, u" "_s, u"?"_s},
        {"char-quote", spaced, u" "_s, u"\""_s},
        {"char-less", spaced, u" "_s, u"<"_s},
        {"char-greater", spaced, u" "_s, u">"_s},
        {"char-pipe", spaced, u" "_s, u"|"_s},
        {"char-backslash", spaced, u" "_s, u"\\"_s},
        {"char-tab", spaced, u" "_s, u"\t"_s},
        {"char-e-acute", spaced, u" "_s, u"\u00e9"_s},
        {"char-cjk", spaced, u" "_s, cjk},
        {"char-emoji", spaced, u" "_s, emoji},
        {"reserved-device-name", {"x-CON", "x-NUL"}, u"x-"_s, QString()},
        {"trailing-dot", {"name1.txt", "name2.txt"}, u".txt"_s, u"."_s},
        {"trailing-space", {"name1.txt", "name2.txt"}, u".txt"_s, u" "_s},
        {"long-255-bytes", longable, u"L"_s, QString(253, u'a')},
        {"long-256-bytes", longable, u"L"_s, QString(254, u'a')},
        {"long-cjk-100-units-296-bytes", longable, u"L"_s, cjk.repeated(98)},
        {"long-cjk-255-units-761-bytes", longable, u"L"_s, cjk.repeated(253)},
        {"long-cjk-256-units-764-bytes", longable, u"L"_s, cjk.repeated(254)},
        {"long-emoji-255-units-507-bytes", longable, u"L"_s, emoji.repeated(126) + u"x"_s},
        {"long-emoji-256-units-510-bytes", longable, u"L"_s, emoji.repeated(127)},
    };
    for (const Scenario& scenario : scenarios) {
        for (const Mount& mount : mountsUnderTest()) {
            QTest::addRow("%s/%s", qPrintable(mount.kind), scenario.name)
                << mount.kind << mount.path << scenario.files << scenario.find << scenario.replace
                << scenario.mode;
        }
    }
}

void FileSystemMatrixTest::batchAgreesWithPreview() {
    QFETCH(QString, kind);
    QFETCH(QString, mount);
    QFETCH(QByteArrayList, files);
    QFETCH(QString, find);
    QFETCH(QString, replace);
    QFETCH(MatchMode, mode);

    const QTemporaryDir directory(mount + u"/case-XXXXXX"_s);
    QVERIFY2(directory.isValid(), qPrintable(directory.errorString()));
    testfiles::writeFiles(directory.path(), files);
    if (QTest::currentTestFailed())
        return;
    PlannedBatch batch;
    QVERIFY(plan(batch, directory.path(), find, replace, mode));
    const BatchPrediction prediction = predictBatch(batch.plan, batch.files.directoryNames());
    const BatchReport report = executeBatch(batch.plan);
    const QStringList faults =
        faultsInFolder(batch.plan, report, files, testfiles::snapshot(directory.path()));

    const bool agree = prediction.stops() == report.refusal.has_value() &&
                       (!prediction.stops() || prediction.slot == report.refusal->slot);
    const QString scenario = QString::fromUtf8(QTest::currentDataTag()).section(u'/', 1);
    matrixLines().push_back({kind, scenario, describe(prediction, batch.plan.entryCount()),
                             describe(report), faults.isEmpty() ? u"kept"_s : faults.join(u"; "),
                             agree && faults.isEmpty() ? u"yes"_s : u"NO"_s});
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"; ")));
    QVERIFY2(agree,
             qPrintable(u"the preview said \u201c%1\u201d, the batch did \u201c%2\u201d"_s.arg(
                 describe(prediction, batch.plan.entryCount()), describe(report))));
}

void FileSystemMatrixTest::nameTakenDuringBatch_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("mount");
    QTest::addColumn<bool>("exclusive");
    for (const bool exclusive : {true, false}) {
        for (const Mount& mount : mountsUnderTest()) {
            QTest::addRow("%s/%s", qPrintable(mount.kind),
                          exclusive ? "taken-by-exclusive-create" : "taken-by-plain-create")
                << mount.kind << mount.path << exclusive;
        }
    }
}

// Another program creates the new name of the second entry while the batch runs, once before
// each of the batch's system calls in turn. A program that creates its file exclusively must
// never lose it; where the file system can move a file without replacing, no program may.
void FileSystemMatrixTest::nameTakenDuringBatch() {
    QFETCH(QString, kind);
    QFETCH(QString, mount);
    QFETCH(bool, exclusive);
    const QByteArrayList files{"r1.txt", "r2.txt", "r3.txt"};
    const bool atomic = hasAtomicNoReplace(mount);

    const SystemCallsOverride restoreCalls;
    SystemCalls& table = systemCalls();
    table.renameat2 = renameat2WithIntruder;
    table.linkat = linkatWithIntruder;
    table.unlinkat = unlinkatWithIntruder;
    table.fstatat = fstatatWithIntruder;
    table.openat = openatWithIntruder;
    // An undisturbed batch first, to count its system calls.
    int calls = 0;
    {
        const QTemporaryDir directory(mount + u"/race-XXXXXX"_s);
        QVERIFY2(directory.isValid(), qPrintable(directory.errorString()));
        testfiles::writeFiles(directory.path(), files);
        if (QTest::currentTestFailed())
            return;
        PlannedBatch batch;
        QVERIFY(plan(batch, directory.path(), u"r"_s, u"s"_s, MatchMode::AllOccurrences));
        s_intruder = Intruder{};
        QVERIFY(!executeBatch(batch.plan).refusal);
        calls = s_intruder.calls;
    }

    QStringList faults;
    QStringList tolerated;
    std::map<QString, int> outcomes; // what the batch did, and how often
    for (int strike = 1; strike <= calls; ++strike) {
        const QTemporaryDir directory(mount + u"/race-XXXXXX"_s);
        QVERIFY2(directory.isValid(), qPrintable(directory.errorString()));
        testfiles::writeFiles(directory.path(), files);
        if (QTest::currentTestFailed())
            return;
        PlannedBatch batch;
        QVERIFY(plan(batch, directory.path(), u"r"_s, u"s"_s, MatchMode::AllOccurrences));
        s_intruder = Intruder{strike, 0, testfiles::nativePath(directory.path(), "s2.txt"),
                              exclusive, false};
        const BatchReport report = executeBatch(batch.plan);
        const Contents after = testfiles::snapshot(directory.path());
        const QString at = u"call %1: "_s.arg(strike);
        for (const QString& fault :
             faultsInFolder(batch.plan, report, files, after, IntruderContents))
            faults << at + fault;
        const bool intruderKept =
            after.contains("s2.txt") && after.at("s2.txt") == IntruderContents;
        if (s_intruder.created && !intruderKept) {
            const QString lost = at + u"the other program's file was replaced"_s;
            (exclusive || atomic ? faults : tolerated) << lost;
        }
        ++outcomes[report.refusal ? u"stop %1"_s.arg(report.refusal->slot) : u"all"_s];
    }

    const QString scenario = QString::fromUtf8(QTest::currentDataTag()).section(u'/', 1);
    QStringList did;
    for (const auto& [outcome, times] : outcomes)
        did << u"%1 \u00d7%2"_s.arg(outcome).arg(times);
    QString fate = faults.isEmpty() ? u"kept"_s : faults.join(u"; ");
    if (!tolerated.isEmpty())
        fate += u"; tolerated without an atomic no-replace: %1"_s.arg(tolerated.join(u"; "));
    matrixLines().push_back({kind, scenario, u"(a race)"_s,
                             u"%1 strikes: %2"_s.arg(calls).arg(did.join(u", ")), fate,
                             faults.isEmpty() ? u"yes"_s : u"NO"_s});
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"; ")));
}

void FileSystemMatrixTest::commandLineBatch_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("mount");
    QTest::addColumn<QByteArrayList>("files");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("replace");
    struct Scenario {
        const char* name;
        QByteArrayList files;
        QString find;
        QString replace;
    };
    const std::vector<Scenario> scenarios{
        {"cli-case-only-change", {"photo.JPG", "scan.JPG"}, u".JPG"_s, u".jpg"_s},
        {"cli-chain-blocked", {"a.txt", "aa.txt", "b.txt"}, u"a"_s, u"aa"_s},
        {"cli-char-colon", {"x 1.txt", "x 2.txt"}, u" "_s, u":"_s},
        {"cli-trailing-dot", {"name1.txt", "name2.txt"}, u".txt"_s, u"."_s},
    };
    for (const Scenario& scenario : scenarios) {
        for (const Mount& mount : mountsUnderTest()) {
            QTest::addRow("%s/%s", qPrintable(mount.kind), scenario.name)
                << mount.kind << mount.path << scenario.files << scenario.find << scenario.replace;
        }
    }
}

// The same batches through the command line's rename, as a script that takes the files before a
// stop runs it (--up-to-stop): the line where its plan foresees a stop is where its batch stops,
// and every file keeps its contents under exactly one name, the one the batch reports.
void FileSystemMatrixTest::commandLineBatch() {
    QFETCH(QString, kind);
    QFETCH(QString, mount);
    QFETCH(QByteArrayList, files);
    QFETCH(QString, find);
    QFETCH(QString, replace);
    const QTemporaryDir directory(mount + u"/cli-XXXXXX"_s);
    QVERIFY2(directory.isValid(), qPrintable(directory.errorString()));
    testfiles::writeFiles(directory.path(), files);
    if (QTest::currentTestFailed())
        return;
    // The plan the program will carry out, to know which file each line names.
    PlannedBatch batch;
    QVERIFY(plan(batch, directory.path(), find, replace, MatchMode::AllOccurrences));

    QProcess program;
    program.start(QStringLiteral(TOLVANE_PROGRAM),
                  {u"--find"_s, find, u"--replace"_s, replace, u"--up-to-stop"_s, u"--json"_s,
                   directory.path()});
    QVERIFY(program.waitForFinished(60000));
    QJsonObject planEnd;
    QJsonObject batchEnd;
    for (const QByteArray& line : program.readAllStandardOutput().split('\n')) {
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        const QString type = object.value(u"type"_s).toString();
        if (type == u"plan-end"_s)
            planEnd = object;
        else if (type == u"batch-end"_s)
            batchEnd = object;
    }
    const QString errors = QString::fromUtf8(program.readAllStandardError());
    QVERIFY2(!planEnd.isEmpty() && !batchEnd.isEmpty(), qPrintable(errors));
    const qsizetype stopLine = planEnd.value(u"stop_line"_s).toInteger();
    BatchReport report;
    report.planned = batchEnd.value(u"planned"_s).toInteger();
    report.renamed = batchEnd.value(u"renamed"_s).toInteger();
    if (const qsizetype refused = batchEnd.value(u"refused_line"_s).toInteger(); refused > 0)
        report.refusal = BatchRefusal{refused, {}, {}, {}};
    QCOMPARE(report.planned, batch.plan.entryCount());
    QCOMPARE(program.exitCode(), report.refusal ? 1 : 0);
    const QStringList faults =
        faultsInFolder(batch.plan, report, files, testfiles::snapshot(directory.path()));

    const bool agree = stopLine == (report.refusal ? report.refusal->slot : 0);
    const QString scenario = QString::fromUtf8(QTest::currentDataTag()).section(u'/', 1);
    const QString foreseen =
        stopLine == 0 ? u"all %1"_s.arg(report.planned)
                      : u"stop %1: %2"_s.arg(stopLine).arg(planEnd.value(u"reason"_s).toString());
    const QString did =
        report.refusal
            ? u"stop %1: %2"_s.arg(report.refusal->slot).arg(batchEnd.value(u"reason"_s).toString())
            : u"all %1"_s.arg(report.renamed);
    matrixLines().push_back({kind, scenario, foreseen, did,
                             faults.isEmpty() ? u"kept"_s : faults.join(u"; "),
                             agree && faults.isEmpty() ? u"yes"_s : u"NO"_s});
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"; ")));
    QVERIFY2(agree, qPrintable(u"the plan said \u201c%1\u201d, the batch did \u201c%2\u201d"_s.arg(
                        foreseen, did)));
}

void FileSystemMatrixTest::changesListedAgain_data() {
    QTest::addColumn<QString>("mount");
    for (const Mount& mount : mountsUnderTest())
        QTest::addRow("%s", qPrintable(mount.kind)) << mount.path;
}

// Another program changes the folder, a change of case among them, and the window lists it
// again: the list is the one a fresh listing gives, also where the file system finds a name under
// any case.
void FileSystemMatrixTest::changesListedAgain() {
    QFETCH(QString, mount);
    const QTemporaryDir directory(mount + u"/told-XXXXXX"_s);
    QVERIFY(directory.isValid());
    testfiles::writeFiles(directory.path(), {"Photo.jpg", "b.jpg"});
    FileList files;
    QVERIFY(files.setPath(directory.path()).ok());
    const auto path = [&directory](const char* name) {
        return testfiles::nativePath(directory.path(), name);
    };
    QVERIFY(::rename(path("Photo.jpg").constData(), path("photo.jpg").constData()) == 0);
    QVERIFY(::unlink(path("b.jpg").constData()) == 0);
    testfiles::writeFile(directory.path(), "c.jpg");
    QVERIFY(files.refresh().ok());
    FileList fresh;
    QVERIFY(fresh.setPath(directory.path()).ok());
    QCOMPARE(files.count(), fresh.count());
    for (qsizetype i = 0; i < files.count(); ++i)
        QCOMPARE(files.item(i).nativeName(), fresh.item(i).nativeName());
}

void FileSystemMatrixTest::cleanupTestCase() {
    if (matrixLines().empty())
        return;
    const auto row = [](const MatrixLine& line) {
        return line.kind.leftJustified(19) + u' ' + line.scenario.leftJustified(31) + u' ' +
               line.sound.leftJustified(5) + u' ' + line.preview.leftJustified(24) + u' ' +
               line.batch.leftJustified(50) + u' ' + line.files + u'\n';
    };
    QString table = u"\n"_s + row({u"file system"_s, u"case"_s, u"preview"_s, u"batch"_s,
                                   u"files"_s, u"sound"_s});
    for (const MatrixLine& line : matrixLines())
        table += row(line);
    qInfo().noquote() << table;
}

QTEST_GUILESS_MAIN(FileSystemMatrixTest)
#include "tst_FileSystemMatrix.moc"
