/*
 * Tells whether a name exists in an open folder by stat-ing it relative to that folder, without
 * following links.
 */
#include "EntryPresence.h"

#include <QByteArray>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

Result<bool> hasEntry(const DirectoryHandle& folder, QByteArrayView name) {
    const QByteArray terminated = name.toByteArray();
    struct stat status {};
    if (::fstatat(folder.fd(), terminated.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0)
        return true;
    // Only ENOENT means absent; any other error is a failure.
    if (errno == ENOENT)
        return false;
    return failureFromErrno(errno);
}
