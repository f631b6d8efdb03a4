#include "app/CommandLine.h"
#include "app/WindowProgram.h"

// Help, version, an undo, a rename and a wrong command line are answered here, without Qt's
// graphical libraries; for the window, the window's own program takes this process's place.
int main(int argc, char** argv) {
    const CommandLine commandLine = parseCommandLine(commandLineArguments(argc, argv));
    if (const std::optional<int> status = runWithoutWindow(commandLine))
        return *status;
    return startWindowProgram(argv);
}
