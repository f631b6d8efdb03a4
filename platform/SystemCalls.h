#pragma once

#include <sys/stat.h>

// The system calls that change what a folder holds or make it last, reached through one table so
// that a test can make them fail the way a file system that does not support them fails, or lose
// what was not yet flushed the way a power cut loses it. The program never changes the table.
struct SystemCalls {
    int (*renameat2)(int oldDirFd, const char* oldName, int newDirFd, const char* newName,
                     unsigned int flags);
    int (*linkat)(int oldDirFd, const char* oldName, int newDirFd, const char* newName, int flags);
    int (*unlinkat)(int dirFd, const char* name, int flags);
    int (*fstatat)(int dirFd, const char* name, struct stat* buffer, int flags);
    int (*openat)(int dirFd, const char* name, int flags, mode_t mode);
    int (*mkdirat)(int dirFd, const char* name, mode_t mode);
    int (*fsync)(int fd);
    int (*syncfs)(int fd);
};

SystemCalls& systemCalls();

// Restores the real calls when it goes out of scope; tests swap entries while it lives.
class SystemCallsOverride {
public:
    SystemCallsOverride();
    ~SystemCallsOverride();
    SystemCallsOverride(const SystemCallsOverride&) = delete;
    SystemCallsOverride& operator=(const SystemCallsOverride&) = delete;

private:
    SystemCalls m_saved;
};
