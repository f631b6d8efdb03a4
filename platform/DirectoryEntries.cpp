#include "DirectoryEntries.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirStream = std::unique_ptr<DIR, DirCloser>;

bool isShown(int dirFd, const dirent& entry, EntryKind kind) {
    if (entry.d_name[0] == '.')
        return false;
    const unsigned char wanted = kind == EntryKind::File ? DT_REG : DT_DIR;
    if (entry.d_type == wanted)
        return true;
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN)
        return false;
    // Only here is a stat needed: what a link points to, or a type the file system did not give.
    struct stat status {};
    if (::fstatat(dirFd, entry.d_name, &status, 0) != 0)
        return false;
    return kind == EntryKind::File ? S_ISREG(status.st_mode) : S_ISDIR(status.st_mode);
}

bool isDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

} // namespace

Result<std::vector<DirectoryEntry>> readDirectory(const DirectoryHandle& folder, EntryKind kind) {
    // The stream takes a descriptor of its own, so the folder stays open when it is closed.
    const int fd = ::fcntl(folder.fd(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return failureFromErrno(errno);
    const DirStream dir(::fdopendir(fd));
    if (!dir) {
        const int error = errno;
        ::close(fd);
        return failureFromErrno(error);
    }
    // The copy shares the read position with every other copy of the descriptor.
    ::rewinddir(dir.get());
    std::vector<DirectoryEntry> entries;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (!entry)
            break;
        if (!isDotOrDotDot(entry->d_name))
            entries.push_back({QByteArray(entry->d_name), isShown(fd, *entry, kind)});
    }
    if (errno != 0)
        return failureFromErrno(errno);
    return entries;
}
