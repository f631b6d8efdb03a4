#include "app/CommandLine.h"
#include "app/WindowProgram.h"

#include <malloc.h>

// Help, version, an undo, a rename and a wrong command line are answered here, without Qt's
// graphical libraries; for the window, the window's own program takes this process's place.
int main(int argc, char** argv) {
    // A run without a window is short: what it frees is kept for its next allocations rather
    // than given back to the system, since every page taken afresh costs a fault, and large
    // blocks come from the same heap as the rest, so that they too are reused.
    constexpr int LargestHeapBlock = 32 << 20;
    mallopt(M_MMAP_THRESHOLD, LargestHeapBlock);
    mallopt(M_TRIM_THRESHOLD, 2 * LargestHeapBlock);
    const CommandLine commandLine = parseCommandLine(commandLineArguments(argc, argv));
    if (const std::optional<int> status = runWithoutWindow(commandLine))
        return *status;
    return startWindowProgram(argv);
}
