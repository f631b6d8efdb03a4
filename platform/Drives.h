#pragma once

#include <QString>
#include <QStringList>

// The drives of this platform are its mounted volumes, named by their root paths.

// The volumes a user would pick: the root file system, disks and removable media, network shares,
// and the volume that holds the working directory. Pseudo file systems are left out.
QStringList listDrives();

// The root path of the volume that holds `path`.
QString driveOf(const QString& path);

// The current directory of a drive: the working directory when it lies on that drive and still
// exists, else the drive's root.
QString currentDirectoryOfDrive(const QString& drive);
