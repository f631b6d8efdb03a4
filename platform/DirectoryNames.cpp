#include "platform/DirectoryNames.h"

#include "platform/DirectoryEntries.h"
#include "platform/DirectoryHandle.h"
#include "platform/FileNameEncoding.h"
#include "platform/SystemCalls.h"

#include <QHashFunctions>
#include <algorithm>
#include <cerrno>
#include <cstring>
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

void DirectoryNames::reserve(qsizetype names, qsizetype bytes) {
    m_block.reserve(bytes + names * static_cast<qsizetype>(sizeof(quint32)));
    size_t slots = std::max<size_t>(m_slots.size(), 64);
    while (slots < static_cast<size_t>(names) * 2)
        slots *= 2;
    if (slots != m_slots.size())
        resizeTable(slots);
}

void DirectoryNames::insert(QByteArrayView native) {
    const QByteArray folded = m_comparison == NameComparison::Exact ? QByteArray() : key(native);
    const QByteArrayView wanted = m_comparison == NameComparison::Exact ? native : folded;
    // At most half the slots are taken, so that a search ends soon at an empty one.
    if (static_cast<size_t>(m_count + 1) * 2 > m_slots.size())
        resizeTable(std::max<size_t>(64, m_slots.size() * 2));
    const size_t slot = slotOf(wanted);
    if (m_slots[slot] != 0)
        return;
    const auto length = static_cast<quint32>(wanted.size());
    m_slots[slot] = m_block.size() + 1;
    m_block.append(reinterpret_cast<const char*>(&length), sizeof length);
    m_block.append(wanted);
    ++m_count;
}

bool DirectoryNames::contains(QByteArrayView native) const {
    if (m_count == 0)
        return false;
    if (m_comparison == NameComparison::Exact)
        return m_slots[slotOf(native)] != 0;
    return m_slots[slotOf(key(native))] != 0;
}

size_t DirectoryNames::slotOf(QByteArrayView key) const {
    const size_t mask = m_slots.size() - 1;
    for (size_t slot = qHash(key) & mask;; slot = (slot + 1) & mask) {
        if (m_slots[slot] == 0 || keyAt(m_slots[slot] - 1) == key)
            return slot;
    }
}

QByteArrayView DirectoryNames::keyAt(qsizetype place) const {
    quint32 length = 0;
    std::memcpy(&length, m_block.constData() + place, sizeof length);
    return {m_block.constData() + place + sizeof length, length};
}

void DirectoryNames::resizeTable(size_t slots) {
    std::vector<qsizetype> old = std::exchange(m_slots, std::vector<qsizetype>(slots));
    for (const qsizetype taken : old) {
        if (taken != 0)
            m_slots[slotOf(keyAt(taken - 1))] = taken;
    }
}

QByteArray DirectoryNames::key(QByteArrayView native) const {
    if (m_comparison == NameComparison::Exact)
        return native.toByteArray();
    return decodeFileName(native).toCaseFolded().toUtf8();
}

NameComparison nameComparisonOf(const DirectoryHandle& folder,
                                const std::vector<DirectoryEntry>& entries,
                                std::optional<NameComparison> byKind) {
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
        return listed ? NameComparison::Exact : NameComparison::IgnoresCase;
    }
    int flags = 0;
    if (::ioctl(folder.fd(), FS_IOC_GETFLAGS, &flags) == 0 && (flags & CasefoldFlag) != 0)
        return NameComparison::IgnoresCase;
    return byKind.value_or(NameComparison::Exact);
}
