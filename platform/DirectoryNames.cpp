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

void DirectoryNames::insertKept(QByteArrayView native) {
    Q_ASSERT(m_keeper);
    if (m_comparison == NameComparison::Exact)
        m_keys.insert(QByteArray::fromRawData(native.data(), native.size()));
    else
        insert(native);
}

bool DirectoryNames::contains(QByteArrayView native) const {
    if (m_comparison == NameComparison::Exact)
        return m_keys.contains(QByteArray::fromRawData(native.data(), native.size()));
    return m_keys.contains(key(native));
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
