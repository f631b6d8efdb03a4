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
    m_items.reserve(static_cast<size_t>(
        std::count_if(m_listing.entries().cbegin(), m_listing.entries().cend(),
                      [](const DirectoryEntry& entry) { return entry.shown; })));
    for (const DirectoryEntry& entry : m_listing.entries()) {
        if (!entry.shown)
            continue;
        bool exact = true;
        ListedName item{decodeFileName(entry.name, &exact), {}};
        if (!exact)
            item.rawName = entry.name.toByteArray();
        m_items.push_back(std::move(item));
    }
    if (m_order == ListOrder::Natural)
        std::sort(m_items.begin(), m_items.end(), listedBefore);
}

bool FileList::listedBefore(const ListedName& a, const ListedName& b) {
    if (const int order = naturalCompare(a.name, b.name))
        return order < 0;
    return a.rawName < b.rawName;
}

const DirectoryNames& FileList::directoryNames() {
    if (m_namesGeneration != m_generation && m_folder) {
        m_names = DirectoryNames(m_comparison);
        const std::vector<DirectoryEntry>& entries = m_listing.entries();
        qsizetype bytes = 0;
        for (const DirectoryEntry& entry : entries)
            bytes += entry.name.size();
        m_names.reserve(static_cast<qsizetype>(entries.size()), bytes);
        for (const DirectoryEntry& entry : entries)
            m_names.insert(entry.name);
        m_namesGeneration = m_generation;
    }
    return m_names;
}

DirectoryNames FileList::directoryNamesAmong(const std::vector<QByteArray>& names) const {
    DirectoryNames wanted(m_comparison);
    for (const QByteArray& name : names)
        wanted.insert(name);
    DirectoryNames found(m_comparison);
    for (const DirectoryEntry& entry : m_listing.entries()) {
        if (wanted.contains(entry.name))
            found.insert(entry.name);
    }
    return found;
}
