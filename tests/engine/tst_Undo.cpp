#include "engine/undo/InterruptedBatches.h"
#include "engine/undo/UndoBatch.h"
#include "messages/FailureText.h"
#include "tests/FakeSystemCalls.h"
#include "tests/TestFiles.h"
#include "tests/TestJournal.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using Contents = std::map<QByteArray, QByteArray>;
using testjournal::cutShortBatch;
using testjournal::journaledBatch;

Q_DECLARE_METATYPE(FailureKind)

// Undo through the journal on real folders: whole batches, batches that stopped, folders that
// changed since, batches cut short, and journal files that cannot be trusted.
class UndoTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void undo_data();
    void undo();
    void undoGoesBackOneBatchAtATime();
    void undoGoesOnAfterARefusal();
    void undoStoppedGoesOnLater();
    void folderGoneOrReplaced_data();
    void folderGoneOrReplaced();
    void fileReplacedSince_data();
    void fileReplacedSince();
    void undoneElsewhereFirst();
    void fileUnderTemporaryNameGivenBack();
    void recordOfTheFirstFormNotUnderstood();
    void batchCutShort_data();
    void batchCutShort();
    void undoCutShort();
    void emptyFileAtTheNextName_data();
    void emptyFileAtTheNextName();
    void probesOfOtherRuns();
    void batchStillRunning();
    void keepsTheLastTwenty();
    void declinedBatchLeavesNoRecord();
    void folderClosedThenMovedAway();
    void batchThatRenamedNothingLeavesNoRecord_data();
    void batchThatRenamedNothingLeavesNoRecord();
    void lostTailCountedBack_data();
    void lostTailCountedBack();
    void journalCannotBeWritten();
    void journalFolderNotPrivate_data();
    void journalFolderNotPrivate();
    void strayNamesKeepTheNumbering();
    void badJournalFile_data();
    void badJournalFile();

private:
    const UndoJournal& journal() const { return m_journal->journal(); }
    QString work() const { return m_work->path(); }
    // Finds the newest batch to undo and undoes it, as Ctrl+Z and OK do.
    Result<BatchReport> undoNewest();

    std::unique_ptr<testjournal::TemporaryJournal> m_journal;
    std::unique_ptr<QTemporaryDir> m_work;
};

void UndoTest::init() {
    m_journal = std::make_unique<testjournal::TemporaryJournal>();
    m_work = std::make_unique<QTemporaryDir>();
}

namespace {

// Whether the undo stopped for a reason that the folder shows before it starts, as a look first
// tells it; the system's own refusals at the rename itself (a permission, a file left aside) are
// known only once the rename is tried.
bool foreseeable(const BatchReport& done) {
    if (!done.refusal)
        return true;
    switch (done.refusal->why.kind) {
    case FailureKind::NoLongerExists:
    case FailureKind::AlreadyExists:
    case FailureKind::NameNowFolder:
    case FailureKind::NameNowLink:
    case FailureKind::NameNowOtherFile:
        return true;
    default:
        return false;
    }
}

// What differs between what a look first foresaw and what the undo then did; empty where
// nothing does.
QString unforetold(const UndoLines& foreseen, const std::vector<UndoStep>& steps,
                   const BatchReport& done) {
    const auto sameStep = [](const UndoStep& a, const UndoStep& b) {
        return a.line == b.line && a.from == b.from && a.to == b.to &&
               a.fromTemporaryName == b.fromTemporaryName;
    };
    if (!std::equal(steps.cbegin(), steps.cend(), foreseen.steps.cbegin(), foreseen.steps.cend(),
                    sameStep))
        return u"other renames"_s;
    const BatchReport& told = foreseen.report;
    const auto stop = [](const BatchReport& report) {
        return report.refusal ? u"line %1: %2"_s.arg(report.refusal->slot)
                                    .arg(failureText(report.refusal->why))
                              : u"none"_s;
    };
    if (told.planned != done.planned || told.renamed != done.renamed ||
        told.foundBack != done.foundBack || stop(told) != stop(done))
        return u"foreseen %1 of %2 (%3 found back), stop %4; done %5 of %6 (%7), stop %8"_s
            .arg(told.renamed)
            .arg(told.planned)
            .arg(told.foundBack)
            .arg(stop(told))
            .arg(done.renamed)
            .arg(done.planned)
            .arg(done.foundBack)
            .arg(stop(done));
    return {};
}

} // namespace

// Each undo is looked at first, which changes nothing, not even the journal, and foresees what
// the undo then does.
Result<BatchReport> UndoTest::undoNewest() {
    const Result<std::optional<UndoOffer>> offer = findBatchToUndo(journal());
    if (!offer.ok())
        return offer.error();
    if (!offer.value())
        qFatal("nothing to undo");
    const Contents folderBefore = testfiles::snapshot(work());
    const Contents journalBefore = testfiles::snapshot(m_journal->folder());
    const Result<UndoLines> foreseen = foreseeUndo(journal(), *offer.value());
    if (testfiles::snapshot(work()) != folderBefore ||
        testfiles::snapshot(m_journal->folder()) != journalBefore)
        QTest::qFail("a look at the undo changed the folder or the journal", __FILE__, __LINE__);
    std::vector<UndoStep> steps;
    Result<BatchReport> done = undoBatch(journal(), *offer.value(), nullptr, &steps);
    if (foreseen.ok() != done.ok())
        QTest::qFail("the look and the undo disagree on whether it can start", __FILE__, __LINE__);
    if (done.ok() && foreseeable(done.value())) {
        const QString missed = unforetold(foreseen.value(), steps, done.value());
        if (!missed.isEmpty())
            QTest::qFail(qPrintable(u"the look did not foresee the undo: "_s + missed), __FILE__,
                         __LINE__);
    }
    return done;
}

