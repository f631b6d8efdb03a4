/*
 * Builds name tables that tell whether a folder already holds a name, compared the way its file
 * system compares names, and finds that comparison by looking. For exact comparison, a table built
 * from a listing keeps only slot numbers into the listing, found by each name's hash, and names
 * inserted later go into a set beside it. Otherwise every name goes into the set as its
 * case-folded key. nameComparisonOf tries a listed name's other case before it turns to the
 * folder's case-folding flag or the caller's guess.
 */
#include "platform/DirectoryNames.h"

#include "platform/DirectoryEntries.h"
#include "platform/DirectoryHandle.h"
#include "platform/FileNameEncoding.h"
#include "platform/SystemCalls.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An ext4 or f2fs directory that ignores case carries this flag.
constexpr int CasefoldFlag = 0x40000000;

// The name with the case of its ASCII letters turned, or nothing where it holds no such letter.
std::optional<QByteArray> otherCase(QByteArrayView name) {
    // Only ASCII letters are turned, so "aB1" becomes "Ab1" and "123" gives nothing; bytes above
    // 127 of a UTF-8 name stay as they are.
    QByteArray turned = name.toByteArray();
    bool changed = false;
    for (char& c : turned) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
            changed = true;
        } else if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
            changed = true;
        }
    }
    return changed ? std::optional(turned) : std::nullopt;
}

} // namespace

DirectoryNames::DirectoryNames(NameComparison comparison, std::shared_ptr<const void> keeper,
                               const std::vector<DirectoryEntry>& entries)
    : m_comparison(comparison)
    , m_keeper(std::move(keeper)) {
    // Where case is ignored, each name goes into the set under its case-folded key, and m_entries
    // stays null, so contains() never probes slots.
    if (m_comparison != NameComparison::Exact) {
        m_keys.reserve(static_cast<qsizetype>(entries.size()));
        for (const DirectoryEntry& entry : entries)
            insert(entry.name);
        return;
    }
    // Open addressing, at most half full, so that a name not there is told after a probe or two.
    m_entries = &entries;
    // The smallest power of two from 16 up that holds twice the entries: 20 entries give 16, 32,
    // then 64 slots, and the mask 63 wraps a probe back to slot 0.
    size_t size = 16;
    while (size < 2 * entries.size())
        size *= 2;
    m_slots.assign(size, 0);
    const size_t mask = size - 1;
    for (quint32 at = 0; at < entries.size(); ++at) {
        size_t slot = qHash(entries[at].name) & mask;
        while (m_slots[slot] != 0)
            slot = (slot + 1) & mask;
        // A slot keeps the entry's place plus one, so entry 0 is stored as 1 and 0 marks an empty
        // slot; names with the same hash take the next free slots in turn.
        m_slots[slot] = at + 1;
    }
}

bool DirectoryNames::keeps(QByteArrayView native) const {
    // Called only where m_entries is set, so there are at least 16 slots, a power of two, and the
    // mask is valid; the probe stops at the first empty slot, which a table at most half full
    // reaches soon.
    const size_t mask = m_slots.size() - 1;
    for (size_t slot = qHash(native) & mask; m_slots[slot] != 0; slot = (slot + 1) & mask) {
        if ((*m_entries)[m_slots[slot] - 1].name == native)
            return true;
    }
    return false;
}

bool DirectoryNames::contains(QByteArrayView native) const {
    if (m_entries && keeps(native))
        return true;
    // Names inserted after construction sit in m_keys byte for byte; fromRawData wraps the bytes
    // for the lookup without copying them.
    if (m_comparison == NameComparison::Exact)
        return m_keys.contains(QByteArray::fromRawData(native.data(), native.size()));
    return m_keys.contains(key(native));
}

QByteArray DirectoryNames::key(QByteArrayView native) const {
    if (m_comparison == NameComparison::Exact)
        return native.toByteArray();
    // Decoded, then case-folded, so two spellings that differ only in case share one key.
    return decodeFileName(native).toCaseFolded().toUtf8();
}

NameComparison nameComparisonOf(const DirectoryHandle& folder,
                                const std::vector<DirectoryEntry>& entries,
                                std::optional<NameComparison> byKind) {
    // The first entry with an ASCII letter whose other spelling can be looked up decides; a lookup
    // that fails with anything but ENOENT passes on to the next entry.
    for (const DirectoryEntry& entry : entries) {
        const std::optional<QByteArray> turned = otherCase(entry.name);
        if (!turned)
            continue;
        struct stat status {};
        if (systemCalls().fstatat(folder.fd(), turned->constData(), &status, AT_SYMLINK_NOFOLLOW) !=
            0) {
            if (errno == ENOENT)
                return NameComparison::Exact;
            continue;
        }
        // Found: either the same entry under another spelling, or another entry of that name.
        const bool listed =
            std::any_of(entries.cbegin(), entries.cend(),
                        [&turned](const DirectoryEntry& other) { return other.name == *turned; });
        // Both spellings listed means two distinct entries, which only an exact file system keeps;
        // found but unlisted means the lookup reached the same entry under another case.
        return listed ? NameComparison::Exact : NameComparison::IgnoresCase;
    }
    // No entry decided, as in an empty folder or one whose names hold no ASCII letter, so the
    // folder's case-folding flag is asked, where the ioctl works, then byKind, then Exact.
    int flags = 0;
    if (::ioctl(folder.fd(), FS_IOC_GETFLAGS, &flags) == 0 && (flags & CasefoldFlag) != 0)
        return NameComparison::IgnoresCase;
    return byKind.value_or(NameComparison::Exact);
}
