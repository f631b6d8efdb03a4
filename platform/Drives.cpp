/*
 * Lists the mounted volumes offered as drives, and resolves paths to them through QStorageInfo.
 * listDrives passes the mounted volumes through isUserVolume, then adds the working directory's
 * volume and the root. driveOf and currentDirectoryOfDrive map paths onto those root paths.
 */
#include "Drives.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <algorithm>

namespace {

bool isUserVolume(const QStorageInfo& volume) {
    const QString root = volume.rootPath();
    if (root == u"/")
        return true;
    // Mounts at or below these system trees are left out, except removable media under
    // /run/media/; a root such as /runx is not matched, since a prefix must end at a slash.
    for (const char16_t* pseudo : {u"/proc", u"/sys", u"/dev", u"/run", u"/snap"}) {
        if ((root == pseudo || root.startsWith(QString::fromUtf16(pseudo) + u'/')) &&
            !root.startsWith(u"/run/media/"))
            return false;
    }
    const QByteArray type = volume.fileSystemType();
    static const QByteArrayList network{"nfs", "nfs4", "cifs", "smb3", "fuse.sshfs"};
    // Any other volume counts only when a device node or one of these network file system types
    // backs it.
    return volume.device().startsWith("/dev/") || network.contains(type);
}

} // namespace

QStringList listDrives() {
    QStringList drives;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (volume.isValid() && volume.isReady() && isUserVolume(volume))
            drives.append(volume.rootPath());
    }
    QString current = driveOf(QDir::currentPath());
    if (!current.isEmpty())
        drives.append(current);
    // The root is offered even where QStorageInfo did not report it; sorted, it comes first, and
    // removeDuplicates drops the working directory's volume where it was listed already.
    if (!drives.contains(QStringLiteral("/")))
        drives.append(QStringLiteral("/"));
    std::sort(drives.begin(), drives.end());
    drives.removeDuplicates();
    return drives;
}

QString driveOf(const QString& path) {
    const QStorageInfo volume(path);
    // A path QStorageInfo cannot place is taken to lie on the root.
    return volume.isValid() ? volume.rootPath() : QStringLiteral("/");
}

QString currentDirectoryOfDrive(const QString& drive) {
    QString current = QDir::currentPath();
    if (!current.isEmpty() && QFileInfo(current).isDir() && driveOf(current) == drive)
        return current;
    return drive;
}
