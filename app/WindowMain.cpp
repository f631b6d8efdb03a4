#include "app/CommandLine.h"
#include "app/NoDisplayGuard.h"
#include "app/WindowUndo.h"
#include "engine/undo/UndoJournal.h"
#include "ui/Appearance.h"
#include "ui/MainWindow.h"

#include <QApplication>

// The window, which `tolvane` starts in its place for a command line that asks for one, with the
// same arguments: Qt reads its own options from them.
int main(int argc, char** argv) {
    const CommandLine commandLine = parseCommandLine(commandLineArguments(argc, argv));
    if (const std::optional<int> status = runWithoutWindow(commandLine))
        return *status;

    // Without a display Qt would abort; the guard says so in one line and exits with 1.
    NoDisplayGuard displayGuard;
    QApplication application(argc, argv);
    displayGuard.release();
    applyAppearance();
    if (commandLine.action == CommandLine::Action::UndoInWindow)
        return undoInWindow(UndoJournal::ofUser());
    MainWindow window(commandLine.folder);
    window.show();
    return QApplication::exec();
}
