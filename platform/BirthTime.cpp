/*
 * Gets a birth time from statx results, but only where the file system filled it in. birthOfEntry
 * runs statx on a folder entry and then hands the result to birthOf.
 */
#include "platform/BirthTime.h"

#include "platform/DirectoryHandle.h"

#include <fcntl.h>

std::optional<BirthTime> birthOf(const struct statx& status) {
    // The kernel clears STATX_BTIME in the mask when it has no birth time, and then stx_btime is
    // not to be read.
    if ((status.stx_mask & STATX_BTIME) == 0)
        return std::nullopt;
    return BirthTime{status.stx_btime.tv_sec, status.stx_btime.tv_nsec};
}

std::optional<BirthTime> birthOfEntry(const DirectoryHandle& folder, const QByteArray& name,
                                      quint64 inode) {
    struct statx status {};
    // The inode is checked only when one is given, and a link's own entry is examined.
    if (::statx(folder.fd(), name.constData(), AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_BTIME,
                &status) != 0 ||
        (inode != 0 && status.stx_ino != inode))
        return std::nullopt;
    return birthOf(status);
}
