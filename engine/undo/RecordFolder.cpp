#include "engine/undo/RecordFolder.h"

#include "platform/DirectoryEntries.h"
#include "platform/ReadToEnd.h"
#include "platform/SystemCalls.h"

#include <QRandomGenerator>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A record is written under such a name first, then renamed into place whole.
const QByteArray StagedFilePrefix = QByteArrayLiteral(".tmp-");
// A temporary this old is no longer being written, whatever its lock says.
constexpr time_t AbandonedAfterSeconds = 60;

// Flushes the folder at `path`, so that an entry just made in it lasts through a power cut.
Status flushFolder(const QByteArray& path) {
    const UniqueFd fd(
        ::open(path.isEmpty() ? "/" : path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid())
        return failureFromErrno(errno);
    if (systemCalls().fsync(fd.get()) != 0)
        return failureFromErrno(errno);
    return {};
}

// Creates every missing folder of the path, each for the user alone, and flushes the folder that
// holds each one made: a new folder whose entry a power cut loses takes its files with it.
Status createFolders(const QByteArray& path) {
    for (qsizetype end = path.indexOf('/', 1);; end = path.indexOf('/', end + 1)) {
        const QByteArray prefix = end < 0 ? path : path.left(end);
        if (!prefix.isEmpty()) {
            if (systemCalls().mkdirat(AT_FDCWD, prefix.constData(), 0700) == 0) {
                if (Status flushed = flushFolder(prefix.left(prefix.lastIndexOf('/')));
                    !flushed.ok())
                    return flushed;
            } else if (errno != EEXIST) {
                return failureFromErrno(errno);
            }
        }
        if (end < 0)
            return {};
    }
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

const Failure NotRegularFile{FailureKind::JournalNotRegularFile, 0, {}};

// A file of the folder, opened only where it is a regular file of the user's: a link is not
// followed, and a FIFO neither blocks the open nor is read.
Result<UniqueFd> openRegularFile(int folder, const QByteArray& name) {
    UniqueFd fd(systemCalls().openat(folder, name.constData(),
                                     O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0));
    if (!fd.valid())
        return errno == ELOOP ? NotRegularFile : failureFromErrno(errno);
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0)
        return failureFromErrno(errno);
    if (!S_ISREG(status.st_mode) || status.st_uid != ::geteuid())
        return NotRegularFile;
    return fd;
}

} // namespace

StagedFile::StagedFile(std::shared_ptr<const DirectoryHandle> folder, QByteArray temporaryName,
                       UniqueFd fd)
    : m_folder(std::move(folder))
    , m_temporaryName(std::move(temporaryName))
    , m_fd(std::move(fd)) {}

StagedFile::~StagedFile() {
    // A temporary that cannot be removed now is removed as abandoned after the next batch.
    if (m_folder && !m_published)
        static_cast<void>(systemCalls().unlinkat(m_folder->fd(), m_temporaryName.constData(), 0));
}

Status StagedFile::publish(const QByteArray& name, Taken taken) {
    const int dir = m_folder->fd();
    if (taken == Taken::Replaced) {
        if (systemCalls().renameat2(dir, m_temporaryName.constData(), dir, name.constData(), 0) !=
            0)
            return failureFromErrno(errno);
    } else if (Status moved = m_folder->renameNoReplace(m_temporaryName, name); !moved.ok()) {
        return moved;
    }
    m_published = true;
    return m_folder->flushToDisk();
}

FileLock StagedFile::keepLock() && {
    return FileLock(std::move(m_fd));
}

Result<RecordFolder> RecordFolder::openOrCreate(const QByteArray& path) {
    Result<RecordFolder> opened = open(path);
    if (opened.ok() || opened.error().code != ENOENT)
        return opened;
    TRY_STATUS(createFolders(path));
    return open(path);
}

