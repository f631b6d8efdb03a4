#pragma once

#include <QByteArray>
#include <ctime>
#include <optional>
#include <sys/types.h>

// What a folder's own times say of its entries. The file systems of a machine's own disks stamp a
// folder with the time, to the nanosecond, whenever an entry is added, removed or renamed in it,
// so while the stamp stays the same the entries do. Elsewhere (FAT and other cards' formats,
// network shares, FUSE drivers) a stamp may be two seconds coarse, set by another machine's
// clock, or never change: there the stamp says nothing and the folder is always read.
class FolderStamp {
public:
    // The stamp of the open folder `fd`, to be taken before its entries are read; nothing where
    // it cannot vouch for them: where the file system's times say nothing sure, or where the
    // folder changed so recently that a change after it could still bear the same time.
    static std::optional<FolderStamp> of(int fd);

    // Whether `path` still leads to the same folder with the same stamp: then the entries read
    // after the stamp was taken are still the folder's.
    bool stillOn(const QByteArray& path) const;

private:
    dev_t m_device = 0;
    ino_t m_inode = 0;
    timespec m_modified{};
    timespec m_changed{};
};
