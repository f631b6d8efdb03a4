#include "engine/undo/InterruptedBatches.h"
#include "engine/undo/UndoBatch.h"
#include "messages/FailureText.h"
#include "tests/KilledAtEveryCall.h"
#include "tests/PrivateMounts.h"
#include "tests/TestFiles.h"
#include "tests/TestJournal.h"
#include "tests/cli/ProgramRun.h"
#include "tests/filesystems/MountsUnderTest.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <optional>
#include <sys/mount.h>

using namespace Qt::StringLiterals;
using testmounts::Mount;
using testmounts::mountsUnderTest;
using Contents = std::map<QByteArray, QByteArray>;
using killedateverycall::Work;

Q_DECLARE_METATYPE(killedateverycall::Batch)

// Undo and the start after a kill on real file systems, each mounted the way people meet it
// (with_mounts.sh lists them in TOLVANE_MOUNTS): exFAT and FAT through their FUSE drivers, which
// rename onto a reservation and change case in two steps; NTFS through ntfs-3g, which links;
// ext4 and tmpfs, which have the no-replace flag. Whatever was killed where, the next start and
// an undo give every file its name back; and the undo renames nothing the batch did not rename:
// not what bears a new name since, not a folder made again at the same path, not a second card
// in the same reader. A card taken out and put back in, whose driver numbers its folders anew,
// is still the card its batch renamed on.
class UndoOnFileSystemsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void killedAtEveryCall_data();
    void killedAtEveryCall();
    void replacedSince_data();
    void replacedSince();
    void folderMadeAgain();
    void fileMadeAgain_data();
    void fileMadeAgain();
    void secondCardInSameReader();
    void cardMountedAgain_data();
    void cardMountedAgain();
    void volumeGoneMidWork_data();
    void volumeGoneMidWork();
};

namespace {

const QString Program = QStringLiteral(TOLVANE_PROGRAM);

QString mountOfKind(const QString& kind) {
    for (const Mount& mount : mountsUnderTest()) {
        if (mount.kind == kind)
            return mount.path;
    }
    qFatal("no %s mount", qPrintable(kind));
}

// The newest batch found and undone, as Ctrl+Z does.
Result<BatchReport> undoNewest(const UndoJournal& journal) {
    const Result<std::optional<UndoOffer>> offer = findBatchToUndo(journal);
    if (!offer.ok())
        return offer.error();
    if (!offer.value())
        qFatal("nothing to undo");
    return undoBatch(journal, *offer.value());
}

// An exFAT image of its own, mounted through exfat-fuse on a loop device, as a memory card is:
// unmounted when this goes.
class MemoryCard {
public:
    // A new card, or one used before, put back in.
    enum class Card { New, Used };

    MemoryCard(const QString& image, const QString& mountPoint, Card card = Card::New)
        : m_mountPoint(mountPoint) {
        if (card == Card::New) {
            QFile file(image);
            if (!file.open(QIODevice::WriteOnly) || !file.resize(8 * 1024 * 1024))
                return;
            file.close();
            if (!testmounts::run(u"mkfs.exfat"_s, {image}))
                return;
        }
        QProcess attach;
        attach.start(u"losetup"_s, {u"--find"_s, u"--show"_s, image});
        if (!attach.waitForFinished() || attach.exitCode() != 0)
            return;
        const QString device = QString::fromUtf8(attach.readAllStandardOutput()).trimmed();
        m_mounted = testmounts::run(u"mount.exfat-fuse"_s, {device, mountPoint});
        // The kernel frees the device by itself once the card is unmounted.
        testmounts::run(u"losetup"_s, {u"--detach"_s, device});
    }
    ~MemoryCard() {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_mountPoint).constData(), 0);
    }
    MemoryCard(const MemoryCard&) = delete;
    MemoryCard& operator=(const MemoryCard&) = delete;

    bool mounted() const { return m_mounted; }

private:
    QString m_mountPoint;
    bool m_mounted = false;
};

// The process of the FUSE driver that serves `mountPoint`: the one whose command line names it.
pid_t driverOf(const QString& mountPoint) {
    const QByteArray named = '\0' + QFile::encodeName(mountPoint) + '\0';
    const QStringList processes = QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& process : processes) {
        bool isNumber = false;
        const pid_t pid = process.toInt(&isNumber);
        QFile commandLine(u"/proc/"_s + process + u"/cmdline"_s);
        if (isNumber && pid != ::getpid() && commandLine.open(QIODevice::ReadOnly) &&
            (commandLine.readAll() + '\0').contains(named))
            return pid;
    }
    return 0;
}

} // namespace

