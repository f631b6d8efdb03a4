#include "platform/FileList.h"
#include "platform/NaturalOrder.h"
#include "tests/TestFiles.h"
#include "tests/TestRandom.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// Which entries the file view lists, in which order, and under which exact names.
class FileListTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void listsRegularFilesOnly();
    void naturalOrder_data();
    void naturalOrder();
    void keysAgreeWithTheOrder();
    void firstFilesInViewOrder_data();
    void firstFilesInViewOrder();
    void followsChangesOnDisk();
    void keepsExactNativeNames();
    void refusesWhatCannotBeListed();
};

static QStringList names(const FileList& files) {
    QStringList result;
    for (const ListedName& item : files.items())
        result << item.name.toString();
    return result;
}

void FileListTest::listsRegularFilesOnly() {
    QTemporaryDir directory;
    const QString path = directory.path();
    testfiles::writeFiles(path, {"plain", ".hidden", "target"});
    QVERIFY(QDir(path).mkdir(u"folder"_s));
    QVERIFY(::symlink("target", (path + u"/link-to-file"_s).toUtf8().constData()) == 0);
    QVERIFY(::symlink("folder", (path + u"/link-to-folder"_s).toUtf8().constData()) == 0);
    QVERIFY(::symlink("missing", (path + u"/dangling"_s).toUtf8().constData()) == 0);
    QVERIFY(::mkfifo((path + u"/pipe"_s).toUtf8().constData(), 0600) == 0);

    FileList files;
    QVERIFY(files.setPath(path).ok());
    QCOMPARE(names(files), (QStringList{u"link-to-file"_s, u"plain"_s, u"target"_s}));
    QCOMPARE(files.path(), path);

    QTemporaryDir empty;
    QVERIFY(files.setPath(empty.path()).ok());
    QCOMPARE(files.count(), 0);
}

void FileListTest::naturalOrder_data() {
    QTest::addColumn<QStringList>("sorted");
    QTest::newRow("numbers-by-value") << QStringList{u"file2"_s, u"file10"_s, u"file100"_s};
    QTest::newRow("case-ignored") << QStringList{u"apple"_s, u"Banana"_s, u"cherry"_s};
    QTest::newRow("case-ties-by-code-unit") << QStringList{u"A.txt"_s, u"a.txt"_s};
    QTest::newRow("leading-zeros-tie") << QStringList{u"img02"_s, u"img2"_s, u"img3"_s};
    QTest::newRow("huge-numbers") << QStringList{u"v99999999999999999999"_s,
                                                 u"v100000000000000000000"_s};
    QTest::newRow("digits-before-letters") << QStringList{u"a1"_s, u"aa"_s, u"b"_s};
    QTest::newRow("prefix-first") << QStringList{u"note"_s, u"note.txt"_s, u"notes"_s};
    // Names that begin alike up to the middle of a number still compare the whole number.
    QTest::newRow("alike-into-a-number")
        << QStringList{u"x1a"_s, u"x007"_s, u"x07b"_s, u"x19"_s, u"x123"_s};
    // A number ranks as the character "0": after "-", before ":".
    QTest::newRow("number-among-punctuation") << QStringList{u"a-"_s, u"a5"_s, u"a:"_s, u"a_"_s};
    QTest::newRow("zero-in-every-form") << QStringList{u"x0"_s, u"x00"_s, u"x000"_s, u"x1"_s};
    // Alike in their first symbols, where their keys are equal and tell nothing.
    QTest::newRow("alike-beyond-the-key") << QStringList{
        u"holiday_photo_2024_01"_s, u"holiday_photo_2024_2"_s, u"Holiday_photo_2024_10"_s};
    // The key ends inside a number: its length still tells, its last digits do not.
    QTest::newRow("key-ends-in-a-number")
        << QStringList{u"abcdefghijk_123456"_s, u"ABCDEFGHIJK_123457"_s, u"abcdefghijk_1234567"_s};
}