void UndoTest::undo_data() {
    QTest::addColumn<QByteArrayList>("files");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("replace");
    QTest::addColumn<MatchMode>("mode");
    QTest::addColumn<QByteArrayList>("madeAfter");    // files another program makes meanwhile
    QTest::addColumn<QByteArrayList>("removedAfter"); // files another program removes meanwhile
    QTest::addColumn<int>("givenBack");
    QTest::addColumn<int>("refusedLine"); // 0: none
    QTest::addColumn<FailureKind>("why");
    QTest::addColumn<Contents>("after"); // name -> content, which is the file's first name
    const auto All = MatchMode::AllOccurrences;
    const FailureKind none = FailureKind::OtherSystemError;

    QTest::newRow("whole-batch") << QByteArrayList{"a1", "a2", "a3", "x"} << u"a"_s << u"b"_s << All
                                 << QByteArrayList() << QByteArrayList() << 3 << 0 << none
                                 << Contents{{"a1", "a1"}, {"a2", "a2"}, {"a3", "a3"}, {"x", "x"}};
    // a2 stopped the batch, since b2 exists: only a1 was renamed, so only a1 gets its name back.
    QTest::newRow("batch-stopped-at-refusal")
        << QByteArrayList{"a1", "a2", "a3", "b2"} << u"a"_s << u"b"_s << All << QByteArrayList()
        << QByteArrayList() << 1 << 0 << none
        << Contents{{"a1", "a1"}, {"a2", "a2"}, {"a3", "a3"}, {"b2", "b2"}};
    // The last line goes first; a name taken again stops the undo there, and nothing is replaced.
    QTest::newRow("old-name-taken-again")
        << QByteArrayList{"a1", "a2", "a3"} << u"a"_s << u"b"_s << All << QByteArrayList{"a2"}
        << QByteArrayList() << 1 << 2 << FailureKind::AlreadyExists
        << Contents{{"a2", "a2"}, {"a3", "a3"}, {"b1", "a1"}, {"b2", "a2"}};
    QTest::newRow("renamed-file-removed")
        << QByteArrayList{"a1", "a2", "a3"} << u"a"_s << u"b"_s << All << QByteArrayList()
        << QByteArrayList{"b2"} << 1 << 2 << FailureKind::NoLongerExists
        << Contents{{"a3", "a3"}, {"b1", "a1"}};
    // "x1" became "1", then "xx1" took the name "x1": undone in reverse, each name is free in time.
    QTest::newRow("names-freed-in-turn")
        << QByteArrayList{"x1", "xx1"} << u"x"_s << QString() << MatchMode::FirstOccurrence
        << QByteArrayList() << QByteArrayList() << 2 << 0 << none
        << Contents{{"x1", "x1"}, {"xx1", "xx1"}};
    QTest::newRow("awkward-names")
        << QByteArrayList{"a\nline", "caf\xe9 a", " a "} << u"a"_s << u"\u00e5"_s << All
        << QByteArrayList() << QByteArrayList() << 3 << 0 << none
        << Contents{{"a\nline", "a\nline"}, {"caf\xe9 a", "caf\xe9 a"}, {" a ", " a "}};
}

void UndoTest::undo() {
    QFETCH(QByteArrayList, files);
    QFETCH(QString, find);
    QFETCH(QString, replace);
    QFETCH(MatchMode, mode);
    QFETCH(QByteArrayList, madeAfter);
    QFETCH(QByteArrayList, removedAfter);
    QFETCH(int, givenBack);
    QFETCH(int, refusedLine);
    QFETCH(FailureKind, why);
    QFETCH(Contents, after);
    testfiles::writeFiles(work(), files);
    const BatchReport batch = journaledBatch(journal(), work(), find, replace, mode);
    testfiles::writeFiles(work(), madeAfter);
    for (const QByteArray& name : removedAfter)
        QVERIFY(QFile::remove(work() + u'/' + QString::fromUtf8(name)));

    const Result<std::optional<UndoOffer>> offer = findBatchToUndo(journal());
    QVERIFY(offer.ok() && offer.value());
    QCOMPARE(offer.value()->lines, batch.renamed);
    QCOMPARE(offer.value()->folderPath, work().toUtf8());
    QVERIFY(!offer.value()->cutShort);
    const Result<BatchReport> undone = undoBatch(journal(), offer.value()->id);
    QVERIFY(undone.ok());
    QCOMPARE(undone.value().planned, batch.renamed);
    QCOMPARE(undone.value().renamed, givenBack);
    QCOMPARE(undone.value().refusal.has_value(), refusedLine != 0);
    if (refusedLine != 0) {
        QCOMPARE(undone.value().refusal->slot, refusedLine);
        QCOMPARE(undone.value().refusal->why.kind, why);
    }
    QCOMPARE(testfiles::snapshot(work()), after);
    testfiles::removeAll(work());
}

void UndoTest::undoGoesBackOneBatchAtATime() {
    testfiles::writeFiles(work(), {"a"});
    journaledBatch(journal(), work(), {}, u"1"_s);
    journaledBatch(journal(), work(), {}, u"2"_s);
    journaledBatch(journal(), work(), u"a"_s, u"b"_s);
    for (const QByteArray name : {"21a", "1a", "a"}) {
        QVERIFY(undoNewest().ok());
        QCOMPARE(testfiles::entries(work()), QByteArrayList{name});
    }
    // Every batch is undone; none is undone twice.
    const Result<std::optional<UndoOffer>> offer = findBatchToUndo(journal());
    QVERIFY(offer.ok() && !offer.value());
    QCOMPARE(testfiles::entries(work()), QByteArrayList{"a"});
}

// An undo that stopped goes on from the line that stopped it, once that line's old name is free.
void UndoTest::undoGoesOnAfterARefusal() {
    testfiles::writeFiles(work(), {"a1", "a2", "a3"});
    journaledBatch(journal(), work(), u"a"_s, u"b"_s);
    testfiles::writeFile(work(), "a2", "another file");
    QCOMPARE(undoNewest().value().renamed, 1);
    QVERIFY(QFile::rename(work() + u"/a2"_s, work() + u"/elsewhere"_s));

    const Result<std::optional<UndoOffer>> offer = findBatchToUndo(journal());
    QVERIFY(offer.ok() && offer.value());
    QCOMPARE(offer.value()->lines, 2);
    QVERIFY(!undoBatch(journal(), offer.value()->id).value().refusal);
    QCOMPARE(testfiles::snapshot(work()),
             (Contents{{"a1", "a1"}, {"a2", "a2"}, {"a3", "a3"}, {"elsewhere", "another file"}}));
}

// An undo stopped by the user keeps what it gave back, and the next undo goes on from there.
void UndoTest::undoStoppedGoesOnLater() {
    testfiles::writeFiles(work(), {"a1", "a2", "a3"});
    journaledBatch(journal(), work(), u"a"_s, u"b"_s);
    const Result<std::optional<UndoOffer>> offer = findBatchToUndo(journal());
    QVERIFY(offer.ok() && offer.value());
    BatchControl control;
    control.requestStop();
    const Result<BatchReport> stopped = undoBatch(journal(), *offer.value(), &control);
    QCOMPARE(stopped.value().renamed, 0);
    QCOMPARE(stopped.value().refusal->slot, 3);
    QCOMPARE(stopped.value().refusal->why.kind, FailureKind::StoppedByUser);

    QVERIFY(!undoNewest().value().refusal);
    QCOMPARE(testfiles::snapshot(work()), (Contents{{"a1", "a1"}, {"a2", "a2"}, {"a3", "a3"}}));
}

