#include "platform/FileList.h"

#include "platform/FileNameEncoding.h"
#include "platform/NaturalOrder.h"

#include <algorithm>

namespace {

// Writes the name as shown at `out` and returns the end of what it wrote; *ascii tells whether
// the name is ASCII. Most names are, and are widened a byte to a code unit, exactly, with no text
// of their own.
QChar* appendDecodedName(QChar* out, QByteArrayView native, bool* exact, bool* ascii) {
    unsigned char bitsSeen = 0;
    QChar* end = out;
    for (const char c : native) {
        const auto byte = static_cast<unsigned char>(c);
        bitsSeen |= byte;
        *end++ = QChar(static_cast<char16_t>(byte));
    }
    *exact = true;
    *ascii = bitsSeen < 0x80;
    if (*ascii)
        return end;
    const QString decoded = decodeFileName(native, exact);
    Q_ASSERT(decoded.size() <= native.size());
    return std::copy(decoded.cbegin(), decoded.cend(), out);
}

// A file's name as the file view orders it: its text, given as its bytes where it is ASCII, with
// the key of its natural order then, and its bytes where the text does not encode back to them.
struct OrderedName {
    QStringView text;
    QLatin1StringView ascii;
    bool isAscii = false;
    NaturalOrderKey key;
    QByteArrayView raw;
};

// The order of FileList::listedBefore, as a three-way comparison.
int compareListed(const OrderedName& a, const OrderedName& b) {
    if (const int byKey = compareKeys(a.key, b.key))
        return byKey;
    int natural = 0;
    if (a.isAscii)
        natural = b.isAscii ? naturalCompare(a.ascii, b.ascii) : naturalCompare(a.ascii, b.text);
    else
        natural = b.isAscii ? naturalCompare(a.text, b.ascii) : naturalCompare(a.text, b.text);
    return natural != 0 ? natural : a.raw.compare(b.raw);
}

// Keeps, of the files offered one at a time, the first `count` of the file view's order. Once it
// holds twice as many it keeps the first half, and from then on takes only a file that comes
// before the last of those: a file costs one comparison, and no more than twice `count` files
// are held. The names of ASCII files are read from the listing; only the others are copied.
class FirstInOrder {
public:
    explicit FirstInOrder(size_t count)
        : m_count(count) {
        m_held.reserve(2 * count);
    }

    void offer(const DirectoryEntry& entry, QStringView decoded, bool ascii, bool exact);
    // The files kept, in the file view's order.
    FirstFiles finish(qsizetype accepted);

private:
    // Small, since a few thousand are compared and moved about.
    struct Held {
        const DirectoryEntry* entry;
        NaturalOrderKey key; // of an ASCII name; none for the others
        quint32 textStart;   // where the decoded name lies in m_text, unless it is ASCII
        quint16 textSize;    // a name has at most NAME_MAX (255) bytes, and no more code units
        bool ascii;
        bool exact;
    };

    OrderedName nameOf(const Held& held) const {
        const QByteArrayView native = held.entry->name;
        const bool ascii = held.ascii;
        return {ascii ? QStringView() : QStringView(m_text).sliced(held.textStart, held.textSize),
                ascii ? QLatin1StringView(native) : QLatin1StringView(), ascii, held.key,
                held.exact ? QByteArrayView() : native};
    }

    auto before() const {
        return [this](const Held& a, const Held& b) {
            // Most names are told apart by their keys alone, without looking at the names.
            if (const int byKey = compareKeys(a.key, b.key))
                return byKey < 0;
            return compareListed(nameOf(a), nameOf(b)) < 0;
        };
    }

    // Keeps the first `count` files held, and the last of them as the bar for the next.
    void keepFirst() {
        const auto last = m_held.begin() + static_cast<std::ptrdiff_t>(m_count - 1);
        std::nth_element(m_held.begin(), last, m_held.end(), before());
        m_held.erase(last + 1, m_held.end());
        m_last = *last;
        m_full = true;
    }

