#pragma once

// System calls that behave as file systems other than the one the tests run on behave, through
// the table every rename goes through (platform/SystemCalls.h): without the no-replace flag,
// without hard links, ignoring case. And a process killed before any one of them, or the power
// cut there: the folders watched lose every change made since they were last flushed.

#include "platform/SystemCalls.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QtGlobal>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fakecalls {

// What the file system has. Everything, by default: the calls are the real ones.
struct FileSystemKind {
    bool noReplaceFlag = true;
    bool hardLinks = true;
    bool ignoresCase = false;
};

inline FileSystemKind& imitated() {
    static FileSystemKind kind;
    return kind;
}

// The calls left before the process is killed; negative: never.
inline int& callsBeforeKill() {
    static int calls = -1;
    return calls;
}

// Kills the process with SIGKILL when its time has come, as a kill from outside would: no
// destructor, no handler, nothing written after.
inline void beforeCall() {
    int& left = callsBeforeKill();
    if (left == 0)
        ::raise(SIGKILL);
    if (left > 0)
        --left;
}

// The entry of the directory whose name equals `name` ignoring ASCII case, or an empty name.
inline QByteArray foldedMatch(int fd, const char* name) {
    const int copy = ::dup(fd);
    DIR* dir = ::fdopendir(copy);
    if (!dir) {
        ::close(copy);
        return {};
    }
    ::rewinddir(dir); // the copy shares its read position with `fd`
    QByteArray match;
    while (const dirent* entry = ::readdir(dir)) {
        if (QByteArray(entry->d_name).compare(name, Qt::CaseInsensitive) == 0)
            match = entry->d_name;
    }
    ::closedir(dir);
    return match;
}

// The name as a file system that ignores case finds it.
inline QByteArray lookedUp(int fd, const char* name) {
    if (!imitated().ignoresCase)
        return name;
    const QByteArray match = foldedMatch(fd, name);
    return match.isEmpty() ? QByteArray(name) : match;
}

inline bool takenIgnoringCase(int fd, const char* name) {
    return imitated().ignoresCase && !foldedMatch(fd, name).isEmpty();
}

// The folders a power cut takes back to their last flush, and a folder on the same file system
// that keeps, for each of them, a hard link to every file it held then: a file keeps its inode
// through a power cut, and one removed since must come back whole. Nothing is watched by default.
struct PowerCut {
    std::vector<QByteArray> folders;
    QByteArray shelf;
};

inline PowerCut& powerCut() {
    static PowerCut cut;
    return cut;
}

// The names of a folder's entries, and which of them are folders.
inline std::vector<std::pair<QByteArray, bool>> entriesOf(const QByteArray& path) {
    std::vector<std::pair<QByteArray, bool>> entries;
    DIR* dir = ::opendir(path.constData());
    if (!dir)
        return entries;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        struct stat status {};
        const bool folder =
            ::fstatat(::dirfd(dir), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISDIR(status.st_mode);
        entries.emplace_back(name, folder);
    }
    ::closedir(dir);
    return entries;
}

inline void removeEntry(const QByteArray& folder, const QByteArray& name, bool isFolder) {
    const QByteArray path = folder + '/' + name;
    if (isFolder)
        QDir(QFile::decodeName(path)).removeRecursively();
    else
        ::unlink(path.constData());
}

// The watched folder's entries, as they are now, are what a power cut leaves of it.
inline void keepFlushed(size_t watched) {
    const PowerCut& cut = powerCut();
    const QByteArray& folder = cut.folders[watched];
    const QByteArray kept = cut.shelf + '/' + QByteArray::number(static_cast<qulonglong>(watched));
    struct stat status {};
    if (::stat(folder.constData(), &status) != 0)
        return;
    ::mkdir(kept.constData(), 0700);
    for (const auto& [name, isFolder] : entriesOf(kept))
        removeEntry(kept, name, isFolder);
    for (const auto& [name, isFolder] : entriesOf(folder)) {
        const QByteArray from = folder + '/' + name;
        const QByteArray to = kept + '/' + name;
        // A folder in it is kept as a mark: only whether it is there counts.
        if (isFolder ? ::mkdir(to.constData(), 0700) != 0
                     : ::link(from.constData(), to.constData()) != 0)
            qFatal("cannot keep %s", from.constData());
    }
}

// Starts watching: what the folders hold now lasts.
inline void watchFolders(std::vector<QByteArray> folders, QByteArray shelf) {
    powerCut() = PowerCut{std::move(folders), std::move(shelf)};
    for (size_t i = 0; i < powerCut().folders.size(); ++i)
        keepFlushed(i);
}

inline void keepFlushedWhere(int fd, bool wholeFileSystem) {
    struct stat flushed {};
    if (::fstat(fd, &flushed) != 0)
        return;
    for (size_t i = 0; i < powerCut().folders.size(); ++i) {
        struct stat folder {};
        if (::stat(powerCut().folders[i].constData(), &folder) != 0 ||
            folder.st_dev != flushed.st_dev)
            continue;
        if (wholeFileSystem || folder.st_ino == flushed.st_ino)
            keepFlushed(i);
    }
}