void UndoTest::folderGoneOrReplaced_data() {
    QTest::addColumn<QString>("change"); // what happens to the folder after the batch
    QTest::addColumn<FailureKind>("why");
    QTest::addColumn<int>("code");
    QTest::newRow("removed") << u"remove"_s << FailureKind::BatchFolderUnreachable << ENOENT;
    QTest::newRow("moved-away") << u"move"_s << FailureKind::BatchFolderUnreachable << ENOENT;
    QTest::newRow("another-in-its-place") << u"replace"_s << FailureKind::BatchFolderReplaced << 0;
    QTest::newRow("a-file-in-its-place")
        << u"file"_s << FailureKind::BatchFolderUnreachable << ENOTDIR;
}

void UndoTest::folderGoneOrReplaced() {
    QFETCH(QString, change);
    QFETCH(FailureKind, why);
    QFETCH(int, code);
    const QString folder = work() + u"/album"_s;
    const QString moved = work() + u"/album moved"_s;
    QVERIFY(QDir().mkpath(folder));
    testfiles::writeFiles(folder, {"a1", "a2"});
    journaledBatch(journal(), folder, u"a"_s, u"b"_s);
    if (change == u"remove")
        QVERIFY(QDir(folder).removeRecursively());
    else
        QVERIFY(QDir().rename(folder, moved));
    if (change == u"replace") {
        QVERIFY(QDir().mkpath(folder));
        testfiles::writeFiles(folder, {"b1", "b2"});
    } else if (change == u"file") {
        testfiles::writeFile(work(), "album");
    }

    const Result<std::optional<UndoOffer>> offer = findBatchToUndo(journal());
    QVERIFY(!offer.ok());
    QCOMPARE(offer.error().kind, why);
    QCOMPARE(offer.error().code, code);
    QCOMPARE(offer.error().subject, folder);
    const Result<BatchReport> undone = undoBatch(journal(), 1);
    QVERIFY(!undone.ok());
    QCOMPARE(undone.error().kind, why);
    // Nothing is renamed on a guess, here or in the folder that moved.
    if (change == u"replace")
        QCOMPARE(testfiles::entries(folder), (QByteArrayList{"b1", "b2"}));
    if (change != u"remove")
        QCOMPARE(testfiles::snapshot(moved), (Contents{{"b1", "a1"}, {"b2", "a2"}}));
}

void UndoTest::fileReplacedSince_data() {
    QTest::addColumn<QString>("replacement"); // what bears the new name "b2" now
    QTest::addColumn<FailureKind>("why");
    QTest::newRow("a-folder") << u"folder"_s << FailureKind::NameNowFolder;
    QTest::newRow("a-link") << u"link"_s << FailureKind::NameNowLink;
    // Another file of the same name: the inode number tells, where it lasts.
    QTest::newRow("another-file") << u"file"_s << FailureKind::NameNowOtherFile;
}

// The undo gives a name back only to the file the batch renamed, and stops at anything else
// that bears its new name now, leaving it as it is.
void UndoTest::fileReplacedSince() {
    QFETCH(QString, replacement);
    QFETCH(FailureKind, why);
    testfiles::writeFiles(work(), {"a1", "a2", "a3"});
    journaledBatch(journal(), work(), u"a"_s, u"b"_s);
    const QString b2 = work() + u"/b2"_s;
    QVERIFY(QFile::rename(b2, work() + u"/kept"_s));
    if (replacement == u"folder")
        QVERIFY(QDir().mkdir(b2));
    else if (replacement == u"link")
        QVERIFY(QFile::link(u"kept"_s, b2));
    else
        testfiles::writeFile(work(), "b2", "another");

    const Result<BatchReport> undone = undoNewest();
    QVERIFY(undone.ok());
    QCOMPARE(undone.value().renamed, 1);
    QCOMPARE(undone.value().refusal->slot, 2);
    QCOMPARE(undone.value().refusal->why.kind, why);
    QVERIFY(QFileInfo::exists(b2));
    QVERIFY(!QFileInfo::exists(work() + u"/a2"_s));
    QCOMPARE(testfiles::readFile(work(), "kept"), QByteArray("a2"));
    QCOMPARE(testfiles::readFile(work(), "a3"), QByteArray("a3"));
    QCOMPARE(testfiles::readFile(work(), "b1"), QByteArray("a1"));
}

// Another Tolvane gave the names back between the offer and its confirmation: the undo says so.
void UndoTest::undoneElsewhereFirst() {
    testfiles::writeFiles(work(), {"a1", "a2"});
    journaledBatch(journal(), work(), u"a"_s, u"b"_s);
    const Result<std::optional<UndoOffer>> offer = findBatchToUndo(journal());
    QVERIFY(offer.ok() && offer.value());
    QVERIFY(!undoBatch(journal(), offer.value()->id).value().refusal);
    const Result<BatchReport> late = undoBatch(journal(), *offer.value());
    QVERIFY(!late.ok());
    QCOMPARE(late.error().kind, FailureKind::BatchUndoneElsewhere);
    QCOMPARE(testfiles::snapshot(work()), (Contents{{"a1", "a1"}, {"a2", "a2"}}));
}

namespace {

// Sets the time an entry was last changed to `secondsAgo` before now.
void makeOlder(const QString& directory, const QByteArray& name, int secondsAgo) {
    const timespec then{::time(nullptr) - secondsAgo, 0};
    const timespec times[2]{then, then};
    QVERIFY(::utimensat(AT_FDCWD, testfiles::nativePath(directory, name).constData(), times,
                        AT_SYMLINK_NOFOLLOW) == 0);
}

// A file system that ignores case and, while told to, refuses to move a file away from the
// program's temporary name: a rename in two steps then leaves the file there.
bool s_refuseFromTemporaryName = false;

int renameRefusing(int oldFd, const char* oldName, int newFd, const char* newName,
                   unsigned int flags) {
    if (s_refuseFromTemporaryName && QByteArrayView(oldName).startsWith("tolvane-")) {
        errno = EACCES;
        return -1;
    }
    return fakecalls::renameat2(oldFd, oldName, newFd, newName, flags);
}

} // namespace