void UndoOnFileSystemsTest::initTestCase() {
    if (mountsUnderTest().isEmpty())
        QSKIP("no file systems to test: run this through tests/filesystems/with_mounts.sh");
}

void UndoOnFileSystemsTest::killedAtEveryCall_data() {
    QTest::addColumn<QString>("mount");
    QTest::addColumn<killedateverycall::Batch>("batch");
    const killedateverycall::Batch plain{{"a1.txt", "a2.txt"}, u"a"_s, u"b"_s};
    const killedateverycall::Batch caseOnly{{"IMG_1.JPG", "IMG_2.JPG"}, u".JPG"_s, u".jpg"_s};
    // exFAT and FAT through FUSE rename onto a reservation, and change case in two steps; NTFS
    // through ntfs-3g renames by a link. The kernel's file systems rename in one call, which
    // tests/faults kills as well.
    for (const Mount& mount : mountsUnderTest()) {
        if (mount.kind == u"exfat" || mount.kind == u"fat" || mount.kind == u"ntfs")
            QTest::addRow("%s/batch", qPrintable(mount.kind)) << mount.path << plain;
        if (mount.kind == u"exfat" || mount.kind == u"fat")
            QTest::addRow("%s/case-only-batch", qPrintable(mount.kind)) << mount.path << caseOnly;
    }
}

// Killed before each system call in turn, with the file system's own calls.
void UndoOnFileSystemsTest::killedAtEveryCall() {
    QFETCH(QString, mount);
    QFETCH(killedateverycall::Batch, batch);
    const int calls = killedateverycall::killAtEveryCall(mount, {}, batch, Work::Batch);
    qInfo("killed before each of %d calls", calls - 1);
}

void UndoOnFileSystemsTest::replacedSince_data() {
    QTest::addColumn<QString>("mount");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<FailureKind>("why");
    for (const Mount& mount : mountsUnderTest()) {
        QTest::addRow("%s/a-folder", qPrintable(mount.kind))
            << mount.path << u"folder"_s << FailureKind::NameNowFolder;
        // FAT and exFAT have no symbolic links.
        if (mount.kind != u"exfat" && mount.kind != u"fat")
            QTest::addRow("%s/a-link", qPrintable(mount.kind))
                << mount.path << u"link"_s << FailureKind::NameNowLink;
    }
}

// What bears a batch's new name now, where that is not the file the batch renamed, keeps it.
void UndoOnFileSystemsTest::replacedSince() {
    QFETCH(QString, mount);
    QFETCH(QString, replacement);
    QFETCH(FailureKind, why);
    const QTemporaryDir folder(mount + u"/replaced-XXXXXX"_s);
    QVERIFY(folder.isValid());
    testfiles::writeFiles(folder.path(), {"a1.txt", "a2.txt"});
    const testjournal::TemporaryJournal journal;
    testjournal::journaledBatch(journal.journal(), folder.path(), u"a"_s, u"b"_s);
    const QString b1 = folder.path() + u"/b1.txt"_s;
    QVERIFY(QFile::rename(b1, folder.path() + u"/kept.txt"_s));
    if (replacement == u"folder")
        QVERIFY(QDir().mkdir(b1));
    else
        QVERIFY(QFile::link(u"kept.txt"_s, b1));

    const Result<BatchReport> undone = undoNewest(journal.journal());
    QVERIFY(undone.ok());
    QCOMPARE(undone.value().renamed, 1);
    QCOMPARE(undone.value().refusal->slot, 1);
    QCOMPARE(undone.value().refusal->why.kind, why);
    QVERIFY(QFileInfo::exists(b1));
    QCOMPARE(testfiles::readFile(folder.path(), "kept.txt"), QByteArray("a1.txt"));
    QCOMPARE(testfiles::readFile(folder.path(), "a2.txt"), QByteArray("a2.txt"));
}

