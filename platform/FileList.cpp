#include "platform/FileList.h"

#include "platform/FileNameEncoding.h"
#include "platform/NaturalOrder.h"

#include <algorithm>
#include <functional>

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
    Result<DirectoryHandle> opened = DirectoryHandle::open(path);
    if (!opened.ok())
        return opened.error();
    auto folder = std::make_shared<const DirectoryHandle>(std::move(opened).value());
    std::optional<FolderStamp> stamp = FolderStamp::of(folder->fd());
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
    m_stamp = stamp;
    const bool otherNames = m_generation == 0 || !listing.value().sameAs(m_listed->listing);
    if (otherNames) {
        std::shared_ptr<const Listed> listed =
            sorted(std::move(listing).value(), m_only ? &*m_only : nullptr);
        sortLike(*m_listed, *listed);
        m_listed = std::move(listed);
        ++m_generation;
    }
    if (otherFolder || otherNames)
        m_comparison = nameComparisonOf(*m_folder, entries(), m_rules.comparison);
    return {};
}

void FileList::showOnly(std::vector<QByteArray> names) {
    std::sort(names.begin(), names.end());
    m_only = std::move(names);
    m_generation = 0; // the next listing sorts afresh, even of the same names
}

std::shared_ptr<const FileList::Listed> FileList::sorted(DirectoryListing listing,
                                                         const std::vector<QByteArray>* only) {
    auto listed = std::make_shared<Listed>();
    listed->listing = std::move(listing);
    const auto isShown = [only](const DirectoryEntry& entry) {
        if (!only)
            return entry.shown;
        // A hidden name the user named is shown unless the listing tells it is no file (its
        // user has looked at what the name is).
        const bool file = entry.shown || entry.type == EntryType::File ||
                          entry.type == EntryType::Link || entry.type == EntryType::Unknown;
        return file && std::binary_search(only->begin(), only->end(), entry.name);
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
    for (const DirectoryEntry& entry : entries) {
        if (!isShown(entry))
            continue;
        const QChar* start = end;
        bool exact = true;
        end = appendDecodedName(end, entry.name, &exact);
        items.push_back({QStringView(start, end), exact ? QByteArrayView() : entry.name, entry.type,
                         entry.inode});
    }
    return listed;
}

const std::vector<ListedName>& FileList::items() const {
    const Listed& listed = *m_listed;
    std::call_once(listed.sortedOnce, [&listed] {
        listed.sorted = listed.unordered;
        std::sort(listed.sorted.begin(), listed.sorted.end(), listedBefore);
        listed.sortedMade.store(true, std::memory_order_release);
    });
    return listed.sorted;
}

const std::vector<ListedName>* FileList::itemsIfSorted() const {
    const Listed& listed = *m_listed;
    return listed.sortedMade.load(std::memory_order_acquire) ? &listed.sorted : nullptr;
}

namespace {

bool sameName(const ListedName& a, const ListedName& b) {
    return a.name == b.name && a.rawName == b.rawName;
}

// How far ahead the walk below looks for a name that the other listing lacks.
constexpr size_t LookAhead = 16;

// For each item of `before`, the index of the same name in `after`, or -1: both in the order the
// folder gave them, in which the names a folder keeps stay as they were, the names added or
// removed coming in between. A name not matched where it is (the folder gave them in another
// order) only counts as new, which costs its sorting, never a wrong order.
std::vector<std::ptrdiff_t> matchInDirectoryOrder(const std::vector<ListedName>& before,
                                                  const std::vector<ListedName>& after) {
    std::vector<std::ptrdiff_t> matches(before.size(), -1);
    size_t i = 0;
    size_t j = 0;
    const auto find = [](const std::vector<ListedName>& in, size_t from, const ListedName& name) {
        const size_t end = std::min(in.size(), from + LookAhead);
        for (size_t k = from; k < end; ++k) {
            if (sameName(in[k], name))
                return k;
        }
        return in.size();
    };
    while (i < before.size() && j < after.size()) {
        if (sameName(before[i], after[j])) {
            matches[i++] = static_cast<std::ptrdiff_t>(j++);
        } else if (const size_t added = find(after, j + 1, before[i]); added < after.size()) {
            j = added; // the names up to there are new
        } else if (const size_t removed = find(before, i + 1, after[j]); removed < before.size()) {
            i = removed; // the names up to there are gone
        } else {
            ++i;
            ++j;
        }
    }
    return matches;
}

} // namespace

// A folder that keeps changing, a download or a camera's tethering, is listed again and again
// with most of its names the same. Sorting every name by natural order again would cost most of
// each listing: the names kept stay in the order they had, and only the names new to the folder
// are sorted and merged in. The listing before was shown, so this one will be too.
void FileList::sortLike(const Listed& previous, const Listed& listed) {
    if (!previous.sortedMade.load(std::memory_order_acquire) || previous.sorted.empty())
        return;
    const std::vector<ListedName>& items = listed.unordered;
    const std::vector<ListedName>& before = previous.unordered;
    const std::vector<std::ptrdiff_t> matches = matchInDirectoryOrder(before, items);
    // The items of a listing are laid out in its text in the folder's order: where a sorted item's
    // name lies tells which it is.
    const auto indexBefore = [&before](const ListedName& item) {
        return static_cast<size_t>(std::upper_bound(before.begin(), before.end(), item.name.data(),
                                                    [](const QChar* at, const ListedName& other) {
                                                        return std::less<>()(at, other.name.data());
                                                    }) -
                                   before.begin() - 1);
    };
    std::vector<bool> kept(items.size());
    std::vector<ListedName> order;
    order.reserve(items.size());
    for (const ListedName& item : previous.sorted) {
        const std::ptrdiff_t match = matches[indexBefore(item)];
        if (match < 0)
            continue;
        order.push_back(items[static_cast<size_t>(match)]);
        kept[static_cast<size_t>(match)] = true;
    }
    // Where most names are new, sorting them all at once is as quick.
    if (order.size() < items.size() / 2)
        return;
    const auto keptCount = static_cast<std::ptrdiff_t>(order.size());
    for (size_t i = 0; i < items.size(); ++i) {
        if (!kept[i])
            order.push_back(items[i]);
    }
    std::sort(order.begin() + keptCount, order.end(), listedBefore);
    std::inplace_merge(order.begin(), order.begin() + keptCount, order.end(), listedBefore);
    std::call_once(listed.sortedOnce, [&listed, &order] {
        listed.sorted = std::move(order);
        listed.sortedMade.store(true, std::memory_order_release);
    });
}

bool FileList::listedBefore(const ListedName& a, const ListedName& b) {
    if (const int order = naturalCompare(a.name, b.name))
        return order < 0;
    return a.rawName.compare(b.rawName) < 0;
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
