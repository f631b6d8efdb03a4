#include "engine/undo/JournalRecords.h"
#include "messages/FailureText.h"
#include "tests/TestJournal.h"

#include <QTest>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(FailureKind)
Q_DECLARE_METATYPE(BatchRecord)
Q_DECLARE_METATYPE(JournalLine)
Q_DECLARE_METATYPE(std::optional<BirthTime>)

// The journal's records as bytes: what is written reads back exactly, and bytes that are not
// exactly what was written are refused with a reason of their own, never read as a record.
class JournalRecordsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void roundTrip();
    void endRecordsOfTheFirstFormAreRead();
    void recordsOfTheSecondFormAreRead_data();
    void recordsOfTheSecondFormAreRead();
    void linesTellFilesMadeAgain_data();
    void linesTellFilesMadeAgain();
    void badInput_data();
    void badInput();
    void everyCutIsIncomplete();
    void everyChangedBitIsRefused();
};

namespace {

QDateTime someTime() {
    return QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53), Qt::UTC);
}

// Names that a line-based or text-based format would get wrong.
BatchRecord awkwardBatch() {
    return {someTime(),
            "/home/u/Holiday photos\n2026",
            2049,
            18446744073709551557ULL,
            BirthTime{1773480413, 123456789},
            "7FDE-F66B",
            0xfedcba9876543210ULL,
            NameComparison::IgnoresCase,
            {{"a1", "b1", EntryType::File, 12, BirthTime{1773480000, 5}},
             {"two\nlines", "two lines", EntryType::Link, 18446744073709551557ULL,
              BirthTime{0, 999'999'999}},
             {"12:34 ", " 56:7", EntryType::Unknown, 0, {}},
             {"caf\xe9.txt", "caf\xc3\xa9.txt", EntryType::File, 0, {}},
             {QByteArray(255, 'x'), "checksum 00000000", EntryType::File, 1, {}}}};
}

} // namespace

void JournalRecordsTest::roundTrip() {
    const BatchRecord batch = awkwardBatch();
    const Result<BatchRecord> batchRead = decodeBatchRecord(encodeRecord(batch));
    QVERIFY2(batchRead.ok(), batchRead.ok() ? "" : qPrintable(failureText(batchRead.error())));
    QVERIFY(batchRead.value() == batch);
    // A folder whose birth is not known, on a volume without an identity, that compares exactly.
    BatchRecord plain = awkwardBatch();
    plain.folderBirth.reset();
    plain.volume.clear();
    plain.comparison = NameComparison::Exact;
    QVERIFY(decodeBatchRecord(encodeRecord(plain)).value() == plain);
    // A folder known by its volume and its path, whose numbers are made up per mount.
    BatchRecord byVolume = awkwardBatch();
    byVolume.device = 0;
    byVolume.inode = 0;
    QVERIFY(decodeBatchRecord(encodeRecord(byVolume)).value() == byVolume);

    for (const BatchEndRecord& end :
         {BatchEndRecord{someTime(), 3, false, 0, {}},
          BatchEndRecord{someTime(), 1, false, 2, u"a file with that name already exists"_s},
          BatchEndRecord{someTime(), std::nullopt, true, 0, {}},
          BatchEndRecord{someTime(), 0, false, 1, u"two\nlines \u201cquoted\u201d"_s}}) {
        const Result<BatchEndRecord> read = decodeBatchEndRecord(encodeRecord(end));
        QVERIFY(read.ok());
        QVERIFY(read.value() == end);
    }
    for (const UndoRecord& undo :
         {UndoRecord{someTime(), 5, true}, UndoRecord{someTime(), 0, false},
          UndoRecord{someTime(), std::nullopt, false}}) {
        const Result<UndoRecord> read = decodeUndoRecord(encodeRecord(undo));
        QVERIFY(read.ok());
        QVERIFY(read.value() == undo);
    }
}

// End records have kept their first form: one written by an earlier release reads back, and the
// program writes it byte for byte as it was.
void JournalRecordsTest::endRecordsOfTheFirstFormAreRead() {
    const QByteArray endBytes("Tolvane undo journal 1\nrecord end\ntime 2026-03-14T09:27:01Z\n"
                              "renamed 2\ncut-short no\nstopped-at none\nchecksum 156d881f\n");
    const Result<BatchEndRecord> end = decodeBatchEndRecord(endBytes);
    QVERIFY(end.ok());
    QVERIFY(end.value() == (BatchEndRecord{someTime().addSecs(8), 2, false, 0, {}}));
    QCOMPARE(encodeRecord(end.value()), endBytes);
}

