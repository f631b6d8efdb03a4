#pragma once

#include "platform/DirectoryHandle.h"
#include "platform/Failure.h"

#include <QByteArray>
#include <sys/types.h>
#include <vector>

// Which entries of a folder a view shows: files (regular files and symbolic links to them) or
// folders (directories and symbolic links to them), as entryNature() tells them. Hidden names,
// those that begin with ".", are never shown.
enum class EntryKind { File, Folder };

// What an entry is, as the listing tells it without a further look; Unknown where the file
// system does not say.
enum class EntryType : quint8 { Unknown, File, Link, Folder, Other };

// One entry of a folder, "." and ".." aside: its exact name on disk, whether a view of that kind
// shows it, whether it is a file the program renames (hidden or not), and what the listing says
// of it: its type and its inode number. The name lives in the listing it came from, followed
// there by a NUL.
struct DirectoryEntry {
    QByteArrayView name;
    bool shown = false;
    bool file = false;
    EntryType type = EntryType::Unknown;
    ino_t inode = 0;
};

// Every entry of a folder as read, in the order the file system gives them. The names are kept
// in one block, so a listing of a hundred thousand names costs no allocation per name; the
// entries point into it and stay valid as long as the listing does (a listing is never changed
// after it is read, and moving it keeps its block in place).
class DirectoryListing {
public:
    DirectoryListing() = default;
    DirectoryListing(DirectoryListing&&) noexcept = default;
    DirectoryListing& operator=(DirectoryListing&&) noexcept = default;
    DirectoryListing(const DirectoryListing&) = delete;
    DirectoryListing& operator=(const DirectoryListing&) = delete;
    ~DirectoryListing() = default;

    const std::vector<DirectoryEntry>& entries() const { return m_entries; }

    // The same names in the same order, shown alike, files alike, of the same types and inode
    // numbers.
    bool sameAs(const DirectoryListing& other) const;

private:
    friend Result<DirectoryListing> readDirectory(const DirectoryHandle& folder, EntryKind kind);
    void pointAtNames();

    QByteArray m_names; // every name, each followed by a NUL
    std::vector<DirectoryEntry> m_entries;
};

// Every entry of the open folder. Reads from the start however often it is called.
Result<DirectoryListing> readDirectory(const DirectoryHandle& folder, EntryKind kind);
