// Preloaded into the program by the tests: renames of files whose names begin with
// TOLVANE_TEST_SLOW_PREFIX take TOLVANE_TEST_SLOW_MS milliseconds each, as on a slow network
// share, and where TOLVANE_TEST_SIGNAL_AT is N, the process gets SIGINT during the Nth of them,
// before the rename is made: a Ctrl+C while that rename is in flight; TOLVANE_TEST_SIGNAL names
// another signal by its number. Where TOLVANE_TEST_AFTER_OUTPUT_CLOSED is 1, the first of them
// waits until the reader of standard output has closed it: output lost once renames have begun.
// Other renames, the undo journal's among them, are left alone.
//
// Where TOLVANE_TEST_STOP_PID names a volume's driver (a FUSE daemon), the driver is killed, and
// gone before the program goes on, at one moment: during the Nth of those renames, before it is
// made, where TOLVANE_TEST_STOP_AT is N; or just after the Nth file of such a name was created
// exclusively (a name reserved), where TOLVANE_TEST_STOP_AFTER_CREATE is N. The volume is gone
// then, as when a card is pulled in the middle of the work.

#include <atomic>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

using RenameAt2 = int (*)(int, const char*, int, const char*, unsigned int);
using OpenAt = int (*)(int, const char*, int, ...);

long setting(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::strtol(value, nullptr, 10) : 0;
}

bool slowName(const char* name) {
    const char* prefix = std::getenv("TOLVANE_TEST_SLOW_PREFIX");
    return prefix && std::strncmp(name, prefix, std::strlen(prefix)) == 0;
}

// Whether the process is gone: no longer there, or a zombie, whose files are closed.
bool processGone(long pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
    FILE* stat = std::fopen(path, "re");
    if (!stat)
        return true;
    char state = 0;
    const bool read = std::fscanf(stat, "%*d (%*[^)]) %c", &state) == 1;
    std::fclose(stat);
    return !read || state == 'Z' || state == 'X';
}

void stopDriver() {
    const long pid = setting("TOLVANE_TEST_STOP_PID");
    if (pid <= 0)
        return;
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    for (int i = 0; i < 500 && !processGone(pid); ++i)
        ::usleep(10'000);
}

std::atomic<long> s_renames = 0;
std::atomic<long> s_creates = 0;

} // namespace

extern "C" int renameat2(int oldDirFd, const char* oldName, int newDirFd, const char* newName,
                         unsigned int flags) {
    static const auto real = reinterpret_cast<RenameAt2>(dlsym(RTLD_NEXT, "renameat2"));
    if (slowName(oldName)) {
        const long count = ++s_renames;
        if (count == 1 && setting("TOLVANE_TEST_AFTER_OUTPUT_CLOSED") == 1) {
            pollfd output{STDOUT_FILENO, 0, 0};
            while (::poll(&output, 1, 30000) < 0) {
            }
        }
        if (count == setting("TOLVANE_TEST_SIGNAL_AT")) {
            const long signal = setting("TOLVANE_TEST_SIGNAL");
            ::kill(::getpid(), signal != 0 ? static_cast<int>(signal) : SIGINT);
        }
        if (count == setting("TOLVANE_TEST_STOP_AT"))
            stopDriver();
        ::usleep(static_cast<useconds_t>(setting("TOLVANE_TEST_SLOW_MS") * 1000));
    }
    return real(oldDirFd, oldName, newDirFd, newName, flags);
}

namespace {

int openAt(const char* symbol, int dirFd, const char* name, int flags, mode_t mode) {
    const auto real = reinterpret_cast<OpenAt>(dlsym(RTLD_NEXT, symbol));
    const int fd = real(dirFd, name, flags, mode);
    const bool reserving = (flags & O_CREAT) != 0 && (flags & O_EXCL) != 0;
    if (fd >= 0 && reserving && slowName(name) &&
        ++s_creates == setting("TOLVANE_TEST_STOP_AFTER_CREATE"))
        stopDriver();
    return fd;
}

} // namespace

extern "C" int openat(int dirFd, const char* name, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = (flags & O_CREAT) != 0 ? va_arg(arguments, mode_t) : 0;
    va_end(arguments);
    return openAt("openat", dirFd, name, flags, mode);
}

extern "C" int openat64(int dirFd, const char* name, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = (flags & O_CREAT) != 0 ? va_arg(arguments, mode_t) : 0;
    va_end(arguments);
    return openAt("openat64", dirFd, name, flags, mode);
}
