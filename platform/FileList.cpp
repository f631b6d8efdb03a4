#include "platform/FileList.h"

#include "platform/FileNameEncoding.h"
#include "platform/ListingChange.h"
#include "platform/NaturalOrder.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <utility>

namespace {

// Writes the name as shown at `out` and returns the end of what it wrote. Most names are ASCII,
// and are widened a byte to a code unit, exactly, with no text of their own.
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
    TRY(opened, DirectoryHandle::open(path));
    auto folder = std::make_shared<const DirectoryHandle>(std::move(opened).value());
    std::optional<FolderStamp> stamp = FolderStamp::of(folder->fd());
    TRY(listing, readDirectory(*folder, EntryKind::File));
    take(path, std::move(folder), stamp, std::move(listing).value());
    return {};
}

Status FileList::refreshNames(std::vector<QByteArray> names) {
    // Where case is ignored, a name looked up finds the entry under another spelling too: only
    // the whole folder tells which spelling is there.
    if (m_listAfresh || !m_folder || m_comparison != NameComparison::Exact)
        return refresh();
    TRY(opened, DirectoryHandle::open(m_path));
    auto folder = std::make_shared<const DirectoryHandle>(std::move(opened).value());
    // Another folder at the path, or names that cannot be looked at: the whole folder is listed,
    // which tells what is wrong where something is.
    if (!folder->isSameFolder(*m_folder))
        return refresh();
    std::optional<FolderStamp> stamp = FolderStamp::of(folder->fd());
    Result<DirectoryListing> listing =
        relistNames(*folder, m_listed->listing, std::move(names), EntryKind::File);
    if (!listing.ok())
        return refresh();
    take(m_path, std::move(folder), stamp, std::move(listing).value());
    return {};
}

void FileList::take(const QString& path, std::shared_ptr<const DirectoryHandle> folder,
                    std::optional<FolderStamp> stamp, DirectoryListing listing) {
    // Another folder may lie on another file system, which takes and compares names otherwise,
    // even where it holds the same names.
    const bool otherFolder = !m_folder || !m_folder->isSameFolder(*folder);
    if (otherFolder) {
        m_rules = fileSystemRulesOf(*folder);
        m_namesGeneration = 0;
    }
    m_path = path;
    m_folder = std::move(folder);
    m_stamp = stamp;
    const bool otherNames = m_listAfresh || !listing.sameAs(m_listed->listing);
    if (otherNames) {
        const NameComparison comparisonBefore = m_comparison;
        // The same folder listed again: what changed is worked out from the two listings.
        const bool relisted = !otherFolder && !m_listAfresh;
        const ListingChange change =
            relisted ? compareListings(m_listed->listing.entries(), listing.entries())
                     : ListingChange{};
        std::shared_ptr<Listed> listed = shown(std::move(listing), m_only ? &*m_only : nullptr);
        // A list to be shown is sorted here, on the thread that lists it, so that whoever shows
        // a copy only reads it; listed again, it keeps the order of the names it had.
        if (m_order == Order::Sorted) {
            const bool merged =
                relisted && m_listed->sorted && sortLike(*m_listed, *listed, change.matches);
            if (!merged) {
                listed->sorted = listed->unordered;
                std::sort(listed->sorted->begin(), listed->sorted->end(), listedBefore);
            }
        }
        // The names that changed point into both listings until they are kept.
        const std::shared_ptr<const Listed> previous = std::exchange(m_listed, std::move(listed));
        const quint64 since = std::exchange(m_generation, m_generation + 1);
        m_listAfresh = false;
        m_comparison = nameComparisonOf(*m_folder, entries(), m_rules.comparison);
        m_changed.reset();
        if (relisted && m_comparison == comparisonBefore)
            noteChangedNames(since, change.names);
    } else if (otherFolder) {
        m_comparison = nameComparisonOf(*m_folder, entries(), m_rules.comparison);
        m_changed.reset();
    }
}

void FileList::noteChangedNames(quint64 since, const std::vector<QByteArrayView>& names) {
    // Beyond this many, whoever asks would rather look at the whole folder again.
    constexpr size_t MostNamesKept = 1024;
    if (names.size() > MostNamesKept)
        return;
    NamesChanged changed{since, {}};
    changed.names.reserve(names.size());
    for (const QByteArrayView name : names)
        changed.names.push_back(name.toByteArray());
    m_changed = std::move(changed);
}

const std::vector<QByteArray>* FileList::namesChangedSince(quint64 generation) const {
    static const std::vector<QByteArray> none;
    if (generation == m_generation && generation != 0)
        return &none;
    return m_changed && m_changed->since == generation ? &m_changed->names : nullptr;
}

void FileList::showOnly(std::vector<QByteArray> names) {
    std::sort(names.begin(), names.end());
    m_only = std::move(names);
    m_listAfresh = true;
}

