#include "FolderList.h"

#include "DirectoryEntries.h"
#include "FileNameEncoding.h"
#include "NaturalOrder.h"

#include <algorithm>
#include <cstring>

Result<QStringList> listFolders(const QString& path) {
    const Result<QByteArray> names = readEntryNames(path, EntryKind::Folder);
    if (!names.ok())
        return names.error();
    QStringList folders;
    const char* cursor = names.value().constData();
    const char* const end = cursor + names.value().size();
    while (cursor < end) {
        const auto length = static_cast<qsizetype>(std::strlen(cursor));
        folders.append(decodeFileName(QByteArrayView(cursor, length)));
        cursor += length + 1;
    }
    std::sort(folders.begin(), folders.end(),
              [](const QString& a, const QString& b) { return naturalLess(a, b); });
    return folders;
}
