/*
 * Tells what a folder entry is. It uses the type the listing gave and calls fstatat only where
 * that type is unknown; a link is then looked at a second time, followed, to tell what it leads
 * to.
 */
#include "platform/EntryNature.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

using Kind = EntryNature::Kind;

Kind kindOf(unsigned char type) {
    switch (type) {
    case DT_REG:
        return Kind::File;
    case DT_DIR:
        return Kind::Folder;
    case DT_FIFO:
        return Kind::Fifo;
    case DT_SOCK:
        return Kind::Socket;
    case DT_CHR:
    case DT_BLK:
        return Kind::Device;
    default:
        // entryNature never passes DT_LNK or DT_UNKNOWN here, since it resolves both first; any
        // type not named falls to Other.
        return Kind::Other;
    }
}

unsigned char typeOf(const struct stat& status) {
    // IFTODT turns the file type bits of st_mode into the matching DT_ value, so a looked-up type
    // goes through the same switch as a listed one.
    return static_cast<unsigned char>(IFTODT(status.st_mode));
}

} // namespace

Result<EntryNature> entryNature(int folderFd, const char* name, unsigned char listed) {
    unsigned char type = listed;
    if (type == DT_UNKNOWN) {
        struct stat status {};
        if (::fstatat(folderFd, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
            return failureFromErrno(errno);
        type = typeOf(status);
    }
    if (type != DT_LNK)
        return EntryNature{kindOf(type), false, 0};
    // Only a link takes a second look: at what it leads to.
    struct stat target {};
    if (::fstatat(folderFd, name, &target, 0) != 0) {
        const int error = errno;
        // A missing target, or a path through it that meets a non-folder, makes a dangling link;
        // any other errno, EACCES or ELOOP for instance, is kept with an Unreachable result.
        if (error == ENOENT || error == ENOTDIR)
            return EntryNature{Kind::Nothing, true, 0};
        return EntryNature{Kind::Unreachable, true, error};
    }
    return EntryNature{kindOf(typeOf(target)), true, 0};
}
