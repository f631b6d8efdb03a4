#include "platform/DirectoryEntries.h"
#include "platform/DirectoryHandle.h"
#include "platform/FileNameEncoding.h"
#include "platform/FileSystemRules.h"
#include "platform/MountTable.h"
#include "platform/NativePath.h"
#include "platform/SystemCalls.h"
#include "tests/FakeSystemCalls.h"
#include "tests/TestFiles.h"
#include "tests/TestRandom.h"

#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <optional>

using namespace Qt::StringLiterals;

// What the program knows of the names each file system takes, and how it finds out: the mount
// table, the device, the folder itself. The real file systems are mounted by the file-system
// tests; here every kind is described, kernel drivers that cannot be mounted here included.
class FileSystemRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void namesByKind_data();
    void namesByKind();
    void ownFolderFromMountTable();
    void caseFoundByLooking_data();
    void caseFoundByLooking();
    void pathsKeepTheirBytes_data();
    void pathsKeepTheirBytes();
    void randomPathsKeepTheirBytes();
};

namespace {

using Why = std::optional<FailureKind>;

MountEntry mountOf(const char* type, const char* options = "rw") {
    MountEntry mount;
    mount.type = type;
    mount.source = "/dev/sdz1";
    mount.mountPoint = u"/media/stick"_s;
    mount.superOptions = options;
    return mount;
}

} // namespace

void FileSystemRulesTest::namesByKind_data() {
    QTest::addColumn<MountEntry>("mount");
    QTest::addColumn<QByteArray>("deviceType");
    QTest::addColumn<std::optional<bool>>("windowsNames");
    QTest::addColumn<QString>("name");
    QTest::addColumn<Why>("why");

    const QString cjk100 = u"\u5199"_s.repeated(100);
    const QString longAscii = QString(256, u'a');
    const auto row = [](const char* title, const MountEntry& mount, const char* device,
                        std::optional<bool> windowsNames, const QString& name, Why why) {
        QTest::newRow(title) << mount << QByteArray(device) << windowsNames << name << why;
    };
    const Why none;
    // Byte-counted file systems take every byte but "/" and NUL, up to their limit in bytes.
    row("ext4-colon", mountOf("ext4"), "", {}, u"a:b."_s, none);
    row("ext4-cjk-100", mountOf("ext4"), "", {}, cjk100, FailureKind::NameTooLong);
    row("tmpfs-256", mountOf("tmpfs"), "", {}, longAscii, FailureKind::NameTooLong);
    // FAT and exFAT in the kernel count UTF-16 units, refuse Windows characters, strip dots.
    row("vfat-cjk-100", mountOf("vfat"), "", {}, cjk100, none);
    row("vfat-256-units", mountOf("vfat"), "", {}, longAscii, FailureKind::NameTooLong);
    row("vfat-colon", mountOf("vfat"), "", {}, u"a:b"_s, FailureKind::NameHasForbiddenCharacter);
    row("vfat-tab", mountOf("vfat"), "", {}, u"a\tb"_s, FailureKind::NameHasForbiddenCharacter);
    row("vfat-trailing-dot", mountOf("vfat"), "", {}, u"name."_s, FailureKind::NameEndsWithDot);
    row("vfat-trailing-space", mountOf("vfat"), "", {}, u"name "_s, none);
    row("exfat-keeps-dots", mountOf("exfat", "rw,keep_last_dots"), "", {}, u"name."_s, none);
    // NTFS refuses Windows names only where the driver was told to.
    row("ntfs3-colon", mountOf("ntfs3"), "", {}, u"a:b"_s, none);
    row("ntfs3-windows-names-space", mountOf("ntfs3", "rw,windows_names"), "", {}, u"a "_s,
        FailureKind::NameEndsWithSpace);
    row("ntfs3-windows-names-device", mountOf("ntfs3", "rw,windows_names"), "", {}, u"nul.txt"_s,
        FailureKind::NameIsDeviceName);
    row("ntfs3-windows-names-com10", mountOf("ntfs3", "rw,windows_names"), "", {}, u"COM10"_s,
        none);
    // FUSE block mounts are known by their device.
    row("fuse-exfat-colon", mountOf("fuseblk"), "exfat", {}, u"a:b"_s,
        FailureKind::NameHasForbiddenCharacter);
    row("fuse-exfat-dot", mountOf("fuseblk"), "exfat", {}, u"name."_s, none);
    row("fuse-ntfs-plain", mountOf("fuseblk"), "ntfs", false, u"a:b."_s, none);
    row("fuse-ntfs-windows-names", mountOf("fuseblk"), "ntfs", true, u"a:b"_s,
        FailureKind::NameHasForbiddenCharacter);
    row("fuse-ntfs-driver-unknown", mountOf("fuseblk"), "ntfs", {}, u"a:b."_s, none);
    row("fuse-ntfs-cjk-255", mountOf("fuseblk"), "ntfs", {}, u"\u5199"_s.repeated(255), none);
    // FAT through FUSE takes 8-bit names only, and never more than 255 of them.
    row("fusefat-accent", mountOf("fuse.fusefat"), "", {}, u"caf\u00e9"_s,
        FailureKind::NameNotAscii);
    row("fusefat-delete", mountOf("fuse.fusefat"), "", {}, u"a\u007fb"_s,
        FailureKind::NameHasForbiddenCharacter);
    row("fusefat-256", mountOf("fuse.fusefat"), "", {}, longAscii, FailureKind::NameTooLong);
    // What is not known for certain refuses nothing but what no FUSE driver is ever handed.
    row("fuse-unknown-colon", mountOf("fuse.sshfs"), "", {}, u"a:b."_s, none);
    row("fuse-unknown-1025", mountOf("fuse.sshfs"), "", {}, QString(1025, u'a'),
        FailureKind::NameTooLong);
    row("nfs-long", mountOf("nfs4"), "", {}, QString(1025, u'a'), none);
}

