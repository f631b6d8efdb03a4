#pragma once

#include "app/TerminalOutput.h"
#include "engine/RenameRule.h"

#include <QString>
#include <QStringList>
#include <optional>

// What `tolvane --find TEXT --replace TEXT` is to rename, and how.
struct RenameRequest {
    enum class Confirmation {
        Ask,    // ask on the terminal before the batch
        Yes,    // rename without asking
        DryRun, // show the plan, rename nothing
    };
    using Format = OutputFormat;
    // Where colour marks the line where a batch would stop and the lines after it.
    enum class Colour { Auto, Always, Never };

    // The find texts and replacements, paired in order: each rule is applied in turn.
    QStringList finds;
    QStringList replaces;
    MatchMode mode = MatchMode::AllOccurrences;
    RuleOptions rule;
    Confirmation confirmation = Confirmation::Ask;
    // With a stop foreseen, rename the files before it (else, without a question, nothing).
    bool upToStop = false;
    Format format = Format::Lines;
    Colour colour = Colour::Auto;
    // As given: one folder, or files of one folder; none for the working directory.
    QStringList paths;
};

// What the program was asked to do on its command line. Parsing needs no application object and
// no display, so the answers that need no window are given before any is made.
struct CommandLine {
    enum class Action {
        OpenWindow,   // start the window, on `folder` when one was given
        ShowHelp,     // print `text` on standard output and end
        ShowVersion,  // print `text` on standard output and end
        Refuse,       // print `text` on standard error and end: the command line is wrong
        Undo,         // give the files of the newest batch their names back, without a window
        UndoInWindow, // the same, asking first and telling the result in boxes
        Rename,       // plan and carry out `rename` without a window
    };

    Action action = Action::OpenWindow;
    QString folder; // OpenWindow: the folder to open in place of the saved one; empty for none
    QString text;
    RenameRequest rename;
    // Undo: show what the undo would give back and rename nothing; print the lines as JSON lines.
    bool undoDryRun = false;
    OutputFormat undoFormat = OutputFormat::Lines;
};

// Exit status of a command line that could not be understood.
inline constexpr int ExitUsage = 2;

// Reads the arguments, the program's own name first. Qt's standard options (-platform, -style,
// ...) are accepted and left to the application object, which reads them from the same list.
CommandLine parseCommandLine(const QStringList& arguments);

// The window's program's own command line: a FOLDER, or --undo-in-window, and Qt's standard
// options; anything else is refused. `tolvane` hands it only those.
CommandLine parseWindowCommandLine(const QStringList& arguments);

// The arguments as the program got them, as text.
QStringList commandLineArguments(int argc, const char* const* argv);

// Does what a command line asks for that needs no window, and gives the exit status: prints the
// help or the version (0; 1 when it could not be written), a refusal (ExitUsage), or carries out
// an undo or a rename. Nothing for a command line that opens the window.
std::optional<int> runWithoutWindow(const CommandLine& commandLine);