// A folder removed and made again at the same path, where ext4 can give it the same inode
// number, holds other files: none of them is renamed.
void UndoOnFileSystemsTest::folderMadeAgain() {
    const QString album = mountOfKind(u"ext4"_s) + u"/album"_s;
    QVERIFY(QDir().mkpath(album));
    testfiles::writeFiles(album, {"a1.txt", "a2.txt"});
    const testjournal::TemporaryJournal journal;
    testjournal::journaledBatch(journal.journal(), album, u"a"_s, u"b"_s);
    struct stat before {};
    QVERIFY(::stat(QFile::encodeName(album).constData(), &before) == 0);
    QVERIFY(QDir(album).removeRecursively());
    QVERIFY(QDir().mkpath(album));
    testfiles::writeFiles(album, {"b1.txt", "b2.txt"});
    struct stat after {};
    QVERIFY(::stat(QFile::encodeName(album).constData(), &after) == 0);
    qInfo("the folder made again %s its inode number",
          before.st_ino == after.st_ino ? "kept" : "did not keep");

    const Result<BatchReport> undone = undoNewest(journal.journal());
    QVERIFY(!undone.ok());
    QCOMPARE(undone.error().kind, before.st_ino == after.st_ino ? FailureKind::BatchFolderMadeAgain
                                                                : FailureKind::BatchFolderReplaced);
    QCOMPARE(testfiles::snapshot(album), (Contents{{"b1.txt", "b1.txt"}, {"b2.txt", "b2.txt"}}));
    QVERIFY(QDir(album).removeRecursively());
}

void UndoOnFileSystemsTest::fileMadeAgain_data() {
    QTest::addColumn<bool>("secondForm"); // the record as the previous release wrote it
    QTest::newRow("record-with-times") << false;
    QTest::newRow("record-of-the-second-form") << true;
}

// A file removed after the batch and another made under its new name, which ext4 gives the same
// inode number, is not the file the batch renamed: `tolvane --undo` foresees and makes a stop
// there, and gives the other lines back. A record of the previous release, which keeps no time of
// making, tells its files by their inode numbers alone, and still gives every name back where the
// files are the batch's.
void UndoOnFileSystemsTest::fileMadeAgain() {
    QFETCH(bool, secondForm);
    const QTemporaryDir folder(mountOfKind(u"ext4"_s) + u"/made-again-XXXXXX"_s);
    QVERIFY(folder.isValid());
    testfiles::writeFiles(folder.path(), {"a1.txt", "a2.txt"});
    const QTemporaryDir state;
    QProcessEnvironment environment;
    environment.insert(u"XDG_STATE_HOME"_s, state.path());
    const auto tolvane = [&](const QStringList& arguments) {
        return programrun::run(Program, arguments, folder.path(), environment);
    };
    const programrun::Finished batch =
        tolvane({u"--find"_s, u"a"_s, u"--replace"_s, u"b"_s, u"--yes"_s});
    QVERIFY2(batch.status == 0, batch.errors.constData());
    const QString journal = state.path() + u"/Tolvane"_s;
    const QStringList records = QDir(journal).entryList({u"*.batch"_s}, QDir::Files);
    QCOMPARE(records.size(), 1);
    const QByteArray recordName = records[0].toUtf8();
    const Result<BatchRecord> written = decodeBatchRecord(testfiles::readFile(journal, recordName));
    QVERIFY(written.ok());
    QVERIFY2(written.value().lines[0].birth.has_value(), "ext4 keeps when a file was made");

    if (secondForm) {
        QVERIFY(QFile::remove(journal + u'/' + records[0]));
        testfiles::writeFile(journal, recordName,
                             testjournal::batchRecordOfTheSecondForm(written.value()));
        const programrun::Finished undo = tolvane({u"--undo"_s});
        QVERIFY2(undo.status == 0, undo.errors.constData());
        QCOMPARE(testfiles::snapshot(folder.path()),
                 (Contents{{"a1.txt", "a1.txt"}, {"a2.txt", "a2.txt"}}));
        return;
    }

    const QByteArray b1 = QFile::encodeName(folder.path() + u"/b1.txt"_s);
    struct stat before {};
    QVERIFY(::stat(b1.constData(), &before) == 0);
    QVERIFY(QFile::remove(folder.path() + u"/b1.txt"_s));
    testfiles::writeFile(folder.path(), "b1.txt", "made since");
    struct stat after {};
    QVERIFY(::stat(b1.constData(), &after) == 0);
    qInfo("the file made again %s the inode number",
          before.st_ino == after.st_ino ? "got" : "did not get");
    const QByteArray words = before.st_ino == after.st_ino
                                 ? "not the one the batch renamed: it was made at another time"
                                 : "another file bears that name now";

    const programrun::Finished look = tolvane({u"--undo"_s, u"--dry-run"_s});
    QCOMPARE(look.status, 1);
    QVERIFY2((look.output + look.errors).contains(words), look.errors.constData());
    const programrun::Finished undo = tolvane({u"--undo"_s});
    QCOMPARE(undo.status, 1);
    QVERIFY2(undo.errors.contains(words), undo.errors.constData());
    QCOMPARE(testfiles::snapshot(folder.path()),
             (Contents{{"a2.txt", "a2.txt"}, {"b1.txt", "made since"}}));
}

