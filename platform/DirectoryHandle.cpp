#include "DirectoryHandle.h"

#include "FileNameEncoding.h"
#include "SystemCalls.h"

#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What a file system without the no-replace flag answers.
bool flagUnsupported(int error) {
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

// What a file system without hard links answers.
bool linksUnsupported(int error) {
    return error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EMLINK;
}

} // namespace

Result<DirectoryHandle> DirectoryHandle::open(const QString& path) {
    const std::optional<QByteArray> native = encodeFileName(path);
    if (!native)
        return Failure{FailureKind::PathNotEncodable, 0, {}};
    const int fd = ::open(native->constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return failureFromErrno(errno);
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        const int error = errno;
        ::close(fd);
        return failureFromErrno(error);
    }
    return DirectoryHandle(fd, path, status.st_dev, status.st_ino);
}

Result<DirectoryHandle> DirectoryHandle::openNative(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return failureFromErrno(errno);
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        const int error = errno;
        ::close(fd);
        return failureFromErrno(error);
    }
    return DirectoryHandle(fd, decodeFileName(path), status.st_dev, status.st_ino);
}

DirectoryHandle::DirectoryHandle(DirectoryHandle&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
    , m_path(std::move(other.m_path))
    , m_device(other.m_device)
    , m_inode(other.m_inode) {}

DirectoryHandle& DirectoryHandle::operator=(DirectoryHandle&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_path = std::move(other.m_path);
        m_device = other.m_device;
        m_inode = other.m_inode;
    }
    return *this;
}

DirectoryHandle::~DirectoryHandle() {
    if (m_fd >= 0)
        ::close(m_fd);
}

Status DirectoryHandle::checkStillAtPath() const {
    const std::optional<QByteArray> native = encodeFileName(m_path);
    if (!native)
        return Failure{FailureKind::PathNotEncodable, 0, {}};
    struct stat status {};
    if (::stat(native->constData(), &status) != 0)
        return failureFromErrno(errno);
    if (status.st_dev != m_device || status.st_ino != m_inode)
        return Failure{FailureKind::FolderReplaced, 0, {}};
    return {};
}

Status DirectoryHandle::renameNoReplace(QByteArrayView from, QByteArrayView to) const {
    if (auto why = whyNativeNameNotAllowed(to))
        return *std::move(why);
    if (whyNativeNameNotAllowed(from))
        return failureFromErrno(ENOENT);
    const QByteArray source = from.toByteArray();
    const QByteArray target = to.toByteArray();
    Status moved = moveWithoutReplacing(source, target);
    // Where case is ignored, the file itself bears the new name already.
    if (!moved.ok() && moved.error().kind == FailureKind::AlreadyExists &&
        sameEntry(source, target))
        return moveThroughTemporaryName(source, target);
    return moved;
}

Status DirectoryHandle::moveWithoutReplacing(const QByteArray& from, const QByteArray& to) const {
    if (systemCalls().renameat2(m_fd, from.constData(), m_fd, to.constData(), RENAME_NOREPLACE) ==
        0)
        return {};
    const int error = errno;
    if (flagUnsupported(error))
        return moveByLink(from, to);
    return failureFromErrno(error);
}

// For file systems without the no-replace flag: a new link fails if the name is taken, so
// linking and then unlinking the old name is atomic in the same sense.
Status DirectoryHandle::moveByLink(const QByteArray& from, const QByteArray& to) const {
    SystemCalls& calls = systemCalls();
    if (calls.linkat(m_fd, from.constData(), m_fd, to.constData(), 0) != 0) {
        const int error = errno;
        if (linksUnsupported(error))
            return moveAfterCheck(from, to);
        return failureFromErrno(error);
    }
    if (calls.unlinkat(m_fd, from.constData(), 0) == 0)
        return {};
    const int error = errno;
    if (calls.unlinkat(m_fd, to.constData(), 0) == 0)
        return failureFromErrno(error);
    return Failure{FailureKind::LeftUnderBothNames, error, {}};
}

// Last resort, for file systems with neither the flag nor hard links: the check and the move are
// two steps, so a file created between them could still be replaced.
Status DirectoryHandle::moveAfterCheck(const QByteArray& from, const QByteArray& to) const {
    SystemCalls& calls = systemCalls();
    struct stat status {};
    if (calls.fstatat(m_fd, to.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0)
        return failureFromErrno(EEXIST);
    if (errno != ENOENT)
        return failureFromErrno(errno);
    if (calls.renameat2(m_fd, from.constData(), m_fd, to.constData(), 0) == 0)
        return {};
    return failureFromErrno(errno);
}

bool DirectoryHandle::sameEntry(const QByteArray& a, const QByteArray& b) const {
    SystemCalls& calls = systemCalls();
    struct stat first {};
    struct stat second {};
    return calls.fstatat(m_fd, a.constData(), &first, AT_SYMLINK_NOFOLLOW) == 0 &&
           calls.fstatat(m_fd, b.constData(), &second, AT_SYMLINK_NOFOLLOW) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// Two no-replace steps through a name nobody uses; the first is undone if the second fails.
Status DirectoryHandle::moveThroughTemporaryName(const QByteArray& from,
                                                 const QByteArray& to) const {
    QByteArray temporary;
    Status aside = failureFromErrno(EEXIST);
    for (int attempt = 0;
         attempt < 16 && !aside.ok() && aside.error().kind == FailureKind::AlreadyExists;
         ++attempt) {
        temporary =
            ".tolvane-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16) + ".tmp";
        aside = moveWithoutReplacing(from, temporary);
    }
    if (!aside.ok())
        return aside;
    Status moved = moveWithoutReplacing(temporary, to);
    if (moved.ok())
        return moved;
    if (!moveWithoutReplacing(temporary, from).ok()) {
        return Failure{FailureKind::LeftUnderTemporaryName, moved.error().code,
                       decodeFileName(temporary)};
    }
    return moved;
}