// The order holds alike for names given as text and for ASCII names given as their bytes, and
// the keys of two names, where they differ, order them the same way.
void FileListTest::naturalOrder() {
    QFETCH(QStringList, sorted);
    for (qsizetype i = 0; i < sorted.size(); ++i) {
        const QByteArray asciiI = sorted[i].toLatin1();
        for (qsizetype j = 0; j < sorted.size(); ++j) {
            QCOMPARE(naturalLess(sorted[i], sorted[j]), i < j);
            const QByteArray asciiJ = sorted[j].toLatin1();
            const int expected = i < j ? -1 : (i == j ? 0 : 1);
            QCOMPARE(qBound(-1, naturalCompare(QLatin1StringView(asciiI), sorted[j]), 1), expected);
            QCOMPARE(qBound(-1, naturalCompare(sorted[i], QLatin1StringView(asciiJ)), 1), expected);
            QCOMPARE(
                qBound(-1, naturalCompare(QLatin1StringView(asciiI), QLatin1StringView(asciiJ)), 1),
                expected);
            const NaturalOrderKey keyI = naturalOrderKey(QLatin1StringView(asciiI));
            const NaturalOrderKey keyJ = naturalOrderKey(QLatin1StringView(asciiJ));
            QVERIFY(keyI.isKey());
            if (const int byKey = compareKeys(keyI, keyJ))
                QCOMPARE(byKey < 0, i < j);
        }
    }
    QTemporaryDir directory;
    // Written in reverse, so the listing cannot just keep the order of creation.
    for (auto name = sorted.crbegin(); name != sorted.crend(); ++name)
        testfiles::writeFile(directory.path(), name->toUtf8());
    FileList files;
    QVERIFY(files.setPath(directory.path()).ok());
    QCOMPARE(names(files), sorted);
}

// On random ASCII names built of a few pieces, so that many share their first symbols and differ
// only further on, at or beyond the middle of the key or inside a number where it ends, two keys
// that tell names apart order them as the full comparison does.
void FileListTest::keysAgreeWithTheOrder() {
    const QByteArrayList pieces{"IMG_", "img_", "Holiday ", "0",         "00",   "7",
                                "12",   "0123", "99999",    "123456789", "_",    ".",
                                "-",    " ",    "a",        "B",         ".JPG", ".jpg"};
    QRandomGenerator random = testrandom::seeded();
    QByteArrayList names;
    for (int i = 0; i < 400; ++i) {
        QByteArray name;
        for (int count = static_cast<int>(random.bounded(1, 8)); count > 0; --count)
            name += pieces[static_cast<qsizetype>(random.bounded(static_cast<int>(pieces.size())))];
        names << name;
    }
    int told = 0;
    for (const QByteArray& a : names) {
        const NaturalOrderKey keyA = naturalOrderKey(QLatin1StringView(a));
        for (const QByteArray& b : names) {
            const NaturalOrderKey keyB = naturalOrderKey(QLatin1StringView(b));
            const int byKey = compareKeys(keyA, keyB);
            if (byKey == 0)
                continue;
            // Counted where the first halves of the keys are alike.
            told += keyA.high == keyB.high ? 1 : 0;
            const int natural = naturalCompare(QLatin1StringView(a), QLatin1StringView(b));
            QVERIFY2((byKey < 0) == (natural < 0),
                     qPrintable(u"\u201c%1\u201d and \u201c%2\u201d"_s.arg(QLatin1StringView(a),
                                                                           QLatin1StringView(b))));
        }
    }
    // The second half of the keys told many pairs apart.
    QVERIFY(told > 100);
}

void FileListTest::firstFilesInViewOrder_data() {
    QTest::addColumn<QByteArrayList>("names");
    QTest::newRow("digits-and-leading-zeros")
        << QByteArrayList{"img10", "img9", "img09", "img009", "img0", "img00", "img100", "img1a"};
    QTest::newRow("case") << QByteArrayList{"b", "B", "a", "A", "ab", "aB", "Ab", "AB"};
    // Decoded alike, told apart by their bytes: the real U+FFFD and bytes that are not UTF-8.
    QTest::newRow("not-utf8") << QByteArrayList{"bad\xff", "bad\xef\xbf\xbd", "bad",
                                                "bad\xfe", "bac\xff",         "bae"};
    // Precomposed and decomposed accents, beside ASCII names that share their beginning.
    QTest::newRow("accents") << QByteArrayList{"caf\xc3\xa9", "cafe\xcc\x81", "cafe", "cafE",
                                               "caf\xc3\x89", "cafz",         "caf1", "caf"};
    QTest::newRow("numbers-beside-letters")
        << QByteArrayList{"x2\xc3\xa9", "x2e", "x02e", "x10", "x1\xc3\xa9", "x1", "x", "y0"};
    // Many names alike in their first symbols, ASCII or not, in a folder's own order.
    QRandomGenerator random = testrandom::seeded();
    const QByteArrayList pieces{"IMG_", "img_", "0",         "00",        "7",
                                "12",   "0123", "123456789", "_",         ".",
                                "a",    "B",    "\xc3\xa9",  "e\xcc\x81", "\xff"};
    QByteArrayList many;
    while (many.size() < 300) {
        QByteArray name;
        for (int count = static_cast<int>(random.bounded(1, 8)); count > 0; --count)
            name += pieces[static_cast<qsizetype>(random.bounded(static_cast<int>(pieces.size())))];
        if (name != "." && name != ".." && !many.contains(name))
            many << name;
    }
    QTest::newRow("random-pieces") << many;
}

