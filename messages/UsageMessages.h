#pragma once

// What the program says of a command line for a rename without a window that it cannot follow
// (each sentence names the option at fault and, where it helps, the form that works), and of a
// window it cannot start.

#include <QString>

struct Failure;

// The two texts of a rename, which come together.
enum class RenameOption { Find, Replace };

// `--find` without `--replace`, or the other way round.
QString findWithoutReplaceText(RenameOption given);
// An option of a rename (`first`, `dry-run`, ...) without `--find` and `--replace`.
QString optionNeedsFindText(const QString& option);
// An option that takes one text, given more than once.
QString optionGivenTwiceText(const QString& option);
QString dryRunWithYesText();
QString undoWithFindText();
// --undo and --undo-in-window together.
QString bothUndosText();

// The window's program was given more than a FOLDER or --undo-in-window: the rest is the other
// program's.
QString windowProgramUsageText();

// The window's program could not be started, and why.
QString windowNotStartedText(const QString& program, const Failure& why);
