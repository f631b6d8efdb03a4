#include "FileList.h"

#include "FileNameEncoding.h"
#include "NaturalOrder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirStream = std::unique_ptr<DIR, DirCloser>;

bool isShownFile(int dirFd, const dirent& entry) {
    if (entry.d_name[0] == '.')
        return false;
    switch (entry.d_type) {
    case DT_REG:
        return true;
    case DT_LNK:
    case DT_UNKNOWN: {
        struct stat status {};
        return ::fstatat(dirFd, entry.d_name, &status, 0) == 0 && S_ISREG(status.st_mode);
    }
    default:
        return false;
    }
}

} // namespace

Result<QByteArray> readFileNames(const QString& path) {
    const std::optional<QByteArray> nativePath = encodeFileName(path);
    if (!nativePath)
        return SystemError{0, QStringLiteral("the folder path cannot be written as a file name")};
    const int fd = ::open(nativePath->constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errorFromErrno(errno);
    DirStream dir(::fdopendir(fd));
    if (!dir) {
        const int error = errno;
        ::close(fd);
        return errorFromErrno(error);
    }
    QByteArray names;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (!entry)
            break;
        if (isShownFile(fd, *entry))
            names.append(entry->d_name, static_cast<qsizetype>(std::strlen(entry->d_name)) + 1);
    }
    if (errno != 0)
        return errorFromErrno(errno);
    return names;
}

Status FileList::setPath(const QString& path) {
    Result<QByteArray> names = readFileNames(path);
    if (!names.ok())
        return names.error();
    m_path = path;
    if (names.value() != m_rawListing || m_rawListing.isNull())
        takeNames(names.value());
    return {};
}

void FileList::takeNames(const QByteArray& rawListing) {
    m_rawListing = rawListing;
    m_items.clear();
    const char* cursor = rawListing.constData();
    const char* const end = cursor + rawListing.size();
    while (cursor < end) {
        const auto length = static_cast<qsizetype>(std::strlen(cursor));
        const QByteArrayView native(cursor, length);
        bool exact = true;
        ListedName item{decodeFileName(native, &exact), {}};
        if (!exact)
            item.rawName = native.toByteArray();
        m_items.push_back(std::move(item));
        cursor += length + 1;
    }
    std::sort(m_items.begin(), m_items.end(), [](const ListedName& a, const ListedName& b) {
        if (a.name != b.name)
            return naturalLess(a.name, b.name);
        return a.rawName < b.rawName;
    });
}
