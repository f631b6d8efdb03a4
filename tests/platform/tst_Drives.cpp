#include "platform/MountTable.h"
#include "platform/volumes/Drives.h"
#include "platform/volumes/MountTableWatcher.h"
#include "platform/volumes/VolumeLabel.h"
#include "tests/PrivateMounts.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

// Which mounts the drive list offers, how a volume's label is found, and how the program learns
// that something was mounted or unmounted. The rules are tried on mount tables given as text;
// a real labelled volume is mounted, in a private namespace, where the tests run as root.
class DrivesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void userVolumes_data();
    void userVolumes();
    void drivesOfATable();
    void labelFromLinks_data();
    void labelFromLinks();
    void labelledVolumeMounted();
};

namespace {

QString labelOfSource(const MountEntry& mount) {
    return QString::fromUtf8(mount.source).section(u'/', -1).toUpper();
}

bool everyRootOpens(const QString&) {
    return true;
}

QStringList shown(const std::vector<Drive>& drives) {
    QStringList lines;
    for (const Drive& drive : drives)
        lines << (drive.label.isEmpty() ? drive.rootPath : drive.label + u'|' + drive.rootPath);
    return lines;
}

} // namespace

void DrivesTest::userVolumes_data() {
    QTest::addColumn<QByteArray>("line"); // of /proc/self/mountinfo
    QTest::addColumn<bool>("offered");
    const auto row = [](const char* title, const char* line, bool offered) {
        QTest::newRow(title) << QByteArray(line) << offered;
    };
    row("disk-partition", "30 1 8:2 / /home rw - ext4 /dev/sda2 rw", true);
    row("memory-card", "40 30 179:1 / /media/u/SD rw - exfat /dev/mmcblk0p1 rw", true);
    row("run-media-stick", "41 30 8:17 / /run/media/u/STICK rw - vfat /dev/sdb1 rw", true);
    row("ntfs-through-fuse", "42 30 8:18 / /mnt/windows rw - fuseblk /dev/sdb2 rw", true);
    row("nfs-share", "43 30 0:50 / /mnt/share rw - nfs4 server:/export rw", true);
    row("ssh-share", "44 30 0:51 / /home/u/remote rw - fuse.sshfs u@host: rw", true);
    row("proc", "21 1 0:20 / /proc rw - proc proc rw", false);
    row("cgroup", "32 31 0:29 / /sys/fs/cgroup/cpu rw - cgroup cgroup rw", false);
    row("shared-memory", "25 23 0:23 / /dev/shm rw - tmpfs tmpfs rw", false);
    row("user-runtime", "45 30 0:52 / /run/user/1000 rw - tmpfs tmpfs rw", false);
    row("run-on-a-disk", "46 30 8:3 / /run/initramfs rw - ext4 /dev/sda3 rw", false);
    row("snap", "47 30 7:3 / /snap/core/17 ro - squashfs /dev/loop3 ro", false);
    row("tmpfs-elsewhere", "48 30 0:53 / /mnt/scratch rw - tmpfs tmpfs rw", false);
}

// The root is always offered; each row says whether its mount is offered beside it.
void DrivesTest::userVolumes() {
    QFETCH(QByteArray, line);
    QFETCH(bool, offered);
    const std::vector<MountEntry> table =
        parseMountTable("27 1 254:0 / / rw - ext4 /dev/vda rw\n" + line + '\n');
    QCOMPARE(table.size(), 2U);
    const QStringList drives = shown(drivesIn(table, {}, labelOfSource, everyRootOpens));
    QCOMPARE(drives.size(), offered ? 2 : 1);
    QCOMPARE(drives.contains(table[1].mountPoint, Qt::CaseSensitive) ||
                 drives.contains(labelOfSource(table[1]) + u'|' + table[1].mountPoint),
             offered);
}

