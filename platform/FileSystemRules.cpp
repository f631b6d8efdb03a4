/*
 * Decides which new names the file system holding a folder would refuse or change, and checks a
 * name against those rules. fileSystemRulesOf stats the open folder and finds its mount in the
 * mount table. For a "fuseblk" mount it also learns the real file system from udev or the device,
 * and for NTFS whether the driver process runs with windows_names. rulesForMount turns all this
 * into a FileSystemRules value, leaving every rule off for a type it does not handle. whyRefused
 * then reports the first rule a name breaks.
 */
#include "platform/FileSystemRules.h"

#include "platform/DeviceProperties.h"
#include "platform/DirectoryHandle.h"
#include "platform/FileNameEncoding.h"
#include "platform/MountTable.h"
#include "platform/NativePath.h"

#include <QDir>
#include <QFile>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

constexpr qsizetype WindowsNameLimit = 255; // UTF-16 units, on FAT long names, exFAT and NTFS
constexpr qsizetype FuseNameLimit = 1024;   // bytes: the kernel hands no longer name to a driver

// Tests one UTF-16 unit, so each half of a surrogate pair is tested alone, and neither half
// matches.
bool isWindowsCharacter(char16_t c) {
    return c < 0x20 || c == u'"' || c == u'*' || c == u':' || c == u'<' || c == u'>' || c == u'?' ||
           c == u'\\' || c == u'|';
}

// The stem is the text before the first dot, or the whole name where there is none, since indexOf
// gives -1 and left(-1) keeps the whole view. Example: "com3.txt" gives the stem "com3", four
// units beginning with "COM" in any case and ending in 3, so it is a device name; "COM0" and
// "COM10" are not.
bool isDeviceName(QStringView name) {
    const QStringView stem = name.left(name.indexOf(u'.'));
    static const QStringList plain{QStringLiteral("CON"), QStringLiteral("PRN"),
                                   QStringLiteral("AUX"), QStringLiteral("NUL")};
    if (plain.contains(stem, Qt::CaseInsensitive))
        return true;
    return stem.size() == 4 &&
           (stem.startsWith(u"COM", Qt::CaseInsensitive) ||
            stem.startsWith(u"LPT", Qt::CaseInsensitive)) &&
           stem[3] >= u'1' && stem[3] <= u'9';
}

Failure refusal(FailureKind kind, QString subject = {}) {
    return Failure{kind, 0, std::move(subject)};
}

// The file system on a block device: as udev recorded it, else as libblkid reads it from the
// device itself where it may be read.
QByteArray deviceFileSystemType(dev_t device, const QByteArray& source) {
    // Only a null result falls back to probing the device; an empty but non-null value is returned
    // as it is.
    const QByteArray recorded = udevProperty(device, "ID_FS_TYPE");
    return recorded.isNull() ? probedValue(source, "TYPE") : recorded;
}

// Whether the NTFS driver serving this mount runs with windows_names, read from its command
// line; nothing where no driver process for it can be found.
std::optional<bool> ntfsDriverWindowsNames(const MountEntry& mount) {
    // Where the mount point has no native form, a driver can be matched only by its source.
    const std::optional<QByteArray> mountPoint = nativePath(mount.mountPoint);
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& process : processes) {
        // Only names beginning with a digit are taken as processes; "self" and the other entries
        // of /proc are skipped.
        if (process.isEmpty() || !process[0].isDigit())
            continue;
        QFile file(QStringLiteral("/proc/%1/cmdline").arg(process));
        // A process that has ended, or whose command line cannot be read, is skipped.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> arguments = file.readAll().split('\0');
        // Where there is no slash, lastIndexOf gives -1 and mid(0) keeps the whole name. Example:
        // "/usr/bin/ntfs-3g" gives "ntfs-3g", which contains "ntfs".
        const QByteArray program = arguments.value(0).mid(arguments.value(0).lastIndexOf('/') + 1);
        if (!program.contains("ntfs"))
            continue;
        const bool serves =
            arguments.contains(mount.source) || (mountPoint && arguments.contains(*mountPoint));
        if (!serves)
            continue;
        // Options come either as "-o" followed by a list or as "-olist". Example: "-o" then
        // "rw,windows_names" finds the option.
        for (qsizetype i = 1; i < arguments.size(); ++i) {
            const QByteArray& argument = arguments[i];
            QByteArray options;
            if (argument == "-o" && i + 1 < arguments.size())
                options = arguments[i + 1];
            else if (argument.startsWith("-o"))
                options = argument.mid(2);
            if (options.split(',').contains("windows_names"))
                return true;
        }
        // The first driver found serving the mount decides, and no later process is looked at.
        return false;
    }
    return std::nullopt;
}

void refuseWindowsNames(FileSystemRules& rules) {
    rules.refusesWindowsCharacters = true;
    rules.refusesTrailingDot = true;
    rules.refusesTrailingSpace = true;
    rules.refusesDeviceNames = true;
}

} // namespace

