/*
 * Lists the mounted volumes as drives and finds the volume root that holds a path. drivesIn()
 * keeps the last mount listed at each mount point, keeps the user volumes and the working
 * directory's volume whose roots open as folders, adds the working drive and "/" when missing, and
 * sorts by root path. listDrives() feeds it the live mount table, volumeLabel() and
 * opensAsFolder(). driveOf() resolves a path through symbolic links and asks mountOf() by device
 * number. currentDirectoryOfDrive() builds on driveOf().
 */
#include "platform/volumes/Drives.h"

#include "platform/MountTable.h"
#include "platform/NativePath.h"
#include "platform/volumes/VolumeLabel.h"

#include <QByteArrayList>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace {

// Whether the root of a volume can be opened as a folder and its file system answers.
bool opensAsFolder(const QString& root) {
    // A root whose text cannot be turned into file name bytes is never offered.
    const std::optional<QByteArray> native = nativePath(root);
    if (!native)
        return false;
    struct stat status {};
    struct statvfs volume {};
    // Both calls must succeed, so a directory on a file system that does not answer statvfs is
    // left out as well.
    return ::stat(native->constData(), &status) == 0 && S_ISDIR(status.st_mode) &&
           ::statvfs(native->constData(), &volume) == 0;
}

} // namespace

bool isUserVolume(const MountEntry& mount) {
    const QString& root = mount.mountPoint;
    if (root == u"/")
        return true;
    // The '/' check keeps "/sysroot" while dropping "/sys/kernel"; mounts under /run/media/ stay,
    // as removable media.
    for (const char16_t* pseudo : {u"/proc", u"/sys", u"/dev", u"/run", u"/snap"}) {
        if ((root == pseudo || root.startsWith(QString::fromUtf16(pseudo) + u'/')) &&
            !root.startsWith(u"/run/media/"))
            return false;
    }
    static const QByteArrayList network{"nfs", "nfs4", "cifs", "smb3", "fuse.sshfs"};
    // Anything else must come from a device node or be one of these network types: a tmpfs at
    // /tmp, whose source is "tmpfs", is left out.
    return mount.source.startsWith("/dev/") || network.contains(mount.type);
}

std::vector<Drive> drivesIn(const std::vector<MountEntry>& table, const QString& workingDrive,
                            const std::function<QString(const MountEntry&)>& labelOf,
                            const std::function<bool(const QString&)>& opens) {
    // The mount listed last at a path lies on top of the others there.
    std::map<QString, const MountEntry*> onTop;
    // Later entries overwrite earlier ones in the map, and the stored pointers live only as long
    // as `table`.
    for (const MountEntry& mount : table)
        onTop[mount.mountPoint] = &mount;
    std::vector<Drive> drives;
    for (const auto& [root, mount] : onTop) {
        // The working drive is kept even when it is no user volume, for example a working
        // directory on tmpfs.
        const bool wanted = isUserVolume(*mount) || root == workingDrive;
        if (wanted && opens(root))
            drives.push_back(Drive{root, labelOf(*mount)});
    }
    // The working directory's volume and the root are there even when the table does not tell.
    for (const QString& root : {workingDrive, QStringLiteral("/")}) {
        const bool listed =
            std::any_of(drives.cbegin(), drives.cend(),
                        [&root](const Drive& drive) { return drive.rootPath == root; });
        // An empty working drive is skipped; an added root gets no label and is not checked by
        // `opens`.
        if (!root.isEmpty() && !listed)
            drives.push_back(Drive{root, {}});
    }
    // The map gave sorted roots, but the roots added above are appended at the end and must be
    // sorted in.
    std::sort(drives.begin(), drives.end(),
              [](const Drive& a, const Drive& b) { return a.rootPath < b.rootPath; });
    return drives;
}

std::vector<Drive> listDrives() {
    return drivesIn(readMountTable(), driveOf(currentDirectory()), volumeLabel, opensAsFolder);
}

QString driveOf(const QString& path) {
    QString root = QStringLiteral("/");
    // The mount that holds the path as the system resolves it, found by its exact bytes.
    const std::optional<QByteArray> native = nativePath(path);
    if (!native)
        return root;
    // realpath() allocates the result with malloc, so free() releases it when `real` goes out of
    // scope.
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(native->constData(), nullptr),
                                                           &std::free);
    struct stat status {};
    if (!real || ::stat(real.get(), &status) != 0)
        return root;
    const QString resolved = pathFromNative(real.get());
    const std::optional<MountEntry> mount = mountOf(status.st_dev, resolved, readMountTable());
    // The mount found must really contain the resolved path: a mount at "/mnt/usb" does not hold
    // "/mnt/usbx", since the check needs "/mnt/usb/".
    const bool holds = mount && (mount->mountPoint == root || resolved == mount->mountPoint ||
                                 resolved.startsWith(mount->mountPoint + u'/'));
    return holds ? mount->mountPoint : root;
}

QString currentDirectoryOfDrive(const QString& drive) {
    QString current = currentDirectory();
    // A working directory that was removed, or that lies on another drive, gives the drive's root.
    if (!current.isEmpty() && isFolder(current) && driveOf(current) == drive)
        return current;
    return drive;
}
