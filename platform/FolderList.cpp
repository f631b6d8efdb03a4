#include "platform/FolderList.h"

#include "platform/DirectoryEntries.h"
#include "platform/NativePath.h"
#include "platform/NaturalOrder.h"

#include <algorithm>

Result<QStringList> listFolders(const QString& path) {
    const Result<DirectoryHandle> folder = DirectoryHandle::open(path);
    if (!folder.ok())
        return folder.error();
    const Result<DirectoryListing> listing = readDirectory(folder.value(), EntryKind::Folder);
    if (!listing.ok())
        return listing.error();
    QStringList folders;
    for (const DirectoryEntry& entry : listing.value().entries()) {
        if (entry.shown)
            folders.append(pathFromNative(entry.name));
    }
    std::sort(folders.begin(), folders.end(),
              [](const QString& a, const QString& b) { return naturalLess(a, b); });
    return folders;
}
