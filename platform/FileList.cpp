#include "platform/FileList.h"

#include "platform/FileNameEncoding.h"
#include "platform/NaturalOrder.h"

#include <algorithm>

Status FileList::setPath(const QString& path) {
    Result<DirectoryHandle> opened = DirectoryHandle::open(path);
    if (!opened.ok())
        return opened.error();
    auto folder = std::make_shared<const DirectoryHandle>(std::move(opened).value());
    Result<DirectoryListing> listing = readDirectory(*folder, EntryKind::File);
    if (!listing.ok())
        return listing.error();
    // Another folder may lie on another file system, which takes and compares names otherwise,
    // even where it holds the same names.
    const bool otherFolder = !m_folder || !m_folder->isSameFolder(*folder);
    if (otherFolder) {
        m_rules = fileSystemRulesOf(*folder);
        m_namesGeneration = 0;
    }
    m_path = path;
    m_folder = std::move(folder);
    const bool otherNames = m_generation == 0 || !listing.value().sameAs(m_listing);
    if (otherNames)
        takeListing(std::move(listing).value());
    if (otherFolder || otherNames)
        m_comparison = nameComparisonOf(*m_folder, m_listing.entries(), m_rules.comparison);
    return {};
}

void FileList::takeListing(DirectoryListing listing) {
    m_listing = std::move(listing);
    ++m_generation;
    m_items.clear();
    for (const DirectoryEntry& entry : m_listing.entries()) {
        if (!entry.shown)
            continue;
        bool exact = true;
        // The bytes are kept whole, so every plan built from the list reuses them.
        ListedName item{decodeFileName(entry.name, &exact), {}, entry.name.toByteArray()};
        if (!exact)
            item.rawName = item.onDisk;
        m_items.push_back(std::move(item));
    }
    std::sort(m_items.begin(), m_items.end(), [](const ListedName& a, const ListedName& b) {
        if (a.name != b.name)
            return naturalLess(a.name, b.name);
        return a.rawName < b.rawName;
    });
}

const DirectoryNames& FileList::directoryNames() {
    if (m_namesGeneration != m_generation && m_folder) {
        m_names = DirectoryNames(m_comparison);
        for (const DirectoryEntry& entry : m_listing.entries())
            m_names.insert(entry.name);
        m_namesGeneration = m_generation;
    }
    return m_names;
}
