#include "platform/FolderStamp.h"

#include <algorithm>
#include <array>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>

namespace {

// The local file systems known to stamp a folder's change time at every change of its entries,
// from this machine's clock, in nanoseconds (whole seconds on ext4 with small inodes).
constexpr std::array StampingFileSystems = {
    static_cast<__fsword_t>(EXT4_SUPER_MAGIC), static_cast<__fsword_t>(XFS_SUPER_MAGIC),
    static_cast<__fsword_t>(BTRFS_SUPER_MAGIC), static_cast<__fsword_t>(TMPFS_MAGIC),
    static_cast<__fsword_t>(F2FS_SUPER_MAGIC)};

constexpr qint64 NanosecondsPerSecond = 1000000000;

qint64 nanoseconds(const timespec& time) {
    return static_cast<qint64>(time.tv_sec) * NanosecondsPerSecond + time.tv_nsec;
}

bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// How long after a change its stamp can still be given to the next one: the kernel stamps from a
// clock that moves a tick at a time, and a file system of whole seconds stamps a second at a time.
qint64 stampGrain(const struct stat& folder) {
    const bool wholeSeconds = folder.st_mtim.tv_nsec == 0 && folder.st_ctim.tv_nsec == 0;
    return wholeSeconds ? 2 * NanosecondsPerSecond : NanosecondsPerSecond / 10;
}

} // namespace

std::optional<FolderStamp> FolderStamp::of(int fd) {
    struct statfs fileSystem {};
    if (::fstatfs(fd, &fileSystem) != 0 ||
        std::find(StampingFileSystems.begin(), StampingFileSystems.end(), fileSystem.f_type) ==
            StampingFileSystems.end())
        return std::nullopt;
    // The time is read before the stamp: any change after the stamp comes later still.
    timespec now{};
    struct stat folder {};
    if (::clock_gettime(CLOCK_REALTIME, &now) != 0 || ::fstat(fd, &folder) != 0)
        return std::nullopt;
    // A change in the last moments may be followed by another that bears the same time: the
    // entries read now could miss it, so such a stamp vouches for nothing.
    if (nanoseconds(now) - nanoseconds(folder.st_ctim) < stampGrain(folder))
        return std::nullopt;
    FolderStamp stamp;
    stamp.m_device = folder.st_dev;
    stamp.m_inode = folder.st_ino;
    stamp.m_modified = folder.st_mtim;
    stamp.m_changed = folder.st_ctim;
    return stamp;
}

bool FolderStamp::stillOn(const QByteArray& path) const {
    struct stat folder {};
    return ::stat(path.constData(), &folder) == 0 && folder.st_dev == m_device &&
           folder.st_ino == m_inode && sameTime(folder.st_mtim, m_modified) &&
           sameTime(folder.st_ctim, m_changed);
}
