#include "engine/undo/RecordFolder.h"

#include "platform/DirectoryEntries.h"

#include <QRandomGenerator>
#include <array>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace {

const QByteArray TemporaryPrefix = QByteArrayLiteral(".tmp-");
// A temporary this old is no longer being written, whatever its lock says.
constexpr time_t AbandonedAfterSeconds = 60;

// Creates every missing folder of the path, each for the user alone.
Status createFolders(const QByteArray& path) {
    for (qsizetype end = path.indexOf('/', 1);; end = path.indexOf('/', end + 1)) {
        const QByteArray prefix = end < 0 ? path : path.left(end);
        if (!prefix.isEmpty() && ::mkdir(prefix.constData(), 0700) != 0 && errno != EEXIST)
            return failureFromErrno(errno);
        if (end < 0)
            return {};
    }
}

bool flagUnsupported(int error) {
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

int lockWithoutWaiting(int fd) {
    int result = 0;
    do
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    return result;
}

Status writeAll(int fd, const QByteArray& content) {
    const char* data = content.constData();
    auto left = static_cast<size_t>(content.size());
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return failureFromErrno(errno);
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
    return {};
}

} // namespace

StagedFile::StagedFile(std::shared_ptr<const DirectoryHandle> folder, QByteArray temporaryName,
                       UniqueFd fd)
    : m_folder(std::move(folder))
    , m_temporaryName(std::move(temporaryName))
    , m_fd(std::move(fd)) {}

StagedFile::~StagedFile() {
    if (m_folder && !m_published)
        ::unlinkat(m_folder->fd(), m_temporaryName.constData(), 0);
}

Status StagedFile::publish(const QByteArray& name, bool replace) {
    const int dir = m_folder->fd();
    const char* from = m_temporaryName.constData();
    if (replace) {
        if (::renameat(dir, from, dir, name.constData()) != 0)
            return failureFromErrno(errno);
    } else if (::renameat2(dir, from, dir, name.constData(), RENAME_NOREPLACE) != 0) {
        if (!flagUnsupported(errno))
            return failureFromErrno(errno);
        // A new link fails where the name is taken, as the flag would.
        if (::linkat(dir, from, dir, name.constData(), 0) != 0)
            return failureFromErrno(errno);
        ::unlinkat(dir, from, 0);
    }
    m_published = true;
    if (::fsync(dir) != 0)
        return failureFromErrno(errno);
    return {};
}

FileLock StagedFile::keepLock() && {
    return FileLock(std::move(m_fd));
}

Result<RecordFolder> RecordFolder::openOrCreate(const QByteArray& path) {
    Result<RecordFolder> opened = open(path);
    if (opened.ok() || opened.error().code != ENOENT)
        return opened;
    if (const Status created = createFolders(path); !created.ok())
        return created.error();
    return open(path);
}

Result<RecordFolder> RecordFolder::open(const QByteArray& path) {
    Result<DirectoryHandle> opened = DirectoryHandle::openNative(path);
    if (!opened.ok())
        return opened.error();
    return RecordFolder(std::make_shared<const DirectoryHandle>(std::move(opened).value()), path);
}

Result<std::vector<QByteArray>> RecordFolder::fileNames() const {
    const Result<DirectoryListing> listing = readDirectory(*m_folder, EntryKind::File);
    if (!listing.ok())
        return listing.error();
    std::vector<QByteArray> names;
    for (const DirectoryEntry& entry : listing.value().entries()) {
        if (!entry.name.startsWith(TemporaryPrefix))
            names.push_back(entry.name.toByteArray());
    }
    return names;
}

Result<QByteArray> RecordFolder::read(const QByteArray& name, qsizetype maxSize) const {
    const UniqueFd fd(::openat(m_folder->fd(), name.constData(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid())
        return failureFromErrno(errno);
    QByteArray content;
    std::array<char, 65536> buffer{};
    while (content.size() <= maxSize) {
        const ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return failureFromErrno(errno);
        }
        if (got == 0)
            break;
        content.append(buffer.data(), got);
    }
    content.truncate(maxSize + 1);
    return content;
}

Result<StagedFile> RecordFolder::stage(const QByteArray& content) const {
    const int dir = m_folder->fd();
    QByteArray name;
    UniqueFd fd;
    for (int attempt = 0; attempt < 16 && !fd.valid(); ++attempt) {
        name = TemporaryPrefix + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
        fd.reset(::openat(dir, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (!fd.valid() && errno != EEXIST)
            return failureFromErrno(errno);
    }
    if (!fd.valid())
        return failureFromErrno(EEXIST);
    const auto abandon = [&](Failure why) {
        ::unlinkat(dir, name.constData(), 0);
        return why;
    };
    if (lockWithoutWaiting(fd.get()) != 0)
        return abandon(failureFromErrno(errno));
    if (const Status written = writeAll(fd.get(), content); !written.ok())
        return abandon(written.error());
    if (::fsync(fd.get()) != 0)
        return abandon(failureFromErrno(errno));
    return StagedFile(m_folder, std::move(name), std::move(fd));
}

Status RecordFolder::remove(const QByteArray& name) const {
    if (::unlinkat(m_folder->fd(), name.constData(), 0) != 0)
        return failureFromErrno(errno);
    return {};
}

Result<FileLock> RecordFolder::tryLock(const QByteArray& name) const {
    UniqueFd fd(::openat(m_folder->fd(), name.constData(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid())
        return failureFromErrno(errno);
    if (lockWithoutWaiting(fd.get()) != 0)
        return failureFromErrno(errno);
    return FileLock(std::move(fd));
}

void RecordFolder::removeAbandonedTemporaries() const {
    const Result<DirectoryListing> listing = readDirectory(*m_folder, EntryKind::File);
    if (!listing.ok())
        return;
    const time_t now = ::time(nullptr);
    for (const DirectoryEntry& entry : listing.value().entries()) {
        if (!entry.name.startsWith(TemporaryPrefix))
            continue;
        const QByteArray name = entry.name.toByteArray();
        struct stat status {};
        if (::fstatat(m_folder->fd(), name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
            now - status.st_mtime < AbandonedAfterSeconds)
            continue;
        if (tryLock(name).ok())
            static_cast<void>(remove(name));
    }
}
