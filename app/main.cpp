#include "app/CommandLine.h"
#include "app/StopOnSignals.h"
#include "app/WindowProgram.h"

// Help, version, an undo, a rename and a wrong command line are answered here, without Qt's
// graphical libraries; for the window, the window's own program takes this process's place.
int main(int argc, char** argv) {
    // First of all, so that no signal finds the program without its words once it could rename.
    catchStopSignals();
    const CommandLine commandLine = parseCommandLine(commandLineArguments(argc, argv));
    // What renames nothing is ended by a signal as any program is.
    const bool renames =
        (commandLine.action == CommandLine::Action::Rename &&
         commandLine.rename.confirmation != RenameRequest::Confirmation::DryRun) ||
        (commandLine.action == CommandLine::Action::Undo && !commandLine.undoDryRun);
    if (!renames && commandLine.action != CommandLine::Action::OpenWindow &&
        commandLine.action != CommandLine::Action::UndoInWindow)
        releaseStopSignals();
    if (const std::optional<int> status = runWithoutWindow(commandLine))
        return *status;
    releaseStopSignals(SigPipe::Released);
    return startWindowProgram(argv);
}