// A file left under its temporary name, by a batch or by an undo that could not move it on nor
// back, shows in the file view and gets its old name from the next undo.
void UndoTest::fileUnderTemporaryNameGivenBack() {
    testfiles::writeFiles(work(), {"A.JPG", "B.JPG"});
    const Contents start = testfiles::snapshot(work());
    const fakecalls::Imitation imitation({.ignoresCase = true});
    systemCalls().renameat2 = renameRefusing;
    const auto underTemporaryName = [this](const QByteArray& line) {
        const QByteArrayList names = testfiles::entries(work());
        return std::count_if(names.cbegin(), names.cend(), [&line](const QByteArray& name) {
            return name.startsWith("tolvane-") && name.endsWith("-" + line + ".tmp");
        });
    };

    // The batch leaves A.JPG aside and stops there.
    s_refuseFromTemporaryName = true;
    const BatchReport batch = journaledBatch(journal(), work(), u".JPG"_s, u".jpg"_s);
    QCOMPARE(batch.renamed, 0);
    QCOMPARE(batch.refusal->why.kind, FailureKind::LeftUnderTemporaryName);
    QCOMPARE(underTemporaryName("1"), 1);
    s_refuseFromTemporaryName = false;
    const Result<std::optional<UndoOffer>> offer = findBatchToUndo(journal());
    QVERIFY(offer.ok() && offer.value());
    QCOMPARE(offer.value()->lines, 1);
    QVERIFY(!undoBatch(journal(), *offer.value()).value().refusal);
    QCOMPARE(testfiles::snapshot(work()), start);

    // The undo leaves B.jpg aside, and the next undo takes it from there.
    journaledBatch(journal(), work(), u".JPG"_s, u".jpg"_s);
    s_refuseFromTemporaryName = true;
    const Result<BatchReport> stopped = undoNewest();
    QCOMPARE(stopped.value().renamed, 0);
    QCOMPARE(stopped.value().refusal->why.kind, FailureKind::LeftUnderTemporaryName);
    QCOMPARE(underTemporaryName("2"), 1);
    s_refuseFromTemporaryName = false;
    const Result<BatchReport> rest = undoNewest();
    QCOMPARE(rest.value().planned, 2);
    QVERIFY(!rest.value().refusal);
    QCOMPARE(testfiles::snapshot(work()), start);
}

// A batch record of a form that no release wrote, from before its lines kept what they renamed,
// is not understood: it is told as damaged, by its file's name, and nothing is renamed.
void UndoTest::recordOfTheFirstFormNotUnderstood() {
    testfiles::writeFiles(work(), {"b1", "b2"});
    struct stat folder {};
    QVERIFY(::stat(work().toUtf8().constData(), &folder) == 0);
    const QByteArray path = work().toUtf8();
    const QByteArray batch = testjournal::recordOfForm(
        1, "record batch\ntime 2026-03-14T09:26:53Z\nfolder " + QByteArray::number(path.size()) +
               ':' + path + "\ndevice " + QByteArray::number(folder.st_dev) + "\ninode " +
               QByteArray::number(folder.st_ino) + "\nlines 2\n2:a1 2:b1\n2:a2 2:b2\n");
    const QByteArray end = testjournal::recordOfForm(
        1, "record end\ntime 2026-03-14T09:27:01Z\nrenamed 2\ncut-short no\nstopped-at none\n");
    QVERIFY(QDir().mkpath(m_journal->folder()));
    QVERIFY(::chmod(m_journal->folder().toUtf8().constData(), 0700) == 0);
    testfiles::writeFile(m_journal->folder(), "00000001.batch", batch);
    testfiles::writeFile(m_journal->folder(), "00000001.end", end);

    const Result<std::optional<UndoOffer>> offer = findBatchToUndo(journal());
    QVERIFY(!offer.ok());
    QCOMPARE(offer.error().kind, FailureKind::JournalDamaged);
    QCOMPARE(offer.error().subject, m_journal->file(1, "batch"));
    QCOMPARE(failureText(offer.error()),
             u"the undo journal file \u201c%1\u201d is damaged"_s.arg(m_journal->file(1, "batch")));
    QVERIFY(!undoNewest().ok());
    QCOMPARE(testfiles::snapshot(work()), (Contents{{"b1", "b1"}, {"b2", "b2"}}));
}

void UndoTest::batchCutShort_data() {
    QTest::addColumn<QByteArrayList>("files");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("replace");
    QTest::addColumn<int>("renames");              // done before the kill
    QTest::addColumn<QByteArrayList>("madeAfter"); // files another program makes meanwhile
    QTest::addColumn<QByteArrayList>("removedAfter");
    QTest::addColumn<int>("found"); // -1: the disk cannot tell
    const QByteArrayList six{"a1", "a2", "a3", "a4", "a5", "a6"};
    QTest::newRow("midway") << six << u"a"_s << u"b"_s << 3 << QByteArrayList() << QByteArrayList()
                            << 3;
    QTest::newRow("before-the-first-rename")
        << six << u"a"_s << u"b"_s << 0 << QByteArrayList() << QByteArrayList() << 0;
    QTest::newRow("after-the-last-rename")
        << six << u"a"_s << u"b"_s << 6 << QByteArrayList() << QByteArrayList() << 6;
    QTest::newRow("names-freed-in-turn") << QByteArrayList{"x1", "xx1", "xxx1"} << u"x"_s << u"y"_s
                                         << 2 << QByteArrayList() << QByteArrayList() << 2;
    // The next line's new name was taken, so the batch would have stopped there anyway.
    QTest::newRow("next-name-taken")
        << six << u"a"_s << u"b"_s << 2 << QByteArrayList{"b3"} << QByteArrayList() << 2;
    // A renamed file and a file not yet renamed both gone: no count fits.
    QTest::newRow("renamed-file-removed")
        << six << u"a"_s << u"b"_s << 3 << QByteArrayList() << QByteArrayList{"b2"} << -1;
    QTest::newRow("waiting-file-removed")
        << six << u"a"_s << u"b"_s << 3 << QByteArrayList() << QByteArrayList{"a5"} << -1;
    QTest::newRow("old-name-made-again")
        << six << u"a"_s << u"b"_s << 3 << QByteArrayList{"a1"} << QByteArrayList() << -1;
}

