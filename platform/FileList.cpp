#include "platform/FileList.h"

#include "platform/FileNameEncoding.h"
#include "platform/NaturalOrder.h"

#include <algorithm>

namespace {

// Writes the name as shown at `out` and returns the end of what it wrote. Most names are ASCII,
// which is widened a byte to a code unit, exactly, with no text of its own.
QChar* appendDecodedName(QChar* out, QByteArrayView native, bool* exact) {
    unsigned char bitsSeen = 0;
    QChar* end = out;
    for (const char c : native) {
        const auto byte = static_cast<unsigned char>(c);
        bitsSeen |= byte;
        *end++ = QChar(static_cast<char16_t>(byte));
    }
    *exact = true;
    if (bitsSeen < 0x80)
        return end;
    const QString decoded = decodeFileName(native, exact);
    Q_ASSERT(decoded.size() <= native.size());
    return std::copy(decoded.cbegin(), decoded.cend(), out);
}

} // namespace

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
    size_t shown = 0;
    qsizetype bytes = 0;
    for (const DirectoryEntry& entry : m_listing.entries()) {
        if (entry.shown) {
            ++shown;
            bytes += entry.name.size();
        }
    }
    // UTF-8 never decodes to more code units than it has bytes, so the block is never
    // reallocated while the items are made and their views stay valid.
    QString text(bytes, Qt::Uninitialized);
    QChar* end = text.data();
    m_items.clear();
    m_items.reserve(shown);
    for (const DirectoryEntry& entry : m_listing.entries()) {
        if (!entry.shown)
            continue;
        const QChar* start = end;
        bool exact = true;
        end = appendDecodedName(end, entry.name, &exact);
        m_items.push_back({QStringView(start, end), exact ? QByteArrayView() : entry.name,
                           entry.type, entry.inode});
    }
    m_text = std::move(text);
    if (m_order == ListOrder::Natural)
        std::sort(m_items.begin(), m_items.end(), listedBefore);
}

bool FileList::listedBefore(const ListedName& a, const ListedName& b) {
    if (const int order = naturalCompare(a.name, b.name))
        return order < 0;
    return a.rawName.compare(b.rawName) < 0;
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
    qsizetype bytes = 0;
    for (const QByteArray& name : names)
        bytes += name.size();
    wanted.reserve(static_cast<qsizetype>(names.size()), bytes);
    for (const QByteArray& name : names)
        wanted.insert(name);
    DirectoryNames found(m_comparison);
    for (const DirectoryEntry& entry : m_listing.entries()) {
        if (wanted.contains(entry.name))
            found.insert(entry.name);
    }
    return found;
}
