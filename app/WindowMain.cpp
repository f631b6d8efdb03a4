#include "app/CommandLine.h"
#include "app/NoDisplayGuard.h"
#include "engine/undo/UndoJournal.h"
#include "platform/NativePath.h"
#include "ui/Appearance.h"
#include "ui/BoxConversation.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <cstring>

namespace {

// The X display the window is to be shown on: the one Qt's -display option names, else DISPLAY.
QString xDisplayOf(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-display") == 0 || std::strcmp(argv[i], "--display") == 0)
            return QString::fromLocal8Bit(argv[i + 1]);
    }
    return qEnvironmentVariable("DISPLAY");
}

} // namespace

// The window, which `tolvane` starts in its place for a command line that asks for one, with the
// same arguments: a FOLDER or --undo-in-window, and Qt's own options, which Qt reads.
int main(int argc, char** argv) {
    const CommandLine commandLine = parseWindowCommandLine(commandLineArguments(argc, argv));
    if (commandLine.action == CommandLine::Action::Refuse)
        return *runWithoutWindow(commandLine);

    // Without a display Qt would abort; the guard says so in one line and exits with 1.
    NoDisplayGuard displayGuard(xDisplayOf(argc, argv));
    QApplication application(argc, argv);
    displayGuard.release();
    // Qt has read its own options, relative paths and all; from here the window works by absolute
    // paths and the descriptors it opens, and keeps no volume busy by standing in it.
    leaveWorkingDirectory();
    applyAppearance();
    if (commandLine.action == CommandLine::Action::UndoInWindow)
        return undoInBoxes(UndoJournal::ofUser());
    MainWindow window(commandLine.folder);
    window.show();
    return QApplication::exec();
}