// Found at start from the disk alone, told once, and then undone to the last name.
void UndoTest::batchCutShort() {
    QFETCH(QByteArrayList, files);
    QFETCH(QString, find);
    QFETCH(QString, replace);
    QFETCH(int, renames);
    QFETCH(QByteArrayList, madeAfter);
    QFETCH(QByteArrayList, removedAfter);
    QFETCH(int, found);
    testfiles::writeFiles(work(), files);
    const Contents before = testfiles::snapshot(work());
    cutShortBatch(journal(), work(), find, replace, renames);
    testfiles::writeFiles(work(), madeAfter);
    for (const QByteArray& name : removedAfter)
        QVERIFY(QFile::remove(work() + u'/' + QString::fromUtf8(name)));
    const Contents atStart = testfiles::snapshot(work());

    const std::vector<InterruptedBatch> interrupted = settleInterruptedBatches(journal());
    QCOMPARE(interrupted.size(), size_t{found == 0 ? 0U : 1U});
    if (found != 0) {
        QCOMPARE(interrupted[0].folderPath, work().toUtf8());
        QCOMPARE(interrupted[0].lines, files.size());
        QVERIFY(!interrupted[0].duringUndo);
        QCOMPARE(interrupted[0].renamed,
                 found < 0 ? std::nullopt : std::optional<qsizetype>(found));
        if (found < 0)
            QCOMPARE(interrupted[0].whyUnknown->kind, FailureKind::BatchProgressUnknown);
    }
    QCOMPARE(testfiles::snapshot(work()), atStart);
    // Told once: the next start finds the batch's end recorded.
    QVERIFY(settleInterruptedBatches(journal()).empty());

    const Result<std::optional<UndoOffer>> offer = findBatchToUndo(journal());
    if (found < 0) {
        QVERIFY(!offer.ok());
        QCOMPARE(offer.error().kind, FailureKind::BatchProgressUnknown);
        QCOMPARE(testfiles::snapshot(work()), atStart);
        return;
    }
    QVERIFY(offer.ok());
    QCOMPARE(offer.value().has_value(), found > 0);
    if (found == 0)
        return;
    QCOMPARE(offer.value()->lines, found);
    QVERIFY(offer.value()->cutShort);
    QVERIFY(!undoBatch(journal(), offer.value()->id).value().refusal);
    Contents expected = before;
    for (const QByteArray& name : madeAfter)
        expected[name] = name;
    QCOMPARE(testfiles::snapshot(work()), expected);
}

void UndoTest::emptyFileAtTheNextName_data() {
    QTest::addColumn<int>("secondsAgo"); // when the empty file was last changed
    QTest::addColumn<bool>("proven");
    // Made while the batch ran: the reservation of its next rename.
    QTest::newRow("made-during-the-batch") << 0 << true;
    // Older than the batch: perhaps the user's, so named and left as it is.
    QTest::newRow("older-than-the-batch") << 3600 << false;
}

// A kill between reserving a name and moving onto it leaves an empty file beside the file not
// yet renamed: the start removes it where it is provably the program's own, else names it and
// leaves it; either way the undo gives back the lines renamed.
void UndoTest::emptyFileAtTheNextName() {
    QFETCH(int, secondsAgo);
    QFETCH(bool, proven);
    testfiles::writeFiles(work(), {"a1", "a2", "a3", "a4"});
    Contents expected = testfiles::snapshot(work());
    cutShortBatch(journal(), work(), u"a"_s, u"b"_s, 2);
    testfiles::writeFile(work(), "b3", QByteArray(""));
    if (secondsAgo != 0)
        makeOlder(work(), "b3", secondsAgo);

    const std::vector<InterruptedBatch> interrupted = settleInterruptedBatches(journal());
    QCOMPARE(interrupted.size(), size_t{1});
    QCOMPARE(interrupted[0].renamed, 2);
    QCOMPARE(interrupted[0].doubtful,
             proven ? std::vector<QByteArray>() : std::vector<QByteArray>{"b3"});
    QCOMPARE(QFileInfo::exists(work() + u"/b3"_s), !proven);
    QVERIFY(!undoNewest().value().refusal);
    if (!proven)
        expected["b3"] = {};
    QCOMPARE(testfiles::snapshot(work()), expected);
}

// Probe files that another run left: an empty file of the user's under a probe's name, unchanged
// for a minute, goes when the next confirmation probes the folder; one that a run may still be
// using, or that holds something, stays.
void UndoTest::probesOfOtherRuns() {
    const QByteArray abandoned = ".tolvane-00000000000000ab-probe1";
    const QByteArray recent = ".tolvane-00000000000000cd-probe2";
    const QByteArray holding = ".tolvane-00000000000000ef-probe1";
    testfiles::writeFiles(work(), {"a1"});
    testfiles::writeFile(work(), abandoned, QByteArray(""));
    testfiles::writeFile(work(), recent, QByteArray(""));
    testfiles::writeFile(work(), holding, "notes");
    makeOlder(work(), abandoned, 120);
    makeOlder(work(), holding, 120);
    RenameSession session(journal());
    QVERIFY(session.listAndPlan(work(), {u"a"_s, u"b"_s, MatchMode::AllOccurrences}).ok());
    static_cast<void>(session.batchMayReplaceNewFiles());
    QCOMPARE(testfiles::entries(work()), (QByteArrayList{recent, holding, "a1"}));
}

// An undo killed midway is found from the disk too, and the next undo gives back the rest.
void UndoTest::undoCutShort() {
    testfiles::writeFiles(work(), {"a1", "a2", "a3", "a4", "a5"});
    const Contents before = testfiles::snapshot(work());
    journaledBatch(journal(), work(), u"a"_s, u"b"_s);
    QVERIFY(OpenJournal::open(journal())
                .value()
                .writeUndo(1, {QDateTime::currentDateTimeUtc(), 5, true})
                .ok());
    for (const char* number : {"5", "4"}) {
        QVERIFY(QFile::rename(work() + u"/b"_s + QLatin1String(number),
                              work() + u"/a"_s + QLatin1String(number)));
    }

    const std::vector<InterruptedBatch> interrupted = settleInterruptedBatches(journal());
    QCOMPARE(interrupted.size(), size_t{1});
    QVERIFY(interrupted[0].duringUndo);
    QCOMPARE(interrupted[0].renamed, 3);
    QVERIFY(settleInterruptedBatches(journal()).empty());
    const Result<BatchReport> undone = undoNewest();
    QCOMPARE(undone.value().planned, 3);
    QVERIFY(!undone.value().refusal);
    QCOMPARE(testfiles::snapshot(work()), before);
}

