#include "FileList.h"

#include "DirectoryEntries.h"
#include "FileNameEncoding.h"
#include "NaturalOrder.h"

#include <algorithm>
#include <cstring>

namespace {

// Calls `take` with the tag and the name of every entry of a tagged listing.
template <typename Take> void forEachTagged(const QByteArray& listing, Take take) {
    const char* cursor = listing.constData();
    const char* const end = cursor + listing.size();
    while (cursor < end) {
        const char tag = *cursor++;
        const auto length = static_cast<qsizetype>(std::strlen(cursor));
        take(tag, QByteArrayView(cursor, length));
        cursor += length + 1;
    }
}

} // namespace

Status FileList::setPath(const QString& path) {
    Result<QByteArray> entries = readTaggedEntries(path);
    if (!entries.ok())
        return entries.error();
    if (path != m_path)
        m_namesGeneration = 0;
    m_path = path;
    if (entries.value() != m_rawListing || m_rawListing.isNull())
        takeEntries(entries.value());
    return {};
}

void FileList::takeEntries(const QByteArray& rawListing) {
    m_rawListing = rawListing;
    ++m_generation;
    m_items.clear();
    forEachTagged(rawListing, [this](char tag, QByteArrayView native) {
        if (tag != ShownFileTag)
            return;
        bool exact = true;
        ListedName item{decodeFileName(native, &exact), {}};
        if (!exact)
            item.rawName = native.toByteArray();
        m_items.push_back(std::move(item));
    });
    std::sort(m_items.begin(), m_items.end(), [](const ListedName& a, const ListedName& b) {
        if (a.name != b.name)
            return naturalLess(a.name, b.name);
        return a.rawName < b.rawName;
    });
}

const DirectoryNames& FileList::directoryNames() {
    if (m_namesGeneration != m_generation) {
        m_names = DirectoryNames(nameComparisonOf(m_path), nameMaxOf(m_path));
        forEachTagged(m_rawListing,
                      [this](char, QByteArrayView native) { m_names.insert(native); });
        m_namesGeneration = m_generation;
    }
    return m_names;
}
