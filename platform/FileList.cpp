#include "FileList.h"

#include "DirectoryEntries.h"
#include "FileNameEncoding.h"
#include "NaturalOrder.h"

#include <algorithm>
#include <cstring>

Status FileList::setPath(const QString& path) {
    Result<QByteArray> names = readEntryNames(path, EntryKind::File);
    if (!names.ok())
        return names.error();
    m_path = path;
    if (names.value() != m_rawListing || m_rawListing.isNull())
        takeNames(names.value());
    return {};
}

void FileList::takeNames(const QByteArray& rawListing) {
    m_rawListing = rawListing;
    ++m_generation;
    m_items.clear();
    const char* cursor = rawListing.constData();
    const char* const end = cursor + rawListing.size();
    while (cursor < end) {
        const auto length = static_cast<qsizetype>(std::strlen(cursor));
        const QByteArrayView native(cursor, length);
        bool exact = true;
        ListedName item{decodeFileName(native, &exact), {}};
        if (!exact)
            item.rawName = native.toByteArray();
        m_items.push_back(std::move(item));
        cursor += length + 1;
    }
    std::sort(m_items.begin(), m_items.end(), [](const ListedName& a, const ListedName& b) {
        if (a.name != b.name)
            return naturalLess(a.name, b.name);
        return a.rawName < b.rawName;
    });
}