// A batch that holds its record's lock is being carried out: it is neither told as cut short
// nor undone under its feet.
void UndoTest::batchStillRunning() {
    testfiles::writeFiles(work(), {"a1", "a2"});
    const RenamePlan plan = testplans::planFor(work(), u"a"_s, u"b"_s);
    {
        Result<JournaledBatch> running = journal().recordStart(plan, OwnNames::fresh());
        QVERIFY(running.ok());
        QVERIFY(plan.folder()->renameNoReplace("a1", "b1").ok());
        QVERIFY(settleInterruptedBatches(journal()).empty());
        const Result<std::optional<UndoOffer>> offer = findBatchToUndo(journal());
        QVERIFY(!offer.ok());
        QCOMPARE(offer.error().kind, FailureKind::JournalBusy);
        QCOMPARE(undoBatch(journal(), 1).error().kind, FailureKind::JournalBusy);
        QCOMPARE(testfiles::entries(work()), (QByteArrayList{"a2", "b1"}));
    }
    // Its process gone without an end, it counts as cut short.
    const std::vector<InterruptedBatch> interrupted = settleInterruptedBatches(journal());
    QCOMPARE(interrupted.size(), size_t{1});
    QCOMPARE(interrupted[0].renamed, 1);
}

// The last twenty batches are kept; a batch declined at its confirmation makes none go.
void UndoTest::keepsTheLastTwenty() {
    testfiles::writeFiles(work(), {"f"});
    for (int i = 0; i < 22; ++i)
        journaledBatch(journal(), work(), {}, u"x"_s);
    RenameSession declined(journal());
    QVERIFY(declined.listAndPlan(work(), {{}, u"y"_s, MatchMode::AllOccurrences}).ok());
    QVERIFY(declined.recordBatch().ok());
    declined.forgetBatch();
    QStringList expected;
    for (int id = 3; id <= 22; ++id) {
        for (const char* extension : {"batch", "end"})
            expected << QFileInfo(m_journal->file(id, extension)).fileName();
    }
    expected.sort();
    QCOMPARE(m_journal->files(), expected);
    for (int i = 0; i < 20; ++i)
        QVERIFY(undoNewest().ok());
    const Result<std::optional<UndoOffer>> offer = findBatchToUndo(journal());
    QVERIFY(offer.ok() && !offer.value());
    QCOMPARE(testfiles::entries(work()), QByteArrayList{"xxf"});
}

// The session closes its folder between jobs. Moved away meanwhile, the folder is told as gone
// by the batch's record and by the batch, which renames nothing and leaves no record.
void UndoTest::folderClosedThenMovedAway() {
    const QString folder = work() + u"/folder"_s;
    const QString moved = work() + u"/moved"_s;
    QVERIFY(QDir().mkpath(folder));
    testfiles::writeFiles(folder, {"a1"});
    RenameSession session(journal());
    QVERIFY(session.listAndPlan(folder, {u"a"_s, u"b"_s, MatchMode::AllOccurrences}).ok());
    session.closeFolders();
    QVERIFY(QDir().rename(folder, moved));

    const Status recorded = session.recordBatch();
    QVERIFY(!recorded.ok());
    QCOMPARE(recorded.error().kind, FailureKind::FolderReplaced);
    QVERIFY(!session.batchMayReplaceNewFiles());
    const ExecutedPlan executed = session.runBatch();
    QVERIFY(executed.report.refusal);
    QCOMPARE(executed.report.refusal->slot, 1);
    QCOMPARE(executed.report.refusal->why.kind, FailureKind::FolderReplaced);
    QCOMPARE(executed.report.renamed, 0);
    QVERIFY(m_journal->files().isEmpty());
    QCOMPARE(testfiles::entries(moved), QByteArrayList{"a1"});
}

void UndoTest::declinedBatchLeavesNoRecord() {
    testfiles::writeFiles(work(), {"a1"});
    RenameSession session(journal());
    QVERIFY(session.listAndPlan(work(), {u"a"_s, u"b"_s, MatchMode::AllOccurrences}).ok());
    QVERIFY(session.recordBatch().ok());
    QCOMPARE(m_journal->files(), QStringList{u"00000001.batch"_s});
    session.forgetBatch();
    QCOMPARE(m_journal->files(), QStringList());
    const Result<std::optional<UndoOffer>> offer = findBatchToUndo(journal());
    QVERIFY(offer.ok() && !offer.value());
    // A record left without its batch record is never taken for a new batch's, and goes once a
    // batch has run.
    QVERIFY(OpenJournal::open(journal())
                .value()
                .writeEnd(7, {QDateTime::currentDateTimeUtc(), 1, false, 0, {}})
                .ok());
    QVERIFY(session.recordBatch().ok());
    QCOMPARE(m_journal->files(), (QStringList{u"00000007.end"_s, u"00000008.batch"_s}));
    session.forgetBatch();
    QVERIFY(session.recordBatch().ok());
    session.runBatch();
    QCOMPARE(m_journal->files(), (QStringList{u"00000008.batch"_s, u"00000008.end"_s}));
    QVERIFY(undoNewest().ok());
    // A plan that renames nothing is not journaled at all.
    const QStringList files = m_journal->files();
    QVERIFY(session.listAndPlan(work(), {u"zzz"_s, u"b"_s, MatchMode::AllOccurrences}).ok());
    QVERIFY(session.recordBatch().ok());
    QCOMPARE(m_journal->files(), files);
}

// A batch that stopped before its first rename leaves nothing to undo: its record goes, no older
// batch goes for it, and the undo gives back the batch before it.
void UndoTest::batchThatRenamedNothingLeavesNoRecord_data() {
    QTest::addColumn<QByteArray>("madeAfterListing");
    QTest::addColumn<QByteArray>("removedAfterListing");
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<FailureKind>("why");
    QTest::newRow("name-taken") << QByteArray("yb1") << QByteArray() << false
                                << FailureKind::AlreadyExists;
    QTest::newRow("file-gone") << QByteArray() << QByteArray("b1") << false
                               << FailureKind::NoLongerExists;
    QTest::newRow("stopped-at-once")
        << QByteArray() << QByteArray() << true << FailureKind::StoppedByUser;
}

