#include "platform/DirectoryHandle.h"

#include "platform/EntryNow.h"
#include "platform/FileNameEncoding.h"
#include "platform/MountTable.h"
#include "platform/NativePath.h"
#include "platform/SystemCalls.h"
#include "platform/UniqueFd.h"
#include "platform/VolumeIdentity.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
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
    const std::optional<QByteArray> native = nativePath(path);
    if (!native)
        return Failure{FailureKind::PathNotEncodable, 0, {}};
    return openNative(*native);
}

Result<DirectoryHandle> DirectoryHandle::openNative(const QByteArray& path, LastLink lastLink) {
    const int noFollow = lastLink == LastLink::Refuse ? O_NOFOLLOW : 0;
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | noFollow);
    if (fd < 0)
        return failureFromErrno(errno);
    // One call for which folder it is and, where the file system keeps it, when it was made.
    struct statx status {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &status) != 0) {
        const int error = errno;
        ::close(fd);
        return failureFromErrno(error);
    }
    return DirectoryHandle(fd, pathFromNative(path), path, lastLink,
                           makedev(status.stx_dev_major, status.stx_dev_minor), status.stx_ino,
                           birthOf(status));
}

DirectoryHandle::DirectoryHandle(DirectoryHandle&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
    , m_path(std::move(other.m_path))
    , m_pathBytes(std::move(other.m_pathBytes))
    , m_lastLink(other.m_lastLink)
    , m_volume(std::move(other.m_volume))
    , m_probedForm(other.m_probedForm)
    , m_device(other.m_device)
    , m_inode(other.m_inode)
    , m_birth(other.m_birth) {}

DirectoryHandle& DirectoryHandle::operator=(DirectoryHandle&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_path = std::move(other.m_path);
        m_pathBytes = std::move(other.m_pathBytes);
        m_lastLink = other.m_lastLink;
        m_volume = std::move(other.m_volume);
        m_probedForm = other.m_probedForm;
        m_device = other.m_device;
        m_inode = other.m_inode;
        m_birth = other.m_birth;
    }
    return *this;
}

DirectoryHandle::~DirectoryHandle() {
    if (m_fd >= 0)
        ::close(m_fd);
}

void DirectoryHandle::closeUntilNeeded() const {
    if (m_fd < 0)
        return;
    if (!m_volume)
        m_volume = volumeIdOf(*this);
    ::close(std::exchange(m_fd, -1));
}

