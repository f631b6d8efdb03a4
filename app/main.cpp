#include "app/CommandLine.h"
#include "app/NoDisplayGuard.h"
#include "app/RenameCommand.h"
#include "app/UndoCommand.h"
#include "engine/undo/UndoJournal.h"
#include "ui/Appearance.h"
#include "ui/MainWindow.h"

#include <QApplication>

int main(int argc, char** argv) {
    // Help, version, an undo, a rename and a wrong command line are answered before Qt looks for
    // a display.
    const CommandLine commandLine = parseCommandLine(commandLineArguments(argc, argv));
    if (commandLine.action == CommandLine::Action::Undo)
        return undoWithoutWindow(UndoJournal::ofUser());
    if (commandLine.action == CommandLine::Action::Rename)
        return renameWithoutWindow(commandLine.rename, UndoJournal::ofUser());
    if (commandLine.action != CommandLine::Action::OpenWindow)
        return answerWithoutWindow(commandLine);

    // Without a display Qt would abort; the guard says so in one line and exits with 1.
    NoDisplayGuard displayGuard;
    QApplication application(argc, argv);
    displayGuard.release();
    applyAppearance();
    MainWindow window(commandLine.folder);
    window.show();
    return QApplication::exec();
}
