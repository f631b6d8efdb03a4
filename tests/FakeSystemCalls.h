#pragma once

// System calls that behave as file systems other than the one the tests run on behave, through
// the table every rename goes through (platform/SystemCalls.h): without the no-replace flag,
// without hard links, ignoring case. And a process killed before any one of them.

#include "platform/SystemCalls.h"

#include <QByteArray>
#include <QtGlobal>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
                                    fakecalls::fstatat, fakecalls::openat};
    }
    ~Imitation() { imitated() = {}; }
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