void JournalRecordsTest::recordsOfTheSecondFormAreRead_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<BatchRecord>("expected");
    const auto batchOf = [](std::vector<JournalLine> lines) {
        return BatchRecord{someTime(), "/media/u/CARD/DCIM",     2049,
                           1234,       BirthTime{1773480000, 7}, "7FDE-F66B",
                           99,         NameComparison::Exact,    lines};
    };
    const BatchRecord file = batchOf({{"a1", "b1", EntryType::File, 12, {}}});
    const BatchRecord linkAndFile =
        batchOf({{"a1", "b1", EntryType::Link, 12, {}}, {"a2", "b2", EntryType::File, 13, {}}});
    const BatchRecord inodesNotKept = batchOf({{"IMG_1", "Lisbon_1", EntryType::File, 0, {}}});
    QTest::newRow("a-file") << testjournal::batchRecordOfTheSecondForm(file) << file;
    QTest::newRow("a-link-and-a-file")
        << testjournal::batchRecordOfTheSecondForm(linkAndFile) << linkAndFile;
    QTest::newRow("inodes-not-kept")
        << testjournal::batchRecordOfTheSecondForm(inodesNotKept) << inodesNotKept;
}

// Batch records the previous release wrote, with no time of making on their lines: read with none,
// so that the undo tells their files by their type and inode number alone.
void JournalRecordsTest::recordsOfTheSecondFormAreRead() {
    QFETCH(QByteArray, bytes);
    QFETCH(BatchRecord, expected);
    QVERIFY(bytes.startsWith("Tolvane undo journal 2\n"));
    const Result<BatchRecord> read = decodeBatchRecord(bytes);
    QVERIFY2(read.ok(), read.ok() ? "" : qPrintable(failureText(read.error())));
    QVERIFY(read.value() == expected);
    for (const JournalLine& line : read.value().lines) {
        QVERIFY(!line.birth);
        QVERIFY(!whyNotLineFile(BirthTime{1773480999, 1}, line));
    }
}

void JournalRecordsTest::linesTellFilesMadeAgain_data() {
    QTest::addColumn<JournalLine>("line");
    QTest::addColumn<std::optional<BirthTime>>("now"); // when what bears the name was made
    QTest::addColumn<bool>("sameFile");
    const BirthTime made{1773480000, 5};
    const JournalLine withBirth{"a1", "b1", EntryType::File, 12, made};
    const JournalLine withoutBirth{"a1", "b1", EntryType::File, 12, std::nullopt};
    QTest::newRow("same-time") << withBirth << std::optional(made) << true;
    QTest::newRow("made-since") << withBirth << std::optional(BirthTime{1773480001, 5}) << false;
    QTest::newRow("other-nanosecond")
        << withBirth << std::optional(BirthTime{1773480000, 6}) << false;
    // A file system that no longer says, or a line that never knew: the inode number alone tells.
    QTest::newRow("not-told-now") << withBirth << std::optional<BirthTime>() << true;
    QTest::newRow("line-of-an-older-form") << withoutBirth << std::optional(made) << true;
}

void JournalRecordsTest::linesTellFilesMadeAgain() {
    QFETCH(JournalLine, line);
    QFETCH(std::optional<BirthTime>, now);
    QFETCH(bool, sameFile);
    const std::optional<FailureKind> why = whyNotLineFile(now, line);
    QCOMPARE(why.has_value(), !sameFile);
    if (why)
        QCOMPARE(*why, FailureKind::NameNowFileMadeAgain);
}