Status DirectoryHandle::reopen() const {
    if (m_fd >= 0)
        return {};
    const int noFollow = m_lastLink == LastLink::Refuse ? O_NOFOLLOW : 0;
    UniqueFd opened(::open(m_pathBytes.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | noFollow));
    if (!opened.valid())
        return errno == ENOENT ? goneFromPath() : failureFromErrno(errno);
    struct statx status {};
    if (::statx(opened.get(), "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &status) != 0)
        return failureFromErrno(errno);
    const bool same = makedev(status.stx_dev_major, status.stx_dev_minor) == m_device &&
                      status.stx_ino == m_inode && birthOf(status) == m_birth;
    if (!same)
        return goneFromPath();
    // Another card in the same reader can bring a folder of the same numbers.
    if (m_volume && !m_volume->isEmpty() && volumeIdOf(*this) != *m_volume)
        return Failure{FailureKind::VolumeRemoved, 0, {}};
    m_fd = opened.release();
    return {};
}

Failure DirectoryHandle::goneFromPath() const {
    for (const MountEntry& mount : readMountTable()) {
        if (mount.device == m_device)
            return Failure{FailureKind::FolderReplaced, 0, {}};
    }
    return Failure{FailureKind::VolumeRemoved, 0, {}};
}

Status DirectoryHandle::checkStillAtPath() const {
    struct stat status {};
    if (::stat(m_pathBytes.constData(), &status) != 0) {
        // Gone from its path: moved away or removed, which for the batch is one and the same.
        // The kind says it all; no error of the system's stands behind it.
        if (errno == ENOENT)
            return goneFromPath();
        return failureFromErrno(errno);
    }
    if (status.st_dev != m_device || status.st_ino != m_inode)
        return goneFromPath();
    return {};
}

Status DirectoryHandle::flushToDisk() const {
    SystemCalls& calls = systemCalls();
    if (calls.fsync(m_fd) == 0)
        return {};
    // Some file systems flush no folder on its own (EINVAL), yet flush themselves whole.
    if (errno != EINVAL && errno != EOPNOTSUPP && errno != ENOSYS)
        return failureFromErrno(errno);
    if (calls.syncfs(m_fd) != 0)
        return failureFromErrno(errno);
    return {};
}

Status DirectoryHandle::renameNoReplace(const QByteArray& from, const QByteArray& to,
                                        NameComparison comparison, const OwnNames* names,
                                        qsizetype line) const {
    if (auto why = whyNativeNameNotAllowed(to))
        return *std::move(why);
    if (whyNativeNameNotAllowed(from))
        return failureFromErrno(ENOENT);
    // Spelled out only here: most renames take one step.
    const auto throughTemporaryName = [&] {
        return moveThroughTemporaryName(
            from, to, names ? names->temporary(line) : OwnNames::fresh().temporary(line));
    };
    // Where case is ignored, the new name is the file's own already; a file system that gives
    // each spelling its own inode number would not even tell that it is the same file.
    const DirectoryNames folded(NameComparison::IgnoresCase);
    if (comparison == NameComparison::IgnoresCase && from != to &&
        folded.key(from) == folded.key(to))
        return throughTemporaryName();
    Status moved = moveWithoutReplacing(from, to);
    if (moved.ok() || moved.error().kind != FailureKind::AlreadyExists)
        return moved;
    // Where case is ignored, the file itself bears the new name already.
    if (sameEntry(from, to)) {
        moved = throughTemporaryName();
        if (moved.ok() || moved.error().kind != FailureKind::AlreadyExists)
            return moved;
    }
    // The system answers alike for a file, a folder, a link or a pipe there: a look tells which.
    if (const std::optional<EntryNow> taken = entryNow(*this, to))
        return moved.error().as(takenBy(taken->type), {});
    return moved;
}

Status DirectoryHandle::moveWithoutReplacing(const QByteArray& from, const QByteArray& to) const {
    // Each call of a FUSE driver is slow: a form the probe found missing is not tried again.
    const NoReplaceForm known = m_probedForm.value_or(NoReplaceForm::Atomic);
    if (known == NoReplaceForm::Link)
        return moveByLink(from, to);
    if (known == NoReplaceForm::Reservation)
        return moveOntoReservation(from, to);
    if (systemCalls().renameat2(fd(), from.constData(), fd(), to.constData(), RENAME_NOREPLACE) ==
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
    if (calls.linkat(fd(), from.constData(), fd(), to.constData(), 0) != 0) {
        const int error = errno;
        if (linksUnsupported(error))
            return moveOntoReservation(from, to);
        return failureFromErrno(error);
    }
    if (calls.unlinkat(fd(), from.constData(), 0) == 0)
        return {};
    const int error = errno;
    if (calls.unlinkat(fd(), to.constData(), 0) == 0)
        return failureFromErrno(error);
    return Failure{FailureKind::LeftUnderBothNames, error, {}};
}

// For file systems with neither the flag nor hard links: the new name is created exclusively, so
// it fails where the name is taken, and the file is moved onto that empty file only while it is
// still the program's own and untouched. A name the file system refuses is refused at the
// create, before any move: some drivers lose the file of a move they refuse.
Status DirectoryHandle::moveOntoReservation(const QByteArray& from, const QByteArray& to) const {
    SystemCalls& calls = systemCalls();
    const int reservation = calls.openat(
        fd(), to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (reservation < 0)
        return failureFromErrno(errno);
    struct stat reserved {};
    const int statError = ::fstat(reservation, &reserved) == 0 ? 0 : errno;
    // Closed before the move: a FUSE driver keeps a replaced file that is still open under a
    // hidden name of its own.
    ::close(reservation);
    if (statError != 0) {
        removeIfStill(to, reserved);
        return failureFromErrno(statError);
    }
    struct stat now {};
    if (calls.fstatat(fd(), to.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0) {
        // The volume may have gone since the reservation was made: that is what to tell, and the
        // next start or undo finds the reservation, empty and new, as the program's own.
        const int error = errno;
        removeIfStill(to, reserved);
        return failureFromErrno(error);
    }
    const bool untouched = now.st_dev == reserved.st_dev && now.st_ino == reserved.st_ino &&
                           S_ISREG(now.st_mode) && now.st_size == 0;
    // Another program's file in its place is left alone.
    if (!untouched)
        return failureFromErrno(EEXIST);
    if (calls.renameat2(fd(), from.constData(), fd(), to.constData(), 0) == 0)
        return {};
    const int error = errno;
    removeIfStill(to, reserved);
    return failureFromErrno(error);
}

// Removes the program's own reservation, unless something else bears the name by now.
void DirectoryHandle::removeIfStill(const QByteArray& name, const struct stat& reserved) const {
    SystemCalls& calls = systemCalls();
    struct stat now {};
    if (calls.fstatat(fd(), name.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
        now.st_dev == reserved.st_dev && now.st_ino == reserved.st_ino && now.st_size == 0) {
        // Where even this fails, an empty file is left under the new name; the failure that
        // led here is the one to report.
        static_cast<void>(calls.unlinkat(fd(), name.constData(), 0));
    }
}

std::optional<NoReplaceForm> DirectoryHandle::probeNoReplaceForm(const OwnNames& names) const {
    if (m_probedForm)
        return m_probedForm;
    SystemCalls& calls = systemCalls();
    const QByteArray first = names.probe(1);
    const QByteArray second = names.probe(2);
    const int probe = calls.openat(fd(), first.constData(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (probe < 0)
        return std::nullopt;
    ::close(probe);
    std::optional<NoReplaceForm> form;
    QByteArray left = first;
    if (calls.renameat2(fd(), first.constData(), fd(), second.constData(), RENAME_NOREPLACE) == 0) {
        form = NoReplaceForm::Atomic;
        left = second;
    } else if (flagUnsupported(errno)) {
        if (calls.linkat(fd(), first.constData(), fd(), second.constData(), 0) == 0) {
            form = NoReplaceForm::Link;
            // The second name of the probe; a failure leaves it, hidden and empty, for the next
            // start or undo of the batch to remove.
            static_cast<void>(calls.unlinkat(fd(), second.constData(), 0));
        } else if (linksUnsupported(errno)) {
            form = NoReplaceForm::Reservation;
        }
    }
    // Where the probe cannot be removed, it stays as a hidden empty file, for the next start or
    // undo of the batch to remove; the answer holds.
    static_cast<void>(calls.unlinkat(fd(), left.constData(), 0));
    m_probedForm = form;
    return form;
}

bool DirectoryHandle::sameEntry(const QByteArray& a, const QByteArray& b) const {
    SystemCalls& calls = systemCalls();
    struct stat first {};
    struct stat second {};
    return calls.fstatat(fd(), a.constData(), &first, AT_SYMLINK_NOFOLLOW) == 0 &&
           calls.fstatat(fd(), b.constData(), &second, AT_SYMLINK_NOFOLLOW) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// Two no-replace steps through a name of the program's own; the first is undone if the second
// fails.
Status DirectoryHandle::moveThroughTemporaryName(const QByteArray& from, const QByteArray& to,
                                                 const QByteArray& temporary) const {
    TRY_STATUS(moveWithoutReplacing(from, temporary));
    Status moved = moveWithoutReplacing(temporary, to);
    if (moved.ok())
        return moved;
    if (!moveWithoutReplacing(temporary, from).ok()) {
        return moved.error().as(FailureKind::LeftUnderTemporaryName, decodeFileName(temporary));
    }
    return moved;
}