// Cuts the power: each watched folder holds again what it held when last flushed, a folder never
// flushed holds nothing, and one whose folder never kept its entry is gone. The first watched
// folders are taken back first, so a folder holding a later one is watched before it.
inline void cutPower() {
    const PowerCut& cut = powerCut();
    for (size_t i = 0; i < cut.folders.size(); ++i) {
        const QByteArray& folder = cut.folders[i];
        struct stat status {};
        if (::stat(folder.constData(), &status) != 0)
            continue; // gone with the folder that held it, or never made
        const QByteArray kept = cut.shelf + '/' + QByteArray::number(static_cast<qulonglong>(i));
        const std::vector<std::pair<QByteArray, bool>> lasting = entriesOf(kept);
        for (const auto& [name, isFolder] : entriesOf(folder)) {
            const bool lasts = isFolder && std::find(lasting.begin(), lasting.end(),
                                                     std::pair{name, true}) != lasting.end();
            if (!lasts)
                removeEntry(folder, name, isFolder);
        }
        for (const auto& [name, isFolder] : lasting) {
            if (!isFolder &&
                ::link((kept + '/' + name).constData(), (folder + '/' + name).constData()) != 0)
                qFatal("cannot bring back %s", name.constData());
        }
    }
    powerCut() = {};
}

inline int mkdirat(int fd, const char* name, mode_t mode) {
    beforeCall();
    return ::mkdirat(fd, name, mode);
}

inline int fsync(int fd) {
    beforeCall();
    const int result = ::fsync(fd);
    if (result == 0)
        keepFlushedWhere(fd, false);
    return result;
}

inline int syncfs(int fd) {
    beforeCall();
    const int result = ::syncfs(fd);
    if (result == 0)
        keepFlushedWhere(fd, true);
    return result;
}

inline int renameat2(int oldFd, const char* oldName, int newFd, const char* newName,
                     unsigned int flags) {
    beforeCall();
    if ((flags & RENAME_NOREPLACE) != 0) {
        if (!imitated().noReplaceFlag) {
            errno = EINVAL;
            return -1;
        }
        // The file itself, under another case, takes the name too.
        if (takenIgnoringCase(newFd, newName)) {
            errno = EEXIST;
            return -1;
        }
    }
    return ::renameat2(oldFd, lookedUp(oldFd, oldName).constData(), newFd, newName, flags);
}

inline int linkat(int oldFd, const char* oldName, int newFd, const char* newName, int flags) {
    beforeCall();
    if (!imitated().hardLinks) {
        errno = EPERM;
        return -1;
    }
    if (takenIgnoringCase(newFd, newName)) {
        errno = EEXIST;
        return -1;
    }
    return ::linkat(oldFd, lookedUp(oldFd, oldName).constData(), newFd, newName, flags);
}

inline int unlinkat(int fd, const char* name, int flags) {
    beforeCall();
    return ::unlinkat(fd, lookedUp(fd, name).constData(), flags);
}

inline int fstatat(int fd, const char* name, struct stat* buffer, int flags) {
    beforeCall();
    return ::fstatat(fd, lookedUp(fd, name).constData(), buffer, flags);
}

inline int openat(int fd, const char* name, int flags, mode_t mode) {
    beforeCall();
    if ((flags & O_CREAT) != 0 && (flags & O_EXCL) != 0 && takenIgnoringCase(fd, name)) {
        errno = EEXIST;
        return -1;
    }
    return ::openat(fd, lookedUp(fd, name).constData(), flags, mode);
}

// Puts the imitation in place of the real calls until it goes out of scope.
class Imitation {
public:
    explicit Imitation(FileSystemKind kind) {
        imitated() = kind;
        systemCalls() = SystemCalls{fakecalls::renameat2, fakecalls::linkat, fakecalls::unlinkat,
                                    fakecalls::fstatat,   fakecalls::openat, fakecalls::mkdirat,
                                    fakecalls::fsync,     fakecalls::syncfs};
    }
    ~Imitation() {
        imitated() = {};
        powerCut() = {};
    }
    Imitation(const Imitation&) = delete;
    Imitation& operator=(const Imitation&) = delete;

private:
    SystemCallsOverride m_restore;
};

// Runs `work` in a child process, which `work` may arm with killBeforeCall(); true where the
// child was killed, false where it ran to its end.
template <typename Work> bool runInChild(const Work& work) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        work();
        std::fflush(nullptr);
        ::_exit(0);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        qFatal("the child process failed");
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// From now on, the process is killed before its call number `call` (from 1) through the table.
inline void killBeforeCall(int call) {
    callsBeforeKill() = call - 1;
}

} // namespace fakecalls
