#pragma once

#include "DirectoryHandle.h"
#include "Failure.h"

#include <QByteArray>
#include <vector>

// Which entries of a folder a view shows: files (regular files and symbolic links to them) or
// folders (directories and symbolic links to them). Hidden names, those that begin with ".",
// are never shown.
enum class EntryKind { File, Folder };

// One entry of a folder, "." and ".." aside: its exact name on disk, and whether a view of that
// kind shows it.
struct DirectoryEntry {
    QByteArray name;
    bool shown = false;

    friend bool operator==(const DirectoryEntry&, const DirectoryEntry&) = default;
};

// Every entry of the open folder, in the order the file system gives them. Reads from the start
// however often it is called.
Result<std::vector<DirectoryEntry>> readDirectory(const DirectoryHandle& folder, EntryKind kind);