    size_t m_count;
    std::vector<Held> m_held;
    QString m_text; // the names held that are not ASCII, decoded, one after the other
    Held m_last{};
    bool m_full = false;
};

void FirstInOrder::offer(const DirectoryEntry& entry, QStringView decoded, bool ascii, bool exact) {
    const QLatin1StringView bytes(entry.name);
    const OrderedName name{decoded, bytes, ascii,
                           ascii ? naturalOrderKey(bytes) : NaturalOrderKey(),
                           exact ? QByteArrayView() : entry.name};
    if (m_count == 0 || (m_full && compareListed(name, nameOf(m_last)) >= 0))
        return;
    Held held{&entry, name.key, 0, static_cast<quint16>(decoded.size()), ascii, exact};
    if (!ascii) {
        held.textStart = static_cast<quint32>(m_text.size());
        m_text.append(decoded);
    }
    m_held.push_back(held);
    if (m_held.size() == 2 * m_count)
        keepFirst();
}

FirstFiles FirstInOrder::finish(qsizetype accepted) {
    if (m_held.size() > m_count)
        keepFirst();
    std::sort(m_held.begin(), m_held.end(), before());
    FirstFiles first;
    first.accepted = accepted;
    qsizetype size = 0;
    for (const Held& held : m_held)
        size += held.textSize;
    // Made at its full size first, so that the views into it stay valid.
    first.text = QString(size, Qt::Uninitialized);
    QChar* end = first.text.data();
    first.files.reserve(m_held.size());
    for (const Held& held : m_held) {
        const QChar* start = end;
        const OrderedName name = nameOf(held);
        if (name.isAscii) {
            bool exact = true;
            bool ascii = true;
            end = appendDecodedName(end, held.entry->name, &exact, &ascii);
        } else {
            end = std::copy(name.text.cbegin(), name.text.cend(), end);
        }
        first.files.push_back(
            {QStringView(start, end), name.raw, held.entry->type, held.entry->inode});
    }
    return first;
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
    const bool otherNames = m_generation == 0 || !listing.value().sameAs(m_listed->listing);
    if (otherNames) {
        m_listed = sorted(std::move(listing).value(), m_order);
        ++m_generation;
    }
    if (otherFolder || otherNames)
        m_comparison = nameComparisonOf(*m_folder, entries(), m_rules.comparison);
    return {};
}

std::shared_ptr<const FileList::Listed> FileList::sorted(DirectoryListing listing,
                                                         ListOrder order) {
    auto listed = std::make_shared<Listed>();
    listed->listing = std::move(listing);
    if (order == ListOrder::AsRead)
        return listed;
    const std::vector<DirectoryEntry>& entries = listed->listing.entries();
    size_t shown = 0;
    qsizetype bytes = 0;
    for (const DirectoryEntry& entry : entries) {
        if (entry.shown) {
            ++shown;
            bytes += entry.name.size();
        }
    }
    // UTF-8 never decodes to more code units than it has bytes, so the block is never
    // reallocated while the items are made and their views stay valid.
    listed->text = QString(bytes, Qt::Uninitialized);
    QChar* end = listed->text.data();
    std::vector<ListedName>& items = listed->items;
    items.reserve(shown);
    for (const DirectoryEntry& entry : entries) {
        if (!entry.shown)
            continue;
        const QChar* start = end;
        bool exact = true;
        bool ascii = true;
        end = appendDecodedName(end, entry.name, &exact, &ascii);
        items.push_back({QStringView(start, end), exact ? QByteArrayView() : entry.name, entry.type,
                         entry.inode});
    }
    std::sort(items.begin(), items.end(), listedBefore);
    return listed;
}

FirstFiles FileList::firstFiles(qsizetype count,
                                const std::function<bool(QStringView)>& accepts) const {
    FirstInOrder first(static_cast<size_t>(std::max<qsizetype>(count, 0)));
    qsizetype accepted = 0;
    QString decoded;
    for (const DirectoryEntry& entry : entries()) {
        if (!entry.shown)
            continue;
        if (decoded.size() < entry.name.size())
            decoded = QString(std::max<qsizetype>(entry.name.size(), 256), Qt::Uninitialized);
        bool exact = true;
        bool ascii = true;
        QChar* start = decoded.data();
        const QChar* end = appendDecodedName(start, entry.name, &exact, &ascii);
        const QStringView name(start, end);
        if (!accepts(name))
            continue;
        ++accepted;
        first.offer(entry, name, ascii, exact);
    }
    return first.finish(accepted);
}

bool FileList::listedBefore(const ListedName& a, const ListedName& b) {
    if (const int order = naturalCompare(a.name, b.name))
        return order < 0;
    return a.rawName.compare(b.rawName) < 0;
}

const DirectoryNames& FileList::directoryNames() {
    if (m_namesGeneration != m_generation && m_folder) {
        auto names = std::make_shared<DirectoryNames>(m_comparison);
        qsizetype bytes = 0;
        for (const DirectoryEntry& entry : entries())
            bytes += entry.name.size();
        names->reserve(static_cast<qsizetype>(entries().size()), bytes);
        for (const DirectoryEntry& entry : entries())
            names->insert(entry.name);
        m_names = std::move(names);
        m_namesGeneration = m_generation;
    }
    return *m_names;
}

DirectoryNames FileList::directoryNamesAmong(const std::vector<QByteArray>& names) const {
    DirectoryNames wanted(m_comparison);
    qsizetype bytes = 0;
    for (const QByteArray& name : names)
        bytes += name.size();
    wanted.reserve(static_cast<qsizetype>(names.size()), bytes);
    // Where names compare byte for byte, only a name as long as one wanted can be one of them.
    std::vector<bool> wantedLength;
    for (const QByteArray& name : names) {
        wanted.insert(name);
        const auto length = static_cast<size_t>(name.size());
        wantedLength.resize(std::max(wantedLength.size(), length + 1));
        wantedLength[length] = true;
    }
    const bool byLength = m_comparison == NameComparison::Exact;
    DirectoryNames found(m_comparison);
    for (const DirectoryEntry& entry : entries()) {
        const auto length = static_cast<size_t>(entry.name.size());
        if (byLength && (length >= wantedLength.size() || !wantedLength[length]))
            continue;
        if (wanted.contains(entry.name))
            found.insert(entry.name);
    }
    return found;
}
