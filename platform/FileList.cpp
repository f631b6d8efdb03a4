#include "platform/FileList.h"

#include "platform/FileNameEncoding.h"
#include "platform/NaturalOrder.h"

#include <algorithm>
#include <span>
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

// An item and eight bytes of its key from where the sort has come to, first byte highest.
struct Keyed {
    quint64 word = 0;
    quint32 item = 0;
};

// The keys of the items, one after the other in one block.
struct NaturalKeys {
    QByteArray bytes;
    std::vector<qsizetype> start; // of each item's key, and one more for the end; by item

    QByteArrayView of(quint32 item) const {
        return QByteArrayView(bytes).sliced(start[item], start[item + 1] - start[item]);
    }
};

quint64 wordAt(QByteArrayView key, qsizetype from) {
    quint64 word = 0;
    for (qsizetype i = from; i < from + 8; ++i)
        word = (word << 8) | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0U);
    return word;
}

// Sorts by the keys eight bytes at a time: the items are sorted by their first eight bytes, then
// each run alike so far by the next eight, and so on. Two names never have the same key, and the
// bytes past a key's end read as 0, which no key holds but where its name begins (after a 0).
void sortByWords(std::span<Keyed> range, const NaturalKeys& keys, qsizetype from) {
    bool alike = true;
    for (Keyed& keyed : range) {
        keyed.word = wordAt(keys.of(keyed.item), from);
        alike = alike && keyed.word == range.front().word;
    }
    if (!alike) {
        std::sort(range.begin(), range.end(),
                  [](const Keyed& a, const Keyed& b) { return a.word < b.word; });
    }
    for (auto run = range.begin(); run != range.end();) {
        const auto end = std::find_if(
            run, range.end(), [run](const Keyed& keyed) { return keyed.word != run->word; });
        if (end - run > 1)
            sortByWords(std::span(run, end), keys, from + 8);
        run = end;
    }
}

// The places of `items` in the file view's order. The names that are ASCII, most of them, are
// sorted by keys of their bytes (see appendNaturalKey); the others by their text, then merged in.
std::vector<quint32> naturalOrderOf(const std::vector<ListedName>& items) {
    NaturalKeys keys;
    keys.start.reserve(items.size() + 1);
    // A key is its name twice and a few bytes for each number: room for most at once.
    qsizetype bytes = 0;
    for (const ListedName& item : items)
        bytes += 2 * item.bytes.size() + 8;
    keys.bytes.reserve(bytes);
    std::vector<Keyed> keyed;
    keyed.reserve(items.size());
    std::vector<quint32> others;
    for (quint32 at = 0; at < items.size(); ++at) {
        keys.start.push_back(keys.bytes.size());
        const ListedName& item = items[at];
        if (!item.bytes.isNull() && appendNaturalKey(keys.bytes, item.bytes))
            keyed.push_back({0, at});
        else
            others.push_back(at);
    }
    keys.start.push_back(keys.bytes.size());
    sortByWords(keyed, keys, 0);
    const auto before = [&items](quint32 a, quint32 b) {
        return FileList::listedBefore(items[a], items[b]);
    };
    std::sort(others.begin(), others.end(), before);
    std::vector<quint32> order;
    order.reserve(items.size());
    auto other = others.cbegin();
    for (const Keyed& next : keyed) {
        for (; other != others.cend() && before(*other, next.item); ++other)
            order.push_back(*other);
        order.push_back(next.item);
    }
    order.insert(order.end(), other, others.cend());
    return order;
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
        std::shared_ptr<Listed> listed = shown(std::move(listing), m_only ? &*m_only : nullptr);
        // A list to be shown is sorted here, on the thread that lists it, so that whoever shows
        // a copy only reads it.
        if (m_order == Order::Sorted) {
            listed->sorted = naturalOrderOf(listed->unordered);
        }
        m_listed = std::move(listed);
        ++m_generation;
        m_listAfresh = false;
    }
    if (otherNames || otherFolder)
        m_comparison = nameComparisonOf(*m_folder, entries(), m_rules.comparison);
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

bool FileList::listedBefore(const ListedName& a, const ListedName& b) {
    // Most names are told apart by their bytes, without a look at their text.
    if (!a.bytes.isNull() && !b.bytes.isNull()) {
        if (const std::optional<int> order = naturalCompareBytes(a.bytes, b.bytes))
            return *order < 0;
    }
    if (const int order = naturalCompare(a.name, b.name))
        return order < 0;
    return a.rawName().compare(b.rawName()) < 0;
}

const DirectoryNames& FileList::directoryNames() {
    if (m_namesGeneration != m_generation && m_folder) {
        // The names are looked up in the listing itself, which the table keeps.
        auto names = std::make_shared<DirectoryNames>(m_comparison, m_listed, entries());
        m_names = std::move(names);
        m_namesGeneration = m_generation;
    }
    return *m_names;
}