void FileSystemRulesTest::namesByKind() {
    QFETCH(MountEntry, mount);
    QFETCH(QByteArray, deviceType);
    QFETCH(std::optional<bool>, windowsNames);
    QFETCH(QString, name);
    QFETCH(Why, why);
    const FileSystemRules rules = rulesForMount(mount, deviceType, windowsNames, 255);
    const std::optional<Failure> refused = rules.whyRefused(name, name.toUtf8().size());
    QCOMPARE(refused ? std::optional(refused->kind) : std::nullopt, why);
}

// The folder of a test lies on a mount the table lists, whose rules count bytes.
void FileSystemRulesTest::ownFolderFromMountTable() {
    QTemporaryDir directory;
    const Result<DirectoryHandle> folder = DirectoryHandle::open(directory.path());
    QVERIFY(folder.ok());
    QVERIFY(!readMountTable().empty());
    const FileSystemRules rules = fileSystemRulesOf(folder.value());
    QVERIFY2(!rules.kind.isEmpty(), "no mount found for the temporary folder");
    QCOMPARE(rules.unit, FileSystemRules::LengthUnit::Bytes);
    QVERIFY(rules.maxLength > 0);
    QVERIFY(rules.whyRefused(QString(rules.maxLength + 1, u'a'), rules.maxLength + 1));
}

void FileSystemRulesTest::caseFoundByLooking_data() {
    QTest::addColumn<QByteArrayList>("files");
    QTest::addColumn<bool>("lookupFolds");
    QTest::addColumn<std::optional<NameComparison>>("byKind");
    QTest::addColumn<NameComparison>("found");
    using Kind = std::optional<NameComparison>;
    const Kind unknown;
    QTest::newRow("exact-lookup") << QByteArrayList{"Photo.jpg"} << false << unknown
                                  << NameComparison::Exact;
    QTest::newRow("folding-lookup")
        << QByteArrayList{"Photo.jpg"} << true << unknown << NameComparison::IgnoresCase;
    // The lookup folds, but both spellings are there: case matters after all.
    QTest::newRow("both-spellings-listed")
        << QByteArrayList{"a", "A"} << true << unknown << NameComparison::Exact;
    // Without a name to look with, the kind decides, and the kind says exact where unknown.
    QTest::newRow("no-letters-by-kind")
        << QByteArrayList{"123"} << false << Kind(NameComparison::IgnoresCase)
        << NameComparison::IgnoresCase;
    QTest::newRow("no-letters-unknown")
        << QByteArrayList{"123"} << false << unknown << NameComparison::Exact;
    // A name to look with overrules the kind.
    QTest::newRow("letters-over-kind")
        << QByteArrayList{"abc"} << false << Kind(NameComparison::IgnoresCase)
        << NameComparison::Exact;
}

