#include "platform/DirectoryEntries.h"

#include "platform/EntryNature.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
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

EntryType typeOf(unsigned char type) {
    switch (type) {
    case DT_UNKNOWN:
        return EntryType::Unknown;
    case DT_REG:
        return EntryType::File;
    case DT_LNK:
        return EntryType::Link;
    case DT_DIR:
        return EntryType::Folder;
    default:
        return EntryType::Other;
    }
}

// The entry `name` of the folder open at `dirFd`, of the type the listing gave, with what a view
// of that kind and the files a user names make of it. Only a link, or an entry the file system
// gave no type, is looked at further.
DirectoryEntry lookedAt(int dirFd, const char* name, unsigned char type, EntryKind kind,
                        ino_t inode) {
    const Result<EntryNature> nature = entryNature(dirFd, name, type);
    const bool file = nature.ok() && nature.value().isFile();
    const bool wanted = nature.ok() && (kind == EntryKind::File ? file : nature.value().isFolder());
    return {QByteArrayView(), wanted && name[0] != '.', file, typeOf(type), inode};
}

bool isDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

} // namespace

bool DirectoryListing::sameAs(const DirectoryListing& other) const {
    if (m_names != other.m_names || m_entries.size() != other.m_entries.size())
        return false;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const DirectoryEntry& mine = m_entries[i];
        const DirectoryEntry& theirs = other.m_entries[i];
        if (mine.shown != theirs.shown || mine.file != theirs.file || mine.type != theirs.type ||
            mine.inode != theirs.inode)
            return false;
    }
    return true;
}

Result<DirectoryListing> readDirectory(const DirectoryHandle& folder, EntryKind kind) {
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
    DirectoryListing listing;
    // The folder's size on disk bounds its names on most file systems, and an entry takes a dozen
    // bytes of it at least: room for them at once spares the blocks their copies as they grow.
    // Only what is written is ever touched (a QByteArray made larger leaves its new bytes as they
    // are).
    constexpr off_t LargestReservation = off_t{64} << 20;
    constexpr off_t SmallestEntryOnDisk = 12;
    if (struct stat status{}; ::fstat(fd, &status) == 0 && status.st_size > 0) {
        const off_t size = std::min(status.st_size, LargestReservation);
        listing.m_names.resize(size);
        listing.m_entries.reserve(static_cast<size_t>(size / SmallestEntryOnDisk));
    }
    // The names are copied into the block as they come, which grows, twice as large, only
    // where they outgrow it; it is cut to what they take at the end.
    qsizetype used = 0;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (!entry)
            break;
        if (isDotOrDotDot(entry->d_name))
            continue;
        // The name is pointed to once the block is complete.
        listing.m_entries.push_back(lookedAt(fd, entry->d_name, entry->d_type, kind, entry->d_ino));
        const auto length = static_cast<qsizetype>(std::strlen(entry->d_name)) + 1;
        if (used + length > listing.m_names.size())
            listing.m_names.resize(std::max(used + length, 2 * listing.m_names.size()));
        std::memcpy(listing.m_names.data() + used, entry->d_name, static_cast<size_t>(length));
        used += length;
    }
    if (errno != 0)
        return failureFromErrno(errno);
    listing.m_names.resize(used);
    listing.pointAtNames();
    return listing;
}

void DirectoryListing::pointAtNames() {
    // Only once the block is complete can entries point into it: each name ends at its NUL.
    const char* name = m_names.constData();
    for (DirectoryEntry& entry : m_entries) {
        entry.name = QByteArrayView(name);
        name += entry.name.size() + 1;
    }
}
