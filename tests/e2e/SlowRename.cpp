// Makes every rename of the program under test take a while, so that a batch lasts long enough to
// be watched and stopped: the end-to-end test loads it with LD_PRELOAD and gives the delay in
// milliseconds in TOLVANE_E2E_RENAME_MS. It is never part of the program.

#include <chrono>
#include <cstdlib>
#include <dlfcn.h>
#include <thread>

extern "C" int renameat2(int oldDirFd, const char* oldName, int newDirFd, const char* newName,
                         unsigned int flags) noexcept {
    using Rename = int (*)(int, const char*, int, const char*, unsigned int);
    static const auto real = reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "renameat2"));
    static const long delay = [] {
        const char* value = std::getenv("TOLVANE_E2E_RENAME_MS");
        return value ? std::strtol(value, nullptr, 10) : 0L;
    }();
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    return real(oldDirFd, oldName, newDirFd, newName, flags);
}
