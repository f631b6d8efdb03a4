/*
 * Describes what bears a name in a folder now, by one look through the folder's descriptor that
 * does not follow links. It also maps an entry's type onto the failure kind a rename reports when
 * it finds that name taken.
 */
#include "platform/EntryNow.h"

#include "platform/DirectoryHandle.h"
#include "platform/SystemCalls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FailureKind takenBy(EntryType type) {
    switch (type) {
    case EntryType::Folder:
        return FailureKind::FolderExists;
    case EntryType::Link:
        return FailureKind::LinkExists;
    case EntryType::Other:
        return FailureKind::SpecialFileExists;
    case EntryType::File:
    // A plain file and an entry of unknown type are both reported as AlreadyExists.
    case EntryType::Unknown:
        break;
    }
    return FailureKind::AlreadyExists;
}

std::optional<EntryNow> entryNow(const DirectoryHandle& folder, const QByteArray& name) {
    struct stat status {};
    // AT_SYMLINK_NOFOLLOW makes a link describe itself, not its target; any failure, not only a
    // missing name, yields nothing.
    if (systemCalls().fstatat(folder.fd(), name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    EntryNow entry;
    entry.type = S_ISREG(status.st_mode)   ? EntryType::File
                 : S_ISLNK(status.st_mode) ? EntryType::Link
                 : S_ISDIR(status.st_mode) ? EntryType::Folder
                                           : EntryType::Other;
    entry.inode = status.st_ino;
    entry.volume = status.st_dev;
    entry.links = status.st_nlink;
    entry.size = status.st_size;
    // Compared with the effective user id, the one whose rights the program acts with.
    entry.ownedByUser = status.st_uid == ::geteuid();
    entry.modifiedSeconds = status.st_mtim.tv_sec;
    return entry;
}