void FileSystemRulesTest::caseFoundByLooking() {
    QFETCH(QByteArrayList, files);
    QFETCH(bool, lookupFolds);
    QFETCH(std::optional<NameComparison>, byKind);
    QFETCH(NameComparison, found);
    QTemporaryDir directory;
    testfiles::writeFiles(directory.path(), files);
    const Result<DirectoryHandle> folder = DirectoryHandle::open(directory.path());
    QVERIFY(folder.ok());
    const Result<DirectoryListing> listing = readDirectory(folder.value(), EntryKind::File);
    QVERIFY(listing.ok());
    const fakecalls::Imitation imitation({.ignoresCase = lookupFolds});
    QCOMPARE(nameComparisonOf(folder.value(), listing.value().entries(), byKind), found);
}

void FileSystemRulesTest::pathsKeepTheirBytes_data() {
    QTest::addColumn<QByteArray>("native");
    QTest::addColumn<QString>("shown");
    QTest::newRow("ascii") << QByteArray("/home/a b") << u"/home/a b"_s;
    QTest::newRow("utf8") << QByteArray("/caf\xc3\xa9/\xe5\x86\x99") << u"/caf\u00e9/\u5199"_s;
    QTest::newRow("emoji") << QByteArray("/\xf0\x9f\x98\x80") << u"/\U0001F600"_s;
    QTest::newRow("latin1-byte") << QByteArray("/caf\xe9") << u"/caf\uFFFD"_s;
    QTest::newRow("replacement-character-itself")
        << QByteArray("/caf\xef\xbf\xbd") << u"/caf\uFFFD"_s;
    QTest::newRow("overlong-slash") << QByteArray("/a\xc0\xaf"
                                                  "b")
                                    << u"/a\uFFFD\uFFFDb"_s;
    QTest::newRow("encoded-surrogate") << QByteArray("/\xed\xa0\x80") << u"/\uFFFD\uFFFD\uFFFD"_s;
    QTest::newRow("truncated") << QByteArray("/\xe5\x86") << u"/\uFFFD\uFFFD"_s;
    QTest::newRow("byte-order-marks")
        << QByteArray("/\xef\xbb\xbfx/y\xef\xbb\xbf\xe9") << u"/\uFEFFx/y\uFEFF\uFFFD"_s;
    QTest::newRow("byte-order-mark-first") << QByteArray("\xef\xbb\xbfx") << u"\uFEFFx"_s;
}

// Every byte string comes back exactly, and two paths that look alike stay two paths.
void FileSystemRulesTest::pathsKeepTheirBytes() {
    QFETCH(QByteArray, native);
    QFETCH(QString, shown);
    const QString path = pathFromNative(native);
    QCOMPARE(nativePath(path), std::optional(native));
    QCOMPARE(displayPath(path), shown);
    const QByteArray replacementCharacter("/caf\xef\xbf\xbd");
    QCOMPARE(path == pathFromNative(replacementCharacter), native == replacementCharacter);
    // Half a character that no byte stands for has no bytes.
    QCOMPARE(nativePath(path + QChar(0xD800)), std::nullopt);
}

// Paths built of the pieces that decoders stumble on, at random: each comes back exactly, two never
// share a text, and a name that decodes exactly is its text's own bytes.
void FileSystemRulesTest::randomPathsKeepTheirBytes() {
    const QByteArrayList pieces{"a",
                                "/",
                                "\xef\xbb\xbf",
                                "\xef\xbf\xbd",
                                "\xc3\xa9",
                                "\xf0\x9f\x98\x80",
                                "\xe9",
                                "\xff",
                                "\x80",
                                "\xc3",
                                "\xe5\x86",
                                "\xed\xa0\x80",
                                "\xc0\xaf",
                                "\xf4\x90\x80\x80"};
    QRandomGenerator random = testrandom::seeded();
    QSet<QByteArray> paths;
    QSet<QString> texts;
    for (int i = 0; i < 20000; ++i) {
        QByteArray native;
        const int count = static_cast<int>(random.bounded(1, 7));
        for (int piece = 0; piece < count; ++piece)
            native +=
                pieces[static_cast<qsizetype>(random.bounded(static_cast<int>(pieces.size())))];
        const QString path = pathFromNative(native);
        QCOMPARE(nativePath(path), std::optional(native));
        paths.insert(native);
        texts.insert(path);
        bool exact = false;
        const QString name = decodeFileName(native, &exact);
        if (exact)
            QCOMPARE(name.toUtf8(), native);
    }
    QCOMPARE(texts.size(), paths.size());
}

QTEST_APPLESS_MAIN(FileSystemRulesTest)
#include "tst_FileSystemRules.moc"
