#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <optional>
#include <sys/stat.h>

class DirectoryHandle;

// When a file or a folder was made, where the file system keeps that (ext4, btrfs, xfs, tmpfs;
// not FAT or exFAT through FUSE, nor most network shares). A rename keeps it, and a file or folder
// removed and made again at the same path is told apart by it even where it gets the same inode
// number. The change time cannot stand in for it: a rename changes that on some file systems
// (ext4 among them) and not on others.
struct BirthTime {
    qint64 seconds = 0;
    quint32 nanoseconds = 0;

    friend bool operator==(const BirthTime&, const BirthTime&) = default;
};

// When the file statx looked at was made; nothing where the file system does not say.
std::optional<BirthTime> birthOf(const struct statx& status);

// When the entry `name` of the folder was made, a link not followed; nothing where the file system
// does not say, where nothing bears the name, or where what bears it is not the entry of inode
// number `inode` (any, where that is 0).
std::optional<BirthTime> birthOfEntry(const DirectoryHandle& folder, const QByteArray& name,
                                      quint64 inode = 0);