void JournalRecordsTest::badInput_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<FailureKind>("kind");
    const QByteArray valid = encodeRecord(awkwardBatch());
    const auto withBatch = [](auto change) {
        BatchRecord batch = awkwardBatch();
        change(batch);
        return encodeRecord(batch);
    };

    QTest::newRow("empty") << QByteArray() << FailureKind::JournalIncomplete;
    QTest::newRow("cut-in-first-line") << valid.left(10) << FailureKind::JournalIncomplete;
    QTest::newRow("checksum-line-missing")
        << valid.left(valid.lastIndexOf("checksum ")) << FailureKind::JournalIncomplete;
    QTest::newRow("last-newline-missing") << valid.chopped(1) << FailureKind::JournalIncomplete;
    QTest::newRow("text-file") << QByteArray("Holiday notes\n") << FailureKind::JournalForeign;
    QTest::newRow("picture") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)
                             << FailureKind::JournalForeign;
    QTest::newRow("newer-version") << QByteArray(valid).replace("journal 3\n", "journal 4\n")
                                   << FailureKind::JournalNewerVersion;
    QTest::newRow("version-not-a-number")
        << QByteArray(valid).replace("journal 3\n", "journal two\n") << FailureKind::JournalDamaged;
    QTest::newRow("version-zero") << QByteArray(valid).replace("journal 3\n", "journal 0\n")
                                  << FailureKind::JournalDamaged;
    // A form of batch record that no release wrote, sound in its frame, is not understood.
    QTest::newRow("batch-of-the-first-form")
        << QByteArray("Tolvane undo journal 1\nrecord batch\ntime 2026-03-14T09:26:53Z\n"
                      "folder 22:/home/u/Holiday photos\ndevice 2049\ninode 1234\n"
                      "lines 2\n2:a1 2:b1\n9:two\nlines 9:two lines\nchecksum 4e1e9e95\n")
        << FailureKind::JournalDamaged;
    QTest::newRow("checksum-wrong") << valid.chopped(3) + "00\n" << FailureKind::JournalDamaged;
    QTest::newRow("line-dropped") << QByteArray(valid).replace("2:a1 2:b1 file 12 1773480000 5\n",
                                                               "")
                                  << FailureKind::JournalDamaged;
    QTest::newRow("trailing-garbage") << valid + "more\n" << FailureKind::JournalIncomplete;
    QTest::newRow("end-record-as-batch")
        << encodeRecord(BatchEndRecord{someTime(), 1, false, 0, {}}) << FailureKind::JournalDamaged;
    // Sound frames around fields no batch can have.
    QTest::newRow("relative-folder") << withBatch([](BatchRecord& b) { b.folderPath = "photos"; })
                                     << FailureKind::JournalDamaged;
    QTest::newRow("name-with-separator")
        << withBatch([](BatchRecord& b) { b.lines[0].newName = "../b1"; })
        << FailureKind::JournalDamaged;
    QTest::newRow("name-dot-dot") << withBatch([](BatchRecord& b) { b.lines[1].oldName = ".."; })
                                  << FailureKind::JournalDamaged;
    QTest::newRow("empty-name") << withBatch([](BatchRecord& b) { b.lines[2].newName = ""; })
                                << FailureKind::JournalDamaged;
    QTest::newRow("type-of-no-batch")
        << withBatch([](BatchRecord& b) { b.lines[0].type = EntryType::Folder; })
        << FailureKind::JournalDamaged;
    QTest::newRow("names-zero") << withBatch([](BatchRecord& b) { b.ownNames = 0; })
                                << FailureKind::JournalDamaged;
    QTest::newRow("folder-without-numbers-or-volume") << withBatch([](BatchRecord& b) {
        b.device = 0;
        b.inode = 0;
        b.volume.clear();
    }) << FailureKind::JournalDamaged;
    QTest::newRow("birth-nanoseconds-beyond-a-second") << withBatch([](BatchRecord& b) {
        b.lines[0].birth = BirthTime{1773480000, 1'000'000'000};
    }) << FailureKind::JournalDamaged;
    // The third form keeps a time on every line, if only "unknown": lines of the second form under
    // the third's first line are not read.
    const QByteArray secondForm = testjournal::batchRecordOfTheSecondForm(awkwardBatch());
    const qsizetype fieldsStart = secondForm.indexOf('\n') + 1;
    QTest::newRow("birth-missing")
        << testjournal::recordOfForm(
               3, secondForm.sliced(fieldsStart, secondForm.lastIndexOf("checksum ") - fieldsStart))
        << FailureKind::JournalDamaged;
    QTest::newRow("old-name-twice")
        << withBatch([](BatchRecord& b) { b.lines[1].oldName = b.lines[0].oldName; })
        << FailureKind::JournalDamaged;
}

void JournalRecordsTest::badInput() {
    QFETCH(QByteArray, bytes);
    QFETCH(FailureKind, kind);
    const Result<BatchRecord> read = decodeBatchRecord(bytes);
    QVERIFY(!read.ok());
    QCOMPARE(read.error().kind, kind);
    // The caller names the file it read.
    QVERIFY(read.error().subject.isEmpty());
}

// A file cut anywhere, as a write that never finished leaves it, is never taken for a record.
void JournalRecordsTest::everyCutIsIncomplete() {
    const QByteArray valid = encodeRecord(awkwardBatch());
    for (qsizetype size = 0; size < valid.size(); ++size) {
        const Result<BatchRecord> read = decodeBatchRecord(valid.left(size));
        QVERIFY2(!read.ok() && read.error().kind == FailureKind::JournalIncomplete,
                 qPrintable(u"cut after %1 bytes"_s.arg(size)));
    }
}

void JournalRecordsTest::everyChangedBitIsRefused() {
    const QByteArray valid = encodeRecord(awkwardBatch());
    for (qsizetype at = 0; at < valid.size(); ++at) {
        for (const char bit : {'\x01', '\x10', '\x80'}) {
            QByteArray changed = valid;
            changed[at] = static_cast<char>(changed[at] ^ bit);
            QVERIFY2(!decodeBatchRecord(changed).ok(), qPrintable(u"byte %1 changed"_s.arg(at)));
        }
    }
}

QTEST_GUILESS_MAIN(JournalRecordsTest)
#include "tst_JournalRecords.moc"
