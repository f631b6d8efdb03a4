#include "DirectoryEntries.h"

#include "DirectoryHandle.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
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

// Reads the directory, handing each entry to `take` with the descriptor it was read from.
template <typename Take> Status forEachEntry(const QString& path, Take take) {
    const Result<int> opened = openDirectoryDescriptor(path);
    if (!opened.ok())
        return opened.error();
    const int fd = opened.value();
    const DirStream dir(::fdopendir(fd));
    if (!dir) {
        const int error = errno;
        ::close(fd);
        return errorFromErrno(error);
    }
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (!entry)
            break;
        take(fd, *entry);
    }
    if (errno != 0)
        return errorFromErrno(errno);
    return {};
}

void appendName(QByteArray& names, const char* name) {
    names.append(name, static_cast<qsizetype>(std::strlen(name)) + 1);
}

bool isDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

} // namespace

Result<QByteArray> readTaggedEntries(const QString& path) {
    QByteArray entries;
    const Status status = forEachEntry(path, [&entries](int fd, const dirent& entry) {
        if (isDotOrDotDot(entry.d_name))
            return;
        entries.append(isShown(fd, entry, EntryKind::File) ? ShownFileTag : OtherEntryTag);
        appendName(entries, entry.d_name);
    });
    if (!status.ok())
        return status.error();
    return entries;
}

Result<QByteArray> readEntryNames(const QString& path, EntryKind kind) {
    QByteArray names;
    const Status status = forEachEntry(path, [&names, kind](int fd, const dirent& entry) {
        if (isShown(fd, entry, kind))
            appendName(names, entry.d_name);
    });
    if (!status.ok())
        return status.error();
    return names;
}
