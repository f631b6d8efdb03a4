#include "DirectoryHandle.h"

#include "FileNameEncoding.h"
#include "SystemCalls.h"

#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

Result<int> openDirectoryDescriptor(const QString& path) {
    const std::optional<QByteArray> native = encodeFileName(path);
    if (!native)
        return SystemError{0, QStringLiteral("the folder path cannot be written as a file name")};
    const int fd = ::open(native->constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errorFromErrno(errno);
    return fd;
}

Result<DirectoryHandle> DirectoryHandle::open(const QString& path) {
    const Result<int> fd = openDirectoryDescriptor(path);
    if (!fd.ok())
        return fd.error();
    return DirectoryHandle(fd.value());
}

DirectoryHandle::DirectoryHandle(DirectoryHandle&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)) {}

DirectoryHandle& DirectoryHandle::operator=(DirectoryHandle&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

DirectoryHandle::~DirectoryHandle() {
    if (m_fd >= 0)
        ::close(m_fd);
}

Status DirectoryHandle::renameNoReplace(QByteArrayView from, QByteArrayView to) const {
    if (const auto why = whyNativeNameNotAllowed(to))
        return SystemError{0, *why};
    if (whyNativeNameNotAllowed(from))
        return SystemError{ENOENT, reasonForErrno(ENOENT)};
    const QByteArray source = from.toByteArray();
    const QByteArray target = to.toByteArray();
    const int error = moveWithoutReplacing(source, target);
    if (error == 0)
        return {};
    // Where case is ignored, the file itself bears the new name already.
    if (error == EEXIST && sameEntry(source, target))
        return moveThroughTemporaryName(source, target);
    return errorFromErrno(error);
}

// 0 or the errno of the failure.
int DirectoryHandle::moveWithoutReplacing(const QByteArray& from, const QByteArray& to) const {
    if (systemCalls().renameat2(m_fd, from.constData(), m_fd, to.constData(), RENAME_NOREPLACE) ==
        0)
        return 0;
    const int error = errno;
    if (error == EINVAL || error == ENOSYS || error == EOPNOTSUPP)
        return moveByLink(from, to);
    return error;
}

// For file systems without the no-replace flag: a new link fails if the name is taken, so
// linking and then unlinking the old name is atomic in the same sense.
int DirectoryHandle::moveByLink(const QByteArray& from, const QByteArray& to) const {
    SystemCalls& calls = systemCalls();
    if (calls.linkat(m_fd, from.constData(), m_fd, to.constData(), 0) == 0) {
        if (calls.unlinkat(m_fd, from.constData(), 0) == 0)
            return 0;
        const int error = errno;
        calls.unlinkat(m_fd, to.constData(), 0);
        return error;
    }
    const int error = errno;
    if (error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EMLINK)
        return moveAfterCheck(from, to);
    return error;
}

// Last resort, for file systems with neither the flag nor hard links: the check and the move are
// two steps, so a file created between them could still be replaced.
int DirectoryHandle::moveAfterCheck(const QByteArray& from, const QByteArray& to) const {
    SystemCalls& calls = systemCalls();
    struct stat status {};
    if (calls.fstatat(m_fd, to.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    if (errno != ENOENT)
        return errno;
    if (calls.renameat2(m_fd, from.constData(), m_fd, to.constData(), 0) == 0)
        return 0;
    return errno;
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
    int error = EEXIST;
    for (int attempt = 0; attempt < 16 && error == EEXIST; ++attempt) {
        temporary =
            ".tolvane-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16) + ".tmp";
        error = moveWithoutReplacing(from, temporary);
    }
    if (error != 0)
        return errorFromErrno(error);
    error = moveWithoutReplacing(temporary, to);
    if (error == 0)
        return {};
    if (moveWithoutReplacing(temporary, from) != 0) {
        return SystemError{error, reasonForErrno(error) +
                                      QStringLiteral("; the file was left as \u201c%1\u201d")
                                          .arg(decodeFileName(temporary))};
    }
    return errorFromErrno(error);
}