// Another memory card in the reader, whose folder has the path, the device and the inode number
// of the one the batch renamed in, and files with the batch's new names: none is renamed.
void UndoOnFileSystemsTest::secondCardInSameReader() {
    const QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString reader = scratch.path() + u"/reader"_s;
    QVERIFY(QDir().mkpath(reader));
    const QString album = reader + u"/DCIM"_s;
    const testjournal::TemporaryJournal journal;
    struct stat first {};
    {
        const MemoryCard card(scratch.path() + u"/first.img"_s, reader);
        QVERIFY(card.mounted());
        QVERIFY(QDir().mkpath(album));
        testfiles::writeFiles(album, {"IMG_1.JPG", "IMG_2.JPG"});
        testjournal::journaledBatch(journal.journal(), album, u"IMG"_s, u"Lisbon"_s);
        QVERIFY(::stat(QFile::encodeName(album).constData(), &first) == 0);
    }
    const MemoryCard card(scratch.path() + u"/second.img"_s, reader);
    QVERIFY(card.mounted());
    QVERIFY(QDir().mkpath(album));
    testfiles::writeFiles(album, {"Lisbon_1.JPG", "Lisbon_2.JPG"});
    struct stat second {};
    QVERIFY(::stat(QFile::encodeName(album).constData(), &second) == 0);
    qInfo("the second card's folder %s the first's device and inode number",
          first.st_dev == second.st_dev && first.st_ino == second.st_ino ? "has" : "has not");

    const Result<BatchReport> undone = undoNewest(journal.journal());
    QVERIFY(!undone.ok());
    QCOMPARE(undone.error().kind, FailureKind::BatchFolderOtherVolume);
    QCOMPARE(testfiles::entries(album), (QByteArrayList{"Lisbon_1.JPG", "Lisbon_2.JPG"}));
}

void UndoOnFileSystemsTest::cardMountedAgain_data() {
    QTest::addColumn<int>("renames"); // -1: the whole batch, which recorded its end
    QTest::newRow("whole-batch") << -1;
    QTest::newRow("batch-cut-short") << 1;
}

// The exFAT driver numbers inodes per mount: the folder's number, and often the device's, differ
// once the card is back in. The journal knows the folder by its volume and path there, so the start
// after a batch cut short and the undo give every name back.
void UndoOnFileSystemsTest::cardMountedAgain() {
    QFETCH(int, renames);
    const QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString image = scratch.path() + u"/card.img"_s;
    const QString reader = scratch.path() + u"/reader"_s;
    QVERIFY(QDir().mkpath(reader));
    const QString album = reader + u"/DCIM"_s;
    const testjournal::TemporaryJournal journal;
    const Contents start{{"IMG_1.JPG", "IMG_1.JPG"}, {"IMG_2.JPG", "IMG_2.JPG"}};
    struct stat before {};
    {
        const MemoryCard card(image, reader);
        QVERIFY(card.mounted());
        // The driver numbers entries in the order they are first looked up: another folder
        // first here, the album first once the card is back.
        QVERIFY(QDir().mkpath(reader + u"/MISC"_s));
        QVERIFY(QDir().mkpath(album));
        testfiles::writeFiles(album, {"IMG_1.JPG", "IMG_2.JPG"});
        if (renames < 0)
            testjournal::journaledBatch(journal.journal(), album, u"IMG"_s, u"Lisbon"_s);
        else
            testjournal::cutShortBatch(journal.journal(), album, u"IMG"_s, u"Lisbon"_s, renames);
        QVERIFY(::stat(QFile::encodeName(album).constData(), &before) == 0);
    }
    const MemoryCard card(image, reader, MemoryCard::Card::Used);
    QVERIFY(card.mounted());
    struct stat after {};
    QVERIFY(::stat(QFile::encodeName(album).constData(), &after) == 0);
    QVERIFY2(before.st_ino != after.st_ino, "the driver kept the folder's number");

    if (renames >= 0) {
        const std::vector<InterruptedBatch> found = settleInterruptedBatches(journal.journal());
        QCOMPARE(found.size(), size_t{1});
        QCOMPARE(found[0].renamed, std::optional<qsizetype>(renames));
    }
    const Result<BatchReport> undone = undoNewest(journal.journal());
    QVERIFY2(undone.ok(), undone.ok() ? "" : qPrintable(failureText(undone.error())));
    QVERIFY(!undone.value().refusal);
    QCOMPARE(testfiles::snapshot(album), start);
}

