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
    const bool otherNames = m_generation == 0 || !listing.value().sameAs(m_listed->listing);
    if (otherNames) {
        m_listed = sorted(std::move(listing).value());
        ++m_generation;
    }
    if (otherFolder || otherNames)
        m_comparison = nameComparisonOf(*m_folder, entries(), m_rules.comparison);
    return {};
}

std::shared_ptr<const FileList::Listed> FileList::sorted(DirectoryListing listing) {
    auto listed = std::make_shared<Listed>();
    listed->listing = std::move(listing);
    std::vector<ListedName>& items = listed->items;
    for (const DirectoryEntry& entry : listed->listing.entries()) {
        if (!entry.shown)
            continue;
        bool exact = true;
        // The bytes are kept whole, so every plan built from the list reuses them.
        ListedName item{decodeFileName(entry.name, &exact), {}, entry.name.toByteArray()};
        if (!exact)
            item.rawName = item.onDisk;
        items.push_back(std::move(item));
    }
    std::sort(items.begin(), items.end(), [](const ListedName& a, const ListedName& b) {
        if (a.name != b.name)
            return naturalLess(a.name, b.name);
        return a.rawName < b.rawName;
    });
    return listed;
}

const DirectoryNames& FileList::directoryNames() {
    if (m_namesGeneration != m_generation && m_folder) {
        auto names = std::make_shared<DirectoryNames>(m_comparison);
        for (const DirectoryEntry& entry : entries())
            names->insert(entry.name);
        m_names = std::move(names);
        m_namesGeneration = m_generation;
    }
    return *m_names;
}