std::shared_ptr<FileList::Listed> FileList::shown(DirectoryListing listing,
                                                  const std::vector<QByteArray>* only) {
    auto listed = std::make_shared<Listed>();
    listed->listing = std::move(listing);
    const auto isShown = [only](const DirectoryEntry& entry) {
        if (!only)
            return entry.shown;
        // A file the user named is shown, hidden or not; what is no file is not, named or not.
        return entry.file && std::binary_search(only->begin(), only->end(), entry.name);
    };
    const std::vector<DirectoryEntry>& entries = listed->listing.entries();
    size_t shown = 0;
    qsizetype bytes = 0;
    for (const DirectoryEntry& entry : entries) {
        if (isShown(entry)) {
            ++shown;
            bytes += entry.name.size();
        }
    }
    // UTF-8 never decodes to more code units than it has bytes, so the block is never
    // reallocated while the items are made and their views stay valid.
    listed->text = QString(bytes, Qt::Uninitialized);
    QChar* end = listed->text.data();
    std::vector<ListedName>& items = listed->unordered;
    items.reserve(shown);
    for (size_t at = 0; at < entries.size(); ++at) {
        const DirectoryEntry& entry = entries[at];
        if (!isShown(entry))
            continue;
        const QChar* start = end;
        bool exact = true;
        end = appendDecodedName(end, entry.name, &exact);
        items.push_back({QStringView(start, end), entry.name, entry.type, exact,
                         static_cast<quint32>(at), entry.inode});
    }
    return listed;
}

namespace {

// The first of the items at `order`'s indices from `from` on that comes after `item`, looked for
// in steps that double from `from`: few comparisons where it is near, as when many names are
// merged in, and where it is far, as when a few are.
std::vector<quint32>::const_iterator firstAfter(std::vector<quint32>::const_iterator from,
                                                std::vector<quint32>::const_iterator end,
                                                const ListedName& item,
                                                const std::vector<ListedName>& items) {
    const auto before = [&items](const ListedName& one, quint32 other) {
        return FileList::listedBefore(one, items[other]);
    };
    std::ptrdiff_t step = 1;
    auto below = from;
    while (end - below > step && !before(item, below[step])) {
        below += step;
        step *= 2;
    }
    const auto above = end - below > step ? below + step + 1 : end;
    return std::upper_bound(below, above, item, before);
}

} // namespace

// A folder that keeps changing, a download or a camera's tethering, is listed again and again
// with most of its names the same. Sorting every name by natural order again would cost most of
// each listing: the names kept stay in the order they had, and only the names new to the folder
// are sorted and merged in. Where most names are new, sorting them all afresh is as quick, and is
// left to the caller.
bool FileList::sortLike(const Listed& previous, Listed& listed,
                        const std::vector<qint32>& matches) {
    constexpr quint32 None = std::numeric_limits<quint32>::max();
    // Where each entry before stood in the order shown.
    const std::vector<ListedName>& previousSorted = *previous.sorted;
    std::vector<quint32> placeBefore(previous.listing.entries().size(), None);
    for (size_t place = 0; place < previousSorted.size(); ++place)
        placeBefore[previousSorted[place].entry] = static_cast<quint32>(place);
    // The items of this listing whose names stood there, at those places; the others are new.
    const std::vector<ListedName>& items = listed.unordered;
    std::vector<quint32> keptAt(previousSorted.size(), None);
    std::vector<ListedName> added;
    for (size_t i = 0; i < items.size(); ++i) {
        const qint32 before = matches[items[i].entry];
        const quint32 place = before < 0 ? None : placeBefore[static_cast<size_t>(before)];
        if (place == None)
            added.push_back(items[i]);
        else
            keptAt[place] = static_cast<quint32>(i);
    }
    if (added.size() > items.size() / 2)
        return false;
    keptAt.erase(std::remove(keptAt.begin(), keptAt.end(), None), keptAt.end());
    std::sort(added.begin(), added.end(), listedBefore);
    std::vector<ListedName> merged;
    merged.reserve(items.size());
    const auto takeKept = [&merged, &items](auto from, auto to) {
        for (; from != to; ++from)
            merged.push_back(items[*from]);
    };
    auto from = keptAt.cbegin();
    for (const ListedName& item : added) {
        const auto at = firstAfter(from, keptAt.cend(), item, items);
        takeKept(from, at);
        merged.push_back(item);
        from = at;
    }
    takeKept(from, keptAt.cend());
    listed.sorted = std::move(merged);
    return true;
}

bool FileList::listedBefore(const ListedName& a, const ListedName& b) {
    if (const int order = naturalCompare(a.name, b.name))
        return order < 0;
    return a.rawName().compare(b.rawName()) < 0;
}

const DirectoryNames& FileList::directoryNames() {
    if (m_namesGeneration != m_generation && m_folder) {
        // The names are looked up in the listing itself, which the table keeps.
        auto names = std::make_shared<DirectoryNames>(m_comparison, m_listed);
        names->reserve(static_cast<qsizetype>(entries().size()));
        for (const DirectoryEntry& entry : entries())
            names->insertKept(entry.name);
        m_names = std::move(names);
        m_namesGeneration = m_generation;
    }
    return *m_names;
}