void UndoTest::batchThatRenamedNothingLeavesNoRecord() {
    QFETCH(QByteArray, madeAfterListing);
    QFETCH(QByteArray, removedAfterListing);
    QFETCH(bool, stopped);
    QFETCH(FailureKind, why);
    testfiles::writeFiles(work(), {"a1", "a2"});
    journaledBatch(journal(), work(), u"a"_s, u"b"_s);
    const QStringList before = m_journal->files();

    RenameSession session(journal());
    QVERIFY(session.listAndPlan(work(), {u"b"_s, u"yb"_s, MatchMode::AllOccurrences}).ok());
    QVERIFY(session.recordBatch().ok());
    if (!madeAfterListing.isEmpty())
        testfiles::writeFile(work(), madeAfterListing, "another file");
    if (!removedAfterListing.isEmpty())
        QVERIFY(QFile::rename(work() + u'/' + QString::fromLatin1(removedAfterListing),
                              work() + u"/elsewhere"_s));
    BatchControl control;
    if (stopped)
        control.requestStop();
    const ExecutedPlan executed = session.runBatch(&control);
    QCOMPARE(executed.report.renamed, 0);
    QCOMPARE(executed.report.refusal->why.kind, why);
    QCOMPARE(m_journal->files(), before);
    if (!removedAfterListing.isEmpty())
        QVERIFY(QFile::rename(work() + u"/elsewhere"_s,
                              work() + u'/' + QString::fromLatin1(removedAfterListing)));

    const Result<BatchReport> undone = undoNewest();
    QVERIFY(undone.ok() && !undone.value().refusal);
    QCOMPARE(undone.value().renamed, 2);
}

// Renames of the batch that a power cut took back after its end was recorded: the last lines bear
// their old names again and their new names are gone. The undo counts them as given back and
// goes on with the rest; a line in the middle so found is not a lost tail, and stops it.
void UndoTest::lostTailCountedBack_data() {
    QTest::addColumn<QList<int>>("lost"); // the lines whose rename the disk lost
    QTest::addColumn<int>("foundBack");
    QTest::addColumn<int>("refusedLine"); // 0: none
    QTest::newRow("last-five-of-twenty") << QList<int>{16, 17, 18, 19, 20} << 5 << 0;
    QTest::newRow("all-twenty") << QList<int>{} << 20 << 0;
    QTest::newRow("one-in-the-middle") << QList<int>{10} << 0 << 10;
}

void UndoTest::lostTailCountedBack() {
    QFETCH(QList<int>, lost);
    QFETCH(int, foundBack);
    QFETCH(int, refusedLine);
    if (lost.isEmpty()) {
        for (int line = 1; line <= 20; ++line)
            lost << line;
    }
    QByteArrayList files;
    for (int line = 1; line <= 20; ++line)
        files << "a" + QByteArray::number(line).rightJustified(2, '0');
    testfiles::writeFiles(work(), files);
    const Contents start = testfiles::snapshot(work());
    QCOMPARE(journaledBatch(journal(), work(), u"a"_s, u"b"_s).renamed, 20);
    for (const int line : lost) {
        const QString number = QString::number(line).rightJustified(2, u'0');
        QVERIFY(QFile::rename(work() + u"/b"_s + number, work() + u"/a"_s + number));
    }

    const Result<std::optional<UndoOffer>> offer = findBatchToUndo(journal());
    QVERIFY(offer.ok() && offer.value());
    QCOMPARE(offer.value()->lines, 20);
    const Result<BatchReport> undone = undoNewest();
    QVERIFY(undone.ok());
    QCOMPARE(undone.value().foundBack, foundBack);
    QCOMPARE(undone.value().refusal.has_value(), refusedLine != 0);
    if (refusedLine != 0) {
        QCOMPARE(undone.value().refusal->slot, refusedLine);
        QCOMPARE(undone.value().renamed, 20 - refusedLine);
        return;
    }
    QCOMPARE(undone.value().renamed, 20);
    QCOMPARE(testfiles::snapshot(work()), start);
    // Every name is back, and the journal says so.
    const Result<std::optional<UndoOffer>> after = findBatchToUndo(journal());
    QVERIFY(after.ok() && !after.value());
}

// The batch can still run, unjournaled; the undo says why it cannot read the journal.
void UndoTest::journalCannotBeWritten() {
    QTemporaryDir state;
    testfiles::writeFile(state.path(), "Tolvane", "not a folder");
    const UndoJournal blocked(state.path().toUtf8() + "/Tolvane");
    testfiles::writeFiles(work(), {"a1"});
    RenameSession session(blocked);
    QVERIFY(session.listAndPlan(work(), {u"a"_s, u"b"_s, MatchMode::AllOccurrences}).ok());
    const Status recorded = session.recordBatch();
    QVERIFY(!recorded.ok());
    QCOMPARE(recorded.error().kind, FailureKind::JournalNotWritable);
    QCOMPARE(recorded.error().code, ENOTDIR);
    QCOMPARE(recorded.error().subject, state.path() + u"/Tolvane"_s);
    QCOMPARE(session.runBatch().report.renamed, 1);

    const Result<std::optional<UndoOffer>> offer = findBatchToUndo(blocked);
    QVERIFY(!offer.ok());
    QCOMPARE(offer.error().kind, FailureKind::JournalFolderUnreadable);
    QCOMPARE(testfiles::entries(work()), QByteArrayList{"b1"});
    // Without any place for a journal, the same.
    QCOMPARE(UndoJournal(std::nullopt).recordStart(session.plan(), OwnNames::fresh()).error().kind,
             FailureKind::JournalNowhere);
}

void UndoTest::journalFolderNotPrivate_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("a-link") << u"link"_s;
    QTest::newRow("writable-by-others") << u"open"_s;
    QTest::newRow("another-users") << u"owner"_s;
}

// A journal folder that others could have written in is not trusted: a record planted there
// could name any folder. Nothing is renamed, and no batch is journaled there.
void UndoTest::journalFolderNotPrivate() {
    QFETCH(QString, change);
    testfiles::writeFiles(work(), {"a1"});
    journaledBatch(journal(), work(), u"a"_s, u"b"_s);
    const QByteArray folder = m_journal->folder().toUtf8();
    if (change == u"link") {
        QVERIFY(::rename(folder.constData(), (folder + ".real").constData()) == 0);
        QVERIFY(::symlink("Tolvane.real", folder.constData()) == 0);
    } else if (change == u"open") {
        QVERIFY(::chmod(folder.constData(), 0777) == 0);
    } else if (::geteuid() != 0) {
        QSKIP("only root can give a folder to another user");
    } else {
        QVERIFY(::chown(folder.constData(), 65534, 65534) == 0);
    }

    const Result<std::optional<UndoOffer>> offer = findBatchToUndo(journal());
    QVERIFY(!offer.ok());
    QCOMPARE(offer.error().kind, FailureKind::JournalFolderNotPrivate);
    QCOMPARE(offer.error().subject, m_journal->folder());
    QVERIFY(failureText(offer.error()).contains(m_journal->folder()));
    QCOMPARE(undoBatch(journal(), 1).error().kind, FailureKind::JournalFolderNotPrivate);
    QVERIFY(settleInterruptedBatches(journal()).empty());
    RenameSession session(journal());
    testfiles::writeFiles(work(), {"c1"});
    QVERIFY(session.listAndPlan(work(), {u"c"_s, u"d"_s, MatchMode::AllOccurrences}).ok());
    QCOMPARE(session.recordBatch().error().kind, FailureKind::JournalFolderNotPrivate);
    QCOMPARE(testfiles::entries(work()), (QByteArrayList{"b1", "c1"}));
    ::chmod(folder.constData(), 0700);
}