void DrivesTest::drivesOfATable() {
    const std::vector<MountEntry> table = parseMountTable(
        // A card mounted over another at the same place: the one on top is what a user sees.
        "40 30 179:1 / /media/u/card rw - exfat /dev/mmcblk0p1 rw\n"
        "41 30 179:9 / /media/u/card rw - vfat /dev/mmcblk1p1 rw\n"
        // A space in a mount point is escaped in the table.
        "42 30 8:17 / /media/u/my\\040stick rw - vfat /dev/sdb1 rw\n"
        // A single file bound over another is no folder to open.
        "43 30 254:0 /hosts /etc/hosts rw - ext4 /dev/vda rw\n"
        // The working directory's volume is offered even where no user would pick it.
        "44 30 0:23 / /dev/shm rw - tmpfs tmpfs rw\n");
    const auto opens = [](const QString& root) {
        return root != u"/etc/hosts";
    };
    const auto labelOf = [](const MountEntry& mount) {
        return mount.source == "/dev/sdb1" ? QString() : labelOfSource(mount);
    };
    QCOMPARE(shown(drivesIn(table, u"/dev/shm"_s, labelOf, opens)),
             (QStringList{u"/"_s, u"TMPFS|/dev/shm"_s, u"MMCBLK1P1|/media/u/card"_s,
                          u"/media/u/my stick"_s}));
    QCOMPARE(shown(drivesIn({}, {}, labelOf, opens)), QStringList{u"/"_s});
}

void DrivesTest::labelFromLinks_data() {
    QTest::addColumn<QByteArray>("linkName");
    QTest::addColumn<QString>("label");
    QTest::newRow("plain") << QByteArray("SDCARD") << u"SDCARD"_s;
    QTest::newRow("space") << QByteArray("Holiday\\x20SD") << u"Holiday SD"_s;
    QTest::newRow("slash") << QByteArray("A\\x2fB") << u"A/B"_s;
    QTest::newRow("utf8") << QByteArray("Caf\\xc3\\xa9") << u"Caf\u00e9"_s;
    QTest::newRow("not-an-escape") << QByteArray("odd\\xZZ") << u"odd\\xZZ"_s;
    QTest::newRow("cut-escape") << QByteArray("end\\x2") << u"end\\x2"_s;
}

// Where neither udev nor the device itself tells, the links udev made by label do; a link that
// leads to another device, or to no block device, does not count.
void DrivesTest::labelFromLinks() {
    QFETCH(QByteArray, linkName);
    QFETCH(QString, label);
    struct stat loop0 {};
    struct stat loop1 {};
    if (::stat("/dev/loop0", &loop0) != 0 || !S_ISBLK(loop0.st_mode) ||
        ::stat("/dev/loop1", &loop1) != 0 || !S_ISBLK(loop1.st_mode))
        QSKIP("no loop device nodes to link to");
    QTemporaryDir byLabel;
    const QByteArray folder = QFile::encodeName(byLabel.path());
    QVERIFY(::symlink("/dev/null", folder + "/NULL") == 0);
    QVERIFY(::symlink("/dev/loop1", folder + "/OTHER") == 0);
    QVERIFY(::symlink("/dev/loop0", folder + '/' + linkName) == 0);
    QCOMPARE(::labelFromLinks(loop0.st_rdev, byLabel.path()), label);
    QCOMPARE(decodeUdevText(linkName), label);
    QVERIFY(::unlink(folder + "/OTHER") == 0);
    QCOMPARE(::labelFromLinks(loop1.st_rdev, byLabel.path()), QString());
}

// A real volume: offered with its label, and its mounting and unmounting told, each once.
void DrivesTest::labelledVolumeMounted() {
    REQUIRE_PRIVATE_MOUNTS();
    QTemporaryDir scratch;
    const QString card = scratch.path() + u"/card"_s;
    MountTableWatcher watcher;
    QSignalSpy told(&watcher, &MountTableWatcher::changed);
    QVERIFY(!told.wait(200));

    QVERIFY(testmounts::mountLabelledImage(scratch.path() + u"/card.img"_s, card, u"Holiday SD"_s));
    const std::vector<Drive> drives = listDrives();
    QVERIFY2(std::find(drives.cbegin(), drives.cend(), Drive{card, u"Holiday SD"_s}) !=
                 drives.cend(),
             qPrintable(shown(drives).join(u", "_s)));
    QVERIFY(told.wait(5000));
    QVERIFY(!told.wait(200));
    QCOMPARE(told.size(), 1);

    QVERIFY(testmounts::unmountLazily(card));
    QVERIFY(told.wait(5000));
    const std::vector<Drive> after = listDrives();
    QVERIFY(std::none_of(after.cbegin(), after.cend(),
                         [&card](const Drive& drive) { return drive.rootPath == card; }));
}

QTEST_MAIN(DrivesTest)
#include "tst_Drives.moc"
