#pragma once

// The window's help panel, and what the program prints for --help, around the lines Qt's parser
// makes of the options, and the hint that follows a usage error. `program` is the name the program
// is run by.

#include <QString>
#include <QStringList>

// The sixteen lines of the window's help panel, in order, empty lines included.
QStringList windowHelpLines();

// The line under the usage lines.
QString programDescriptionText();
// The usage lines, one form of the program a line; they stand in place of the parser's own line.
QString usageLinesText(const QString& program);
// What follows the options: the forms without a window, examples, --undo and the exit status.
QString helpNotesText(const QString& program);
// A usage error, `reason`, on its own line after the program's name, and where to read more.
QString usageErrorText(const QString& program, const QString& reason);

// The one-line descriptions --help gives each option and the FOLDER argument.
enum class OptionHelp {
    Help,
    Version,
    Undo,
    UndoInWindow,
    Find,
    Replace,
    First,
    DryRun,
    Yes,
    Json,
    Regex,
    IgnoreCase,
    Start,
    Step,
    Include,
    Exclude,
    Sort,
    Reverse,
    UpToStop,
    Color,
    Folder,
};
QString optionHelpText(OptionHelp option);