Result<RecordFolder> RecordFolder::open(const QByteArray& path) {
    const Failure notPrivate{FailureKind::JournalFolderNotPrivate, 0, {}};
    Result<DirectoryHandle> opened = DirectoryHandle::openNative(path, LastLink::Refuse);
    if (!opened.ok()) {
        // A link is refused as ELOOP or, where it must be a folder, as ENOTDIR.
        struct stat link {};
        const bool isLink = ::lstat(path.constData(), &link) == 0 && S_ISLNK(link.st_mode);
        return isLink ? notPrivate : opened.error();
    }
    struct stat status {};
    if (::fstat(opened.value().fd(), &status) != 0)
        return failureFromErrno(errno);
    if (status.st_uid != ::geteuid() || (status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return notPrivate;
    return RecordFolder(std::make_shared<const DirectoryHandle>(std::move(opened).value()), path);
}

Result<std::vector<QByteArray>> RecordFolder::fileNames() const {
    TRY(listing, readDirectory(*m_folder, EntryKind::File));
    std::vector<QByteArray> names;
    for (const DirectoryEntry& entry : listing.value().entries()) {
        if (!entry.name.startsWith(StagedFilePrefix))
            names.push_back(entry.name.toByteArray());
    }
    return names;
}

Result<QByteArray> RecordFolder::read(const QByteArray& name, qsizetype maxSize) const {
    TRY(fd, openRegularFile(m_folder->fd(), name));
    return readToEnd(fd.value().get(), maxSize);
}

Result<StagedFile> RecordFolder::stage(const QByteArray& content) const {
    SystemCalls& calls = systemCalls();
    const int dir = m_folder->fd();
    QByteArray name;
    UniqueFd fd;
    for (int attempt = 0; attempt < 16 && !fd.valid(); ++attempt) {
        name = StagedFilePrefix + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
        fd.reset(calls.openat(dir, name.constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd.valid() && errno != EEXIST)
            return failureFromErrno(errno);
    }
    if (!fd.valid())
        return failureFromErrno(EEXIST);
    const auto abandon = [&](Failure why) {
        // Where this fails too, the temporary is removed as abandoned after a later batch; the
        // failure that led here is the one to report.
        static_cast<void>(calls.unlinkat(dir, name.constData(), 0));
        return why;
    };
    if (lockWithoutWaiting(fd.get()) != 0)
        return abandon(failureFromErrno(errno));
    if (const Status written = writeAll(fd.get(), content); !written.ok())
        return abandon(written.error());
    if (calls.fsync(fd.get()) != 0)
        return abandon(failureFromErrno(errno));
    return StagedFile(m_folder, std::move(name), std::move(fd));
}

Status RecordFolder::remove(const QByteArray& name) const {
    if (systemCalls().unlinkat(m_folder->fd(), name.constData(), 0) != 0)
        return failureFromErrno(errno);
    return {};
}

Result<FileLock> RecordFolder::tryLock(const QByteArray& name) const {
    TRY(fd, openRegularFile(m_folder->fd(), name));
    if (lockWithoutWaiting(fd.value().get()) != 0)
        return failureFromErrno(errno);
    return FileLock(std::move(fd).value());
}

void RecordFolder::removeAbandonedTemporaries() const {
    const Result<DirectoryListing> listing = readDirectory(*m_folder, EntryKind::File);
    if (!listing.ok())
        return;
    const time_t now = ::time(nullptr);
    for (const DirectoryEntry& entry : listing.value().entries()) {
        if (!entry.name.startsWith(StagedFilePrefix))
            continue;
        const QByteArray name = entry.name.toByteArray();
        struct stat status {};
        if (systemCalls().fstatat(m_folder->fd(), name.constData(), &status, AT_SYMLINK_NOFOLLOW) !=
                0 ||
            now - status.st_mtime < AbandonedAfterSeconds)
            continue;
        // One that cannot be removed now is tried again after the next batch.
        if (tryLock(name).ok())
            static_cast<void>(remove(name));
    }
}