// Checks run in a fixed order: characters in name order, then the trailing dot, the trailing
// space, device names and last the length. Example: "a:b." on vfat reports ':' and not the
// trailing dot.
std::optional<Failure> FileSystemRules::whyRefused(QStringView name, qsizetype nativeSize) const {
    for (const QChar c : name) {
        const char16_t code = c.unicode();
        if ((refusesWindowsCharacters && isWindowsCharacter(code)) ||
            (refusesDelete && code == 0x7F))
            return refusal(FailureKind::NameHasForbiddenCharacter, displayName(QString(c)));
        if (refusesNonAscii && code > 0x7F)
            return refusal(FailureKind::NameNotAscii);
    }
    if (refusesTrailingDot && name.endsWith(u'.'))
        return refusal(FailureKind::NameEndsWithDot);
    if (refusesTrailingSpace && name.endsWith(u' '))
        return refusal(FailureKind::NameEndsWithSpace);
    if (refusesDeviceNames && isDeviceName(name))
        return refusal(FailureKind::NameIsDeviceName, name.left(name.indexOf(u'.')).toString());
    // Example: a name of 200 copies of "é" is 400 bytes but 200 units, so it is refused under a
    // 255-byte limit and allowed on vfat.
    const qsizetype length = unit == LengthUnit::Bytes ? nativeSize : name.size();
    if (maxLength > 0 && length > maxLength)
        return refusal(FailureKind::NameTooLong);
    return std::nullopt;
}

FileSystemRules rulesForMount(const MountEntry& mount, const QByteArray& deviceType,
                              std::optional<bool> driverWindowsNames, qsizetype folderNameMax) {
    // Names on these types are plain bytes: only the length counts, taken from the folder, and
    // names compare exactly.
    static const QByteArrayList byteNamed{"ext2",  "ext3",    "ext4",   "tmpfs",    "btrfs",
                                          "xfs",   "f2fs",    "jfs",    "reiserfs", "zfs",
                                          "ramfs", "overlay", "nilfs2", "bcachefs"};
    FileSystemRules rules;
    const QByteArray& type = mount.type;
    rules.kind = type;
    if (byteNamed.contains(type)) {
        // A folderNameMax of 0 leaves the length unchecked.
        rules.maxLength = folderNameMax;
        rules.comparison = NameComparison::Exact;
        // An overlay's numbers can come from either layer.
        rules.lastingInodes = type != "overlay";
        return rules;
    }
    if (type == "vfat" || type == "exfat") {
        rules.unit = FileSystemRules::LengthUnit::Utf16Units;
        rules.maxLength = WindowsNameLimit;
        rules.refusesWindowsCharacters = true;
        // Both drivers strip a name's trailing dots, unless told to keep them.
        rules.refusesTrailingDot = !mount.hasOption("keep_last_dots");
        rules.comparison = NameComparison::IgnoresCase;
        return rules;
    }
    if (type == "ntfs3" || type == "ntfs") {
        rules.unit = FileSystemRules::LengthUnit::Utf16Units;
        rules.maxLength = WindowsNameLimit;
        if (mount.hasOption("windows_names"))
            refuseWindowsNames(rules);
        rules.comparison =
            mount.hasOption("nocase") ? NameComparison::IgnoresCase : NameComparison::Exact;
        rules.lastingInodes = true; // the number of the file's record in the master file table
        return rules;
    }
    // Tested before the general "fuse" prefix below, which would otherwise catch it.
    if (type == "fuse.fusefat") {
        // The driver takes 8-bit names only, and loses a file whose rename it refuses.
        rules.kind = "fat";
        rules.maxLength = WindowsNameLimit;
        rules.refusesWindowsCharacters = true;
        rules.refusesDelete = true;
        rules.refusesNonAscii = true;
        rules.comparison = NameComparison::IgnoresCase;
        return rules;
    }
    // deviceType is filled only for "fuseblk"; any other FUSE type gets only the byte limit.
    if (type == "fuseblk" || type.startsWith("fuse")) {
        rules.maxLength = FuseNameLimit;
        if (deviceType == "exfat") {
            rules.kind = "exfat";
            rules.unit = FileSystemRules::LengthUnit::Utf16Units;
            rules.maxLength = WindowsNameLimit;
            rules.refusesWindowsCharacters = true;
            rules.comparison = NameComparison::IgnoresCase;
        } else if (deviceType == "ntfs") {
            rules.kind = "ntfs";
            rules.unit = FileSystemRules::LengthUnit::Utf16Units;
            rules.maxLength = WindowsNameLimit;
            // Where no driver process was found, Windows names are not refused.
            if (driverWindowsNames.value_or(false))
                refuseWindowsNames(rules);
            rules.comparison = NameComparison::Exact;
            rules.lastingInodes = true;
        }
        return rules;
    }
    return rules;
}

// Any failure along the way returns default rules, which refuse nothing.
FileSystemRules fileSystemRulesOf(const DirectoryHandle& folder) {
    struct stat status {};
    if (::fstat(folder.fd(), &status) != 0)
        return {};
    const std::optional<MountEntry> mount = mountOf(status.st_dev, folder.path(), readMountTable());
    if (!mount)
        return {};
    QByteArray deviceType;
    std::optional<bool> windowsNames;
    // Only "fuseblk" hides its file system behind the mount type, and only NTFS needs the scan of
    // every process.
    if (mount->type == "fuseblk") {
        deviceType = deviceFileSystemType(mount->device, mount->source);
        if (deviceType == "ntfs")
            windowsNames = ntfsDriverWindowsNames(*mount);
    }
    // fpathconf gives -1 on failure or where there is no limit; both become 0, meaning unknown.
    const long nameMax = ::fpathconf(folder.fd(), _PC_NAME_MAX);
    return rulesForMount(*mount, deviceType, windowsNames, nameMax > 0 ? nameMax : 0);
}
