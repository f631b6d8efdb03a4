// Preloaded into the program by the tests: renames of files whose names begin with
// TOLVANE_TEST_SLOW_PREFIX take TOLVANE_TEST_SLOW_MS milliseconds each, as on a slow network
// share, and where TOLVANE_TEST_SIGNAL_AT is N, the process gets SIGINT during the Nth of them,
// before the rename is made: a Ctrl+C while that rename is in flight; TOLVANE_TEST_SIGNAL names
// another signal by its number. Where TOLVANE_TEST_AFTER_OUTPUT_CLOSED is 1, the first of them
// waits until the reader of standard output has closed it: output lost once renames have begun.
// Other renames, the undo journal's among them, are left alone.

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

using RenameAt2 = int (*)(int, const char*, int, const char*, unsigned int);

long setting(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::strtol(value, nullptr, 10) : 0;
}

std::atomic<long> s_renames = 0;

} // namespace

extern "C" int renameat2(int oldDirFd, const char* oldName, int newDirFd, const char* newName,
                         unsigned int flags) {
    static const auto real = reinterpret_cast<RenameAt2>(dlsym(RTLD_NEXT, "renameat2"));
    const char* prefix = std::getenv("TOLVANE_TEST_SLOW_PREFIX");
    if (prefix && std::strncmp(oldName, prefix, std::strlen(prefix)) == 0) {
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
        ::usleep(static_cast<useconds_t>(setting("TOLVANE_TEST_SLOW_MS") * 1000));
    }
    return real(oldDirFd, oldName, newDirFd, newName, flags);
}
