#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <sys/types.h>
#include <vector>

// One mounted file system as the kernel lists it in /proc/self/mountinfo.
struct MountEntry {
    dev_t device = 0;        // what stat() gives as st_dev for every file on it
    QString mountPoint;      // exact bytes kept (see NativePath.h)
    QByteArray type;         // "ext4", "vfat", "fuseblk", "fuse.fusefat", ...
    QByteArray source;       // "/dev/sdb1", "tmpfs", ...
    QByteArray superOptions; // the file system's own options, comma-separated

    bool hasOption(QByteArrayView option) const;
};

// Every mount of this process's view, in the kernel's order; empty where the table cannot be read.
std::vector<MountEntry> readMountTable();

// The mounts listed in a text laid out as /proc/self/mountinfo; lines of another form are left
// out.
std::vector<MountEntry> parseMountTable(QByteArrayView text);

// The mount that holds the file or folder with this st_dev, whose mount point is the longest
// prefix of `path` (bind mounts share a device).
std::optional<MountEntry> mountOf(dev_t device, const QString& path,
                                  const std::vector<MountEntry>& table);

// The file the kernel lists the mounts in; it signals a change with an exceptional condition.
inline constexpr QLatin1StringView MountTableFile("/proc/self/mountinfo");
