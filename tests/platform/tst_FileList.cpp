#include "platform/FileList.h"
#include "platform/FileNameEncoding.h"
#include "platform/NaturalOrder.h"
#include "tests/TestFiles.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <array>
#include <functional>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <tuple>
#include <unistd.h>

using namespace Qt::StringLiterals;

// Which entries the file view lists, in which order, and under which exact names.
class FileListTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void listsRegularFilesOnly();
    void namedFilesByTheSameRule();
    void naturalOrder_data();
    void naturalOrder();
    void naturalOrderOfBytes();
    void followsChangesOnDisk();
    void orderKeptAcrossChanges();
    void folderTimesTellWhatChanged_data();
    void folderTimesTellWhatChanged();
    void changesListedAgain_data();
    void changesListedAgain();
    void keepsExactNativeNames();
    void namesBeyondTheFolderSize();
    void refusesWhatCannotBeListed();
};

static QStringList names(const FileList& files) {
    QStringList result;
    for (qsizetype i = 0; i < files.count(); ++i)
        result << files.item(i).name.toString();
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

// Files named one by one are shown by the rule of the whole listing, hidden names aside: a
// dangling link, a link to a FIFO or a folder is not shown, named or not.
void FileListTest::namedFilesByTheSameRule() {
    QTemporaryDir directory;
    const QString path = directory.path();
    testfiles::writeFiles(path, {"plain", ".hidden", "target", "not-named"});
    QVERIFY(QDir(path).mkdir(u"folder"_s));
    const auto link = [&path](const char* target, const char* name) {
        return ::symlink(target, testfiles::nativePath(path, name).constData()) == 0;
    };
    QVERIFY(link("target", "link-to-file"));
    QVERIFY(link("folder", "link-to-folder"));
    QVERIFY(link("missing", "dangling"));
    QVERIFY(link("missing", ".hidden-dangling"));
    QVERIFY(::mkfifo(testfiles::nativePath(path, "pipe").constData(), 0600) == 0);
    QVERIFY(link("pipe", "link-to-pipe"));
    QVERIFY(link("/dev/null", "link-to-device"));

    FileList files;
    files.showOnly({"plain", ".hidden", "link-to-file", "folder", "link-to-folder", "dangling",
                    ".hidden-dangling", "pipe", "link-to-pipe", "link-to-device"});
    QVERIFY(files.setPath(path).ok());
    QCOMPARE(names(files), (QStringList{u".hidden"_s, u"link-to-file"_s, u"plain"_s}));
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
    // Alike in their first sixteen symbols, told apart further on.
    QTest::newRow("alike-far-on") << QStringList{
        u"holiday_photo_2024_01"_s, u"holiday_photo_2024_2"_s, u"Holiday_photo_2024_10"_s};
    // Numbers padded with zeros, alike up to a zero on one side: their values tell, and the
    // same value with more zeros comes first.
    QTest::newRow("padded-numbers-alike")
        << QStringList{u"IMG_0005.JPG"_s,   u"IMG_005.JPG"_s,    u"IMG_000123.JPG"_s,
                       u"IMG_004567.JPG"_s, u"IMG_012345.JPG"_s, u"IMG_012345a"_s};
    // Alike up to the middle of a long number: its length tells first.
    QTest::newRow("long-numbers-alike")
        << QStringList{u"abcdefghijk_123456"_s, u"ABCDEFGHIJK_123457"_s, u"abcdefghijk_1234567"_s};
}

// Every pair compares as the list says, both ways, and a folder lists its files so.
void FileListTest::naturalOrder() {
    QFETCH(QStringList, sorted);
    for (qsizetype i = 0; i < sorted.size(); ++i) {
        for (qsizetype j = 0; j < sorted.size(); ++j) {
            QCOMPARE(naturalLess(sorted[i], sorted[j]), i < j);
            QCOMPARE(qBound(-1, naturalCompare(sorted[i], sorted[j]), 1),
                     i < j ? -1 : (i == j ? 0 : 1));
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

// The bytes decide the order of two names wherever they can, and then as the text does, and so do
// the keys of ASCII names that a sort compares: random
// names built of pieces that try every turn of the comparison (case, digits with zeros, a shared
// beginning, characters of two to four bytes, bytes that are no UTF-8, a sequence one name
// completes and the other leaves unfinished, a combining accent).
void FileListTest::naturalOrderOfBytes() {
    static const std::array<QByteArray, 26> pieces{"a",
                                                   "A",
                                                   "b",
                                                   "Z",
                                                   "_",
                                                   " ",
                                                   ".",
                                                   "-",
                                                   "0",
                                                   "00",
                                                   "1",
                                                   "7",
                                                   "09",
                                                   "10",
                                                   "123",
                                                   "\xc3\xa9",
                                                   "\xc3\x89",
                                                   "\xc3",
                                                   "\xa9",
                                                   "\xff",
                                                   "e",
                                                   "\xcc\x81",
                                                   "\xef\xbf\xbd",
                                                   "\xf0\x9f\x98\x80",
                                                   "IMG_",
                                                   "photo_"};
    QRandomGenerator random(39);
    const auto randomName = [&](const QByteArray& start) {
        QByteArray name = start;
        for (int count = 1 + random.bounded(5); count > 0; --count)
            name += pieces[static_cast<size_t>(random.bounded(static_cast<int>(pieces.size())))];
        return name;
    };
    int decided = 0;
    int keyed = 0;
    int asciiPairs = 0;
    for (int turn = 0; turn < 200000; ++turn) {
        // Half the pairs share a beginning, as the names of one folder do.
        const QByteArray shared = turn % 2 == 0 ? randomName({}) : QByteArray();
        const QByteArray a = randomName(shared);
        const QByteArray b = randomName(shared);
        bool exactA = true;
        bool exactB = true;
        const QString textA = decodeFileName(a, &exactA);
        const QString textB = decodeFileName(b, &exactB);
        // The order of their text, and of the bytes of names whose text is alike.
        int today = qBound(-1, naturalCompare(textA, textB), 1);
        if (today == 0)
            today = qBound(
                -1, QByteArrayView(exactA ? QByteArray() : a).compare(exactB ? QByteArray() : b),
                1);
        // Keys of the bytes, where the names have them, compare as the names do.
        QByteArray keyA;
        QByteArray keyB;
        if (appendNaturalKey(keyA, a) && appendNaturalKey(keyB, b)) {
            const int byKeys = qBound(-1, QByteArrayView(keyA).compare(keyB), 1);
            QVERIFY2(byKeys == today, a.toPercentEncoding() + " / " + b.toPercentEncoding());
            ++keyed;
        }
        const std::optional<int> byBytes = naturalCompareBytes(a, b);
        const bool ascii = std::all_of(a.cbegin(), a.cend(), [](char c) { return c >= 0; }) &&
                           std::all_of(b.cbegin(), b.cend(), [](char c) { return c >= 0; });
        asciiPairs += ascii ? 1 : 0;
        // Names of ASCII alone are always told apart by their bytes.
        if (ascii)
            QVERIFY2(byBytes, a + " / " + b);
        if (!byBytes)
            continue;
        ++decided;
        if (qBound(-1, *byBytes, 1) != today)
            QFAIL(qPrintable(u"%1 against %2: the bytes say %3, the text %4"_s.arg(
                QString::fromLatin1(a.toPercentEncoding()),
                QString::fromLatin1(b.toPercentEncoding()), QString::number(*byBytes),
                QString::number(today))));
    }
    QVERIFY(asciiPairs > 10000);
    QVERIFY(decided > asciiPairs);
    QCOMPARE(keyed, asciiPairs);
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

// A folder listed again after a few changes is in the order a first listing of it gives, the names
// kept and those new to it alike, however the names compare.
void FileListTest::orderKeptAcrossChanges() {
    QTemporaryDir directory;
    const QString path = directory.path();
    for (int i = 0; i < 60; ++i)
        testfiles::writeFile(path, "photo_" + QByteArray::number(i * 7 % 60) + ".jpg");
    testfiles::writeFiles(path, {"Photo_05.jpg", "a", "caf\xe9", "z"});
    FileList files;
    QVERIFY(files.setPath(path).ok());
    QCOMPARE(files.count(), 64);
    QVERIFY(!names(files).isEmpty()); // the order the next listing starts from
    for (const char* gone : {"photo_0.jpg", "photo_33.jpg", "z"})
        QVERIFY(::unlink((path.toUtf8() + '/' + gone).constData()) == 0);
    QVERIFY(::rename((path + u"/photo_12.jpg"_s).toUtf8().constData(),
                     (path + u"/photo_12b.jpg"_s).toUtf8().constData()) == 0);
    testfiles::writeFiles(path, {"photo_005.jpg", "photo_100.jpg", "PHOTO_5.jpg", "caf\xe8", "0"});
    QVERIFY(files.refresh().ok());

    FileList fresh;
    QVERIFY(fresh.setPath(path).ok());
    QCOMPARE(files.count(), 66);
    QCOMPARE(names(files), names(fresh));
    for (qsizetype i = 0; i < files.count(); ++i)
        QCOMPARE(files.item(i).nativeName(), fresh.item(i).nativeName());
    // Names that are not UTF-8 are beyond QTemporaryDir.
    for (const char* odd : {"caf\xe8", "caf\xe9"})
        QVERIFY(::unlink((path.toUtf8() + '/' + odd).constData()) == 0);
}

using Change = std::function<void(const QString& folder)>;

void FileListTest::folderTimesTellWhatChanged_data() {
    QTest::addColumn<Change>("change");
    QTest::addColumn<bool>("entriesChanged");
    const auto call = [](int result) {
        QVERIFY(result == 0);
    };
    QTest::newRow("nothing") << Change([](const QString&) {}) << false;
    QTest::newRow("a file's mode") << Change([call](const QString& folder) {
        call(::chmod((folder + u"/b"_s).toUtf8().constData(), 0600));
    }) << false;
    QTest::newRow("a file's contents") << Change([](const QString& folder) {
        QFile file(folder + u"/b"_s);
        QVERIFY(file.open(QIODevice::Append) && file.write("more") == 4);
    }) << false;
    QTest::newRow("a file added") << Change([](const QString& folder) {
        testfiles::writeFile(folder, "a");
    }) << true;
    QTest::newRow("a file renamed") << Change([call](const QString& folder) {
        call(::rename((folder + u"/b"_s).toUtf8().constData(),
                      (folder + u"/d"_s).toUtf8().constData()));
    }) << true;
    QTest::newRow("a file removed") << Change([call](const QString& folder) {
        call(::unlink((folder + u"/c"_s).toUtf8().constData()));
    }) << true;
    // Another folder at the same path, with the same names.
    QTest::newRow("the folder replaced") << Change([call](const QString& folder) {
        call(::rename(folder.toUtf8().constData(), (folder + u"-old"_s).toUtf8().constData()));
        QVERIFY(QDir().mkdir(folder));
        testfiles::writeFiles(folder, {"b", "c"});
    }) << true;
    QTest::newRow("the folder removed")
        << Change([](const QString& folder) { QVERIFY(QDir(folder).removeRecursively()); }) << true;
}

// The folder's own times tell whether listing it again could find other entries; where they have
// changed a moment before the listing, they are doubted, and the folder is listed again.
void FileListTest::folderTimesTellWhatChanged() {
    QFETCH(Change, change);
    QFETCH(bool, entriesChanged);
    QTemporaryDir directory;
    const QString folder = directory.path() + u"/shown"_s;
    QVERIFY(QDir().mkdir(folder));
    testfiles::writeFiles(folder, {"b", "c"});
    FileList files;
    // Once the last change is a while past, a listing is vouched for.
    QTest::qWait(300);
    QVERIFY(files.setPath(folder).ok());
    struct statfs fileSystem {};
    QVERIFY(::statfs(folder.toUtf8().constData(), &fileSystem) == 0);
    if (fileSystem.f_type != EXT4_SUPER_MAGIC && fileSystem.f_type != TMPFS_MAGIC)
        QSKIP("the temporary folder lies on a file system whose times say nothing sure");
    QVERIFY(files.unchangedSinceListed());
    change(folder);
    QCOMPARE(files.unchangedSinceListed(), !entriesChanged);
}

using NamedChange = std::function<void(const QByteArray& folder)>;

void FileListTest::changesListedAgain_data() {
    QTest::addColumn<NamedChange>("change");
    QTest::addColumn<bool>("namesChange");
    const auto call = [](int result) {
        QVERIFY(result == 0);
    };
    const auto rename = [call](const QByteArray& from, const QByteArray& to) {
        call(::rename(from.constData(), to.constData()));
    };
    QTest::newRow("a file added") << NamedChange([](const QByteArray& folder) {
        testfiles::writeFile(QString::fromUtf8(folder), "photo_2.jpg");
    }) << true;
    QTest::newRow("a file removed")
        << NamedChange([call](const QByteArray& folder) { call(::unlink(folder + "/b")); }) << true;
    QTest::newRow("a file renamed") << NamedChange([rename](const QByteArray& folder) {
        rename(folder + "/b", folder + "/a0");
    }) << true;
    QTest::newRow("a file replaced by a folder") << NamedChange([call](const QByteArray& folder) {
        call(::unlink(folder + "/b"));
        call(::mkdir(folder + "/b", 0700));
    }) << true;
    QTest::newRow("a hidden file and a link added")
        << NamedChange([call](const QByteArray& folder) {
               testfiles::writeFile(QString::fromUtf8(folder), ".hidden");
               call(::symlink("c", folder + "/link"));
           })
        << true;
    QTest::newRow("a name not UTF-8") << NamedChange([](const QByteArray& folder) {
        testfiles::writeFile(QString::fromUtf8(folder), "caf\xe9");
    }) << true;
    QTest::newRow("a file that came and went") << NamedChange([call](const QByteArray& folder) {
        testfiles::writeFile(QString::fromUtf8(folder), "d.part");
        call(::unlink(folder + "/d.part"));
    }) << false;
    QTest::newRow("a file's mode")
        << NamedChange([call](const QByteArray& folder) { call(::chmod(folder + "/c", 0600)); })
        << false;
}

// Listed again after a change, the list is what a fresh listing of the folder gives, and one
// that changed no name keeps its generation.
void FileListTest::changesListedAgain() {
    QFETCH(NamedChange, change);
    QFETCH(bool, namesChange);
    QTemporaryDir directory;
    const QByteArray folder = directory.path().toUtf8();
    testfiles::writeFiles(directory.path(), {"b", "c", "photo_10.jpg", "photo_1.jpg"});
    FileList files;
    QVERIFY(files.setPath(directory.path()).ok());
    QVERIFY(!names(files).isEmpty());
    const quint64 before = files.generation();
    change(folder);
    QVERIFY(files.refresh().ok());

    FileList fresh;
    QVERIFY(fresh.setPath(directory.path()).ok());
    QCOMPARE(names(files), names(fresh));
    for (qsizetype i = 0; i < files.count(); ++i)
        QCOMPARE(files.item(i).nativeName(), fresh.item(i).nativeName());
    const auto everyEntry = [](const FileList& list) {
        std::vector<std::tuple<QByteArray, bool, EntryType, ino_t>> all;
        for (const DirectoryEntry& entry : list.entries())
            all.emplace_back(entry.name.toByteArray(), entry.shown, entry.type, entry.inode);
        std::sort(all.begin(), all.end());
        return all;
    };
    QVERIFY(everyEntry(files) == everyEntry(fresh));
    QCOMPARE(files.generation() != before, namesChange);
    ::unlink(folder + "/caf\xe9"); // beyond QTemporaryDir
}

void FileListTest::keepsExactNativeNames() {
    QTemporaryDir directory;
    // A byte-order mark that begins a name is a character of it, beside the name without it.
    testfiles::writeFiles(directory.path(), {"caf\xc3\xa9", "bad\xff", "real\xef\xbf\xbd",
                                             "\xef\xbb\xbfmark", "mark"});
    FileList files;
    QVERIFY(files.setPath(directory.path()).ok());
    QCOMPARE(files.count(), 5);
    for (const ListedName& item : files.unorderedItems()) {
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

void FileListTest::namesBeyondTheFolderSize() {
    // A folder in memory gives its size as some twenty bytes an entry, whatever its names: long
    // names outgrow the room the listing makes for them at first.
    const QString base = QDir(u"/dev/shm"_s).exists() ? u"/dev/shm"_s : QDir::tempPath();
    QTemporaryDir directory(base + u"/tolvane-test-XXXXXX"_s);
    QVERIFY(directory.isValid());
    QStringList written;
    for (int i = 0; i < 300; ++i) {
        const QByteArray name = QByteArray(200, 'n') + QByteArray::number(i);
        testfiles::writeFile(directory.path(), name);
        written << QString::fromLatin1(name);
    }
    FileList files;
    QVERIFY(files.setPath(directory.path()).ok());
    QStringList listed = names(files);
    listed.sort();
    written.sort();
    QCOMPARE(listed, written);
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