// Names in the journal folder that the journal never writes are not its files: they neither
// count as batches nor lead the numbering where the journal would not find its own files.
void UndoTest::strayNamesKeepTheNumbering() {
    QVERIFY(QDir().mkpath(m_journal->folder()));
    QVERIFY(::chmod(m_journal->folder().toUtf8().constData(), 0700) == 0);
    for (const QByteArray name : {"123456789012345678.end", "999999999.batch", "00000007.batch~"})
        testfiles::writeFile(m_journal->folder(), name);
    testfiles::writeFiles(work(), {"a1"});
    journaledBatch(journal(), work(), u"a"_s, u"b"_s);
    QVERIFY(m_journal->files().contains(u"00000001.batch"_s));
    QVERIFY(!undoNewest().value().refusal);
    QCOMPARE(testfiles::entries(work()), QByteArrayList{"a1"});
}

void UndoTest::badJournalFile_data() {
    QTest::addColumn<QString>("file"); // the extension of the file changed
    QTest::addColumn<QString>("change");
    QTest::addColumn<FailureKind>("why");
    QTest::newRow("batch-empty") << u"batch"_s << u"empty"_s << FailureKind::JournalIncomplete;
    QTest::newRow("batch-cut") << u"batch"_s << u"cut"_s << FailureKind::JournalIncomplete;
    QTest::newRow("batch-byte-changed") << u"batch"_s << u"byte"_s << FailureKind::JournalDamaged;
    QTest::newRow("batch-foreign") << u"batch"_s << u"foreign"_s << FailureKind::JournalForeign;
    QTest::newRow("batch-newer") << u"batch"_s << u"newer"_s << FailureKind::JournalNewerVersion;
    // Anything but a regular file of the user's is named and left unread: a FIFO would block.
    QTest::newRow("batch-a-folder")
        << u"batch"_s << u"folder"_s << FailureKind::JournalNotRegularFile;
    QTest::newRow("batch-a-fifo") << u"batch"_s << u"fifo"_s << FailureKind::JournalNotRegularFile;
    QTest::newRow("batch-a-link-to-a-record")
        << u"batch"_s << u"link"_s << FailureKind::JournalNotRegularFile;
    QTest::newRow("end-a-link-to-a-fifo")
        << u"end"_s << u"link-to-fifo"_s << FailureKind::JournalNotRegularFile;
    QTest::newRow("end-cut") << u"end"_s << u"cut"_s << FailureKind::JournalIncomplete;
    QTest::newRow("end-byte-changed") << u"end"_s << u"byte"_s << FailureKind::JournalDamaged;
    QTest::newRow("end-beyond-the-batch") << u"end"_s << u"beyond"_s << FailureKind::JournalDamaged;
    QTest::newRow("undo-cut") << u"undo"_s << u"cut"_s << FailureKind::JournalIncomplete;
    QTest::newRow("undo-beyond-the-batch")
        << u"undo"_s << u"beyond"_s << FailureKind::JournalDamaged;
}

// Each is told by the file's name and why; nothing is renamed, and no older batch is undone in
// its place.
void UndoTest::badJournalFile() {
    QFETCH(QString, file);
    QFETCH(QString, change);
    QFETCH(FailureKind, why);
    testfiles::writeFiles(work(), {"a1", "a2"});
    journaledBatch(journal(), work(), u"1"_s, u"x"_s);
    journaledBatch(journal(), work(), u"a"_s, u"b"_s);
    if (file == u"undo")
        QVERIFY(OpenJournal::open(journal())
                    .value()
                    .writeUndo(2, {QDateTime::currentDateTimeUtc(), 2, false})
                    .ok());
    const QString path = m_journal->file(2, qPrintable(file));
    QFile bytes(path);
    QVERIFY(bytes.open(QIODevice::ReadOnly));
    QByteArray content = bytes.readAll();
    bytes.close();
    if (change == u"empty")
        content = QByteArray(""); // not null: a null content writes the file's name
    else if (change == u"cut")
        content.chop(content.size() / 3);
    else if (change == u"byte")
        content[content.size() / 2] = static_cast<char>(content[content.size() / 2] ^ 0x20);
    else if (change == u"foreign")
        content = "I am not a journal\n";
    else if (change == u"newer")
        content.replace("journal 3\n", "journal 7\n");
    else if (change == u"beyond" && file == u"end")
        content = encodeRecord(BatchEndRecord{QDateTime::currentDateTimeUtc(), 3, false, 0, {}});
    else if (change == u"beyond")
        content = encodeRecord(UndoRecord{QDateTime::currentDateTimeUtc(), 3, false});
    // Kept aside, for a link to point at.
    const QString aside = m_journal->folder() + u"/../record"_s;
    QVERIFY(QFile::rename(path, aside));
    const QByteArray native = path.toUtf8();
    if (change == u"folder")
        QVERIFY(QDir().mkdir(path));
    else if (change == u"fifo")
        QVERIFY(::mkfifo(native.constData(), 0600) == 0);
    else if (change == u"link")
        QVERIFY(::symlink("../record", native.constData()) == 0);
    else if (change == u"link-to-fifo")
        QVERIFY(::mkfifo((path + u".fifo"_s).toUtf8().constData(), 0600) == 0 &&
                ::symlink(qPrintable(QFileInfo(path).fileName() + u".fifo"_s),
                          native.constData()) == 0);
    else
        testfiles::writeFile(m_journal->folder(), QFileInfo(path).fileName().toUtf8(), content);
    const Contents before = testfiles::snapshot(work());

    // Should a FIFO ever be opened to be read, the alarm ends the test instead of a hang.
    ::alarm(60);
    QVERIFY(settleInterruptedBatches(journal()).empty());
    const Result<std::optional<UndoOffer>> offer = findBatchToUndo(journal());
    QVERIFY(!offer.ok());
    QCOMPARE(offer.error().kind, why);
    QCOMPARE(offer.error().subject, path);
    QCOMPARE(undoBatch(journal(), 2).error().kind, why);
    ::alarm(0);
    QCOMPARE(testfiles::snapshot(work()), before);
}

QTEST_GUILESS_MAIN(UndoTest)
#include "tst_Undo.moc"