// The first files of the view's order, found by a list kept in the folder's own order as it reads
// (ASCII names compared as bytes, the others decoded, the list of candidates cut short again and
// again where only a few are wanted), are those of the sorted list, in its order, whichever the
// number wanted: names that the natural order leaves equal or that differ only in their bytes
// included.
void FileListTest::firstFilesInViewOrder() {
    QFETCH(QByteArrayList, names);
    QTemporaryDir directory;
    testfiles::writeFiles(directory.path(), names);
    FileList natural;
    FileList asRead(ListOrder::AsRead);
    QVERIFY(natural.setPath(directory.path()).ok());
    QVERIFY(asRead.setPath(directory.path()).ok());
    QCOMPARE(asRead.count(), 0);
    const auto total = static_cast<qsizetype>(names.size());
    // Every name, then only those without an "a", so that some are passed over.
    const std::function<bool(QStringView)> tests[] = {[](QStringView) { return true; },
                                                      [](QStringView name) {
                                                          return !name.contains(u'a');
                                                      }};
    for (const std::function<bool(QStringView)>& accepts : tests) {
        std::vector<const ListedName*> expected;
        for (const ListedName& item : natural.items()) {
            if (accepts(item.name))
                expected.push_back(&item);
        }
        for (const qsizetype count : {qsizetype{0}, qsizetype{1}, qsizetype{2}, qsizetype{3},
                                      total - 1, total, total + 1}) {
            const FirstFiles first = asRead.firstFiles(count, accepts);
            QCOMPARE(first.accepted, static_cast<qsizetype>(expected.size()));
            QCOMPARE(static_cast<qsizetype>(first.files.size()),
                     std::min(count, static_cast<qsizetype>(expected.size())));
            for (size_t i = 0; i < first.files.size(); ++i) {
                QCOMPARE(first.files[i].name, expected[i]->name);
                QCOMPARE(first.files[i].nativeName(), expected[i]->nativeName());
                QCOMPARE(first.files[i].decodesExactly(), expected[i]->decodesExactly());
                QCOMPARE(first.files[i].inode, expected[i]->inode);
            }
        }
    }
    testfiles::removeAll(directory.path());
}

void FileListTest::followsChangesOnDisk() {
    QTemporaryDir directory;
    testfiles::writeFiles(directory.path(), {"b", "c"});
    FileList files;
    QVERIFY(files.setPath(directory.path()).ok());
    QVERIFY(files.refresh().ok());
    QCOMPARE(names(files), (QStringList{u"b"_s, u"c"_s}));
    testfiles::writeFile(directory.path(), "a");
    QVERIFY(::unlink((directory.path() + u"/c"_s).toUtf8().constData()) == 0);
    QVERIFY(files.refresh().ok());
    QCOMPARE(names(files), (QStringList{u"a"_s, u"b"_s}));
}

void FileListTest::keepsExactNativeNames() {
    QTemporaryDir directory;
    // A byte-order mark that begins a name is a character of it, beside the name without it.
    testfiles::writeFiles(directory.path(), {"caf\xc3\xa9", "bad\xff", "real\xef\xbf\xbd",
                                             "\xef\xbb\xbfmark", "mark"});
    FileList files;
    QVERIFY(files.setPath(directory.path()).ok());
    QCOMPARE(files.count(), 5);
    for (const ListedName& item : files.items()) {
        if (item.name.startsWith(u"bad"_s)) {
            QCOMPARE(item.name, u"bad\uFFFD"_s);
            QVERIFY(!item.decodesExactly());
            QCOMPARE(item.nativeName(), QByteArray("bad\xff"));
        } else {
            // A replacement character that is really in the name decodes exactly.
            QVERIFY(item.decodesExactly());
            QCOMPARE(item.nativeName(), item.name.toUtf8());
        }
    }
    QVERIFY(names(files).contains(u"\uFEFFmark"_s));
}

void FileListTest::refusesWhatCannotBeListed() {
    QTemporaryDir directory;
    testfiles::writeFile(directory.path(), "kept");
    FileList files;
    QVERIFY(files.setPath(directory.path()).ok());

    const Status missing = files.setPath(directory.path() + u"/nowhere"_s);
    QVERIFY(!missing.ok());
    QCOMPARE(missing.error().kind, FailureKind::NoLongerExists);
    const Status notFolder = files.setPath(directory.path() + u"/kept"_s);
    QVERIFY(!notFolder.ok());
    QCOMPARE(notFolder.error().kind, FailureKind::NotAFolder);
    // The list still describes the directory it showed.
    QCOMPARE(files.path(), directory.path());
    QCOMPARE(names(files), QStringList{u"kept"_s});
}

QTEST_APPLESS_MAIN(FileListTest)
#include "tst_FileList.moc"
