#pragma once

#include <QString>
#include <functional>
#include <vector>

struct MountEntry;

// The drives of this platform are its mounted volumes, named by their root paths and shown with
// their labels where they have one.

struct Drive {
    QString rootPath;
    QString label; // empty where the volume has none

    bool operator==(const Drive&) const = default;
};

// Whether a user would pick this mount: the root file system, disks and removable media, network
// shares. Pseudo file systems, and the system's own mounts under /proc, /sys, /dev, /run (but
// for /run/media) and /snap, are left out.
bool isUserVolume(const MountEntry& mount);

// The drives of a mount table: every user volume, and the volume whose root is `workingDrive`,
// and the root; one per root path, labelled as the mount on top there (the last one listed), in
// the order of their root paths. Volumes whose root `opens` says cannot be opened as a folder
// (a single file bound over another, a share that does not answer) are left out.
std::vector<Drive> drivesIn(const std::vector<MountEntry>& table, const QString& workingDrive,
                            const std::function<QString(const MountEntry&)>& labelOf,
                            const std::function<bool(const QString&)>& opens);

// The drives mounted now, as drivesIn() finds them in this process's mount table.
std::vector<Drive> listDrives();

// The root path of the volume that holds `path`.
QString driveOf(const QString& path);

// The current directory of a drive: the working directory when it lies on that drive and still
// exists, else the drive's root.
QString currentDirectoryOfDrive(const QString& drive);