void UndoOnFileSystemsTest::volumeGoneMidWork_data() {
    QTest::addColumn<QString>("work");   // "batch" or "undo"
    QTest::addColumn<QString>("moment"); // the preload's setting that says when the driver stops
    for (const QString& work : {u"batch"_s, u"undo"_s}) {
        QTest::addRow("%s/after-a-reservation", qPrintable(work))
            << work << u"TOLVANE_TEST_STOP_AFTER_CREATE"_s;
        QTest::addRow("%s/during-a-rename", qPrintable(work)) << work << u"TOLVANE_TEST_STOP_AT"_s;
    }
}

// The exFAT driver stopped in the middle of `tolvane --find` or `tolvane --undo`, as when a card is
// pulled: the words say that the volume went, not that a name is taken; what the program reserved
// on the card stays there only until the card is back, when the start or the undo proves it the
// program's own and removes it, even after a start that found the card gone; and the undo's look
// foresees what the undo then does: every name given back.
void UndoOnFileSystemsTest::volumeGoneMidWork() {
    QFETCH(QString, work);
    QFETCH(QString, moment);
    const QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString image = scratch.path() + u"/card.img"_s;
    const QString reader = scratch.path() + u"/reader"_s;
    const QString album = reader + u"/DCIM"_s;
    QVERIFY(QDir().mkpath(reader));
    QProcessEnvironment environment;
    environment.insert(u"XDG_STATE_HOME"_s, scratch.path() + u"/state"_s);
    const auto tolvane = [&](const QStringList& arguments,
                             const QProcessEnvironment& extra = QProcessEnvironment()) {
        QProcessEnvironment all = environment;
        all.insert(extra);
        return programrun::run(Program, arguments, scratch.path(), all);
    };
    const QStringList batch{u"--find"_s, u"a"_s, u"--replace"_s, u"b"_s, u"--yes"_s, album};
    QByteArrayList names;
    for (int i = 1; i <= 12; ++i)
        names << "slow-a" + QByteArray::number(i).rightJustified(2, '0');
    Contents start;
    for (const QByteArray& name : names)
        start[name] = name;
    const QByteArray gone = "the volume is no longer there";

    std::optional<MemoryCard> card(std::in_place, image, reader);
    QVERIFY(card->mounted());
    QVERIFY(QDir().mkpath(album));
    testfiles::writeFiles(album, names);
    if (work == u"undo") {
        const programrun::Finished renamed = tolvane(batch);
        QVERIFY2(renamed.status == 0, renamed.errors.constData());
    }
    const pid_t driver = driverOf(reader);
    QVERIFY(driver > 0);
    QProcessEnvironment stopping;
    stopping.insert(u"LD_PRELOAD"_s, QStringLiteral(SLOW_RENAMES_LIBRARY));
    stopping.insert(u"ASAN_OPTIONS"_s,
                    qEnvironmentVariable("ASAN_OPTIONS") + u":verify_asan_link_order=0"_s);
    stopping.insert(u"TOLVANE_TEST_SLOW_PREFIX"_s, u"slow-"_s);
    stopping.insert(u"TOLVANE_TEST_STOP_PID"_s, QString::number(driver));
    stopping.insert(moment, u"5"_s);
    const programrun::Finished cut =
        tolvane(work == u"undo" ? QStringList{u"--undo"_s} : batch, stopping);
    QCOMPARE(cut.status, 1);
    QVERIFY2(cut.errors.contains(gone), cut.errors.constData());
    QVERIFY2(!cut.errors.contains("already exists"), cut.errors.constData());

    // A start while the card is gone can tell nothing, and renames nothing. What was reserved
    // before it is still proven the program's own once the card is back, however long before
    // that start it was made: its time is compared with the work's start, not with this one's.
    QThread::sleep(3);
    const programrun::Finished whileGone = tolvane({u"--undo"_s});
    QVERIFY(whileGone.status != 0);
    QVERIFY2(whileGone.errors.contains(gone), whileGone.errors.constData());
    card.reset();
    card.emplace(image, reader, MemoryCard::Card::Used);
    QVERIFY(card->mounted());

    const programrun::Finished look = tolvane({u"--undo"_s, u"--dry-run"_s});
    QVERIFY2(look.status == 0, look.output + look.errors);
    QVERIFY2(!look.output.contains("stops here"), look.output.constData());
    const programrun::Finished undo = tolvane({u"--undo"_s});
    QVERIFY2(undo.status == 0, undo.errors.constData());
    QCOMPARE(testfiles::snapshot(album), start);
}

QTEST_GUILESS_MAIN(UndoOnFileSystemsTest)
#include "tst_UndoOnFileSystems.moc"
