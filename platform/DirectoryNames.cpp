#include "DirectoryNames.h"

#include "DirectoryHandle.h"
#include "FileNameEncoding.h"

#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace {

// File systems that ignore case in every directory.
constexpr long MsdosMagic = 0x4d44;
constexpr long ExfatMagic = 0x2011BAB0;
constexpr long NtfsMagic = 0x5346544e;
constexpr long Ntfs3Magic = 0x7366746e;
// An ext4 or f2fs directory that ignores case carries this flag.
constexpr int CasefoldFlag = 0x40000000;

} // namespace

QByteArray DirectoryNames::key(QByteArrayView native) const {
    if (m_comparison == NameComparison::Exact)
        return native.toByteArray();
    return decodeFileName(native).toCaseFolded().toUtf8();
}

NameComparison nameComparisonOf(const DirectoryHandle& folder) {
    struct statfs volume {};
    if (::fstatfs(folder.fd(), &volume) == 0) {
        const auto type = static_cast<long>(volume.f_type);
        if (type == MsdosMagic || type == ExfatMagic || type == NtfsMagic || type == Ntfs3Magic)
            return NameComparison::IgnoresCase;
    }
    int flags = 0;
    const bool folds =
        ::ioctl(folder.fd(), FS_IOC_GETFLAGS, &flags) == 0 && (flags & CasefoldFlag) != 0;
    return folds ? NameComparison::IgnoresCase : NameComparison::Exact;
}

qsizetype nameMaxOf(const DirectoryHandle& folder) {
    const long nameMax = ::fpathconf(folder.fd(), _PC_NAME_MAX);
    return nameMax > 0 ? nameMax : 255;
}
