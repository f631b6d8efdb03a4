/*
 * Builds the single table of system-call pointers, filled on first use with thin wrappers that
 * forward to the real calls. A scoped override puts back whatever the table held when the override
 * began.
 */
#include "platform/SystemCalls.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

int realRenameat2(int oldDirFd, const char* oldName, int newDirFd, const char* newName,
                  unsigned int flags) {
    return ::renameat2(oldDirFd, oldName, newDirFd, newName, flags);
}

int realLinkat(int oldDirFd, const char* oldName, int newDirFd, const char* newName, int flags) {
    return ::linkat(oldDirFd, oldName, newDirFd, newName, flags);
}

int realUnlinkat(int dirFd, const char* name, int flags) {
    return ::unlinkat(dirFd, name, flags);
}

int realFstatat(int dirFd, const char* name, struct stat* buffer, int flags) {
    return ::fstatat(dirFd, name, buffer, flags);
}

int realOpenat(int dirFd, const char* name, int flags, mode_t mode) {
    return ::openat(dirFd, name, flags, mode);
}

int realMkdirat(int dirFd, const char* name, mode_t mode) {
    return ::mkdirat(dirFd, name, mode);
}

int realFsync(int fd) {
    return ::fsync(fd);
}

int realSyncfs(int fd) {
    return ::syncfs(fd);
}

} // namespace

SystemCalls& systemCalls() {
    static SystemCalls calls{realRenameat2, realLinkat,  realUnlinkat, realFstatat,
                             realOpenat,    realMkdirat, realFsync,    realSyncfs};
    return calls;
}

// Copies the whole table at construction and writes it back at destruction, so overrides nested in
// scopes unwind in reverse order and every entry changed in between is undone.
SystemCallsOverride::SystemCallsOverride()
    : m_saved(systemCalls()) {}

SystemCallsOverride::~SystemCallsOverride() {
    systemCalls() = m_saved;
}
