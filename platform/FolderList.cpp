/*
 * Opens the folder, reads its folder entries, keeps those marked as shown and sorts them in
 * natural order; a failure to open or read ends the call early through TRY.
 */
#include "platform/FolderList.h"

#include "platform/DirectoryEntries.h"
#include "platform/NativePath.h"
#include "platform/NaturalOrder.h"

#include <algorithm>

Result<QStringList> listFolders(const QString& path) {
    TRY(folder, DirectoryHandle::open(path));
    TRY(listing, readDirectory(folder.value(), EntryKind::Folder));
    QStringList folders;
    for (const DirectoryEntry& entry : listing.value().entries()) {
        if (entry.shown)
            folders.append(pathFromNative(entry.name));
    }
    std::sort(folders.begin(), folders.end(),
              [](const QString& a, const QString& b) { return naturalLess(a, b); });
    return folders;
}
