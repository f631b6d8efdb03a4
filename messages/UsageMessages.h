#pragma once

// What the program says of a command line for a rename without a window that it cannot follow
// (each sentence names the option at fault and, where it helps, the form that works), and of a
// window it cannot start.

#include <QString>

struct EntryNature;
struct Failure;

// The two texts of a rename, which come together.
enum class RenameOption { Find, Replace };

// `--find` without `--replace`, or the other way round.
QString findWithoutReplaceText(RenameOption given);
// An option of a rename (`first`, `dry-run`, ...) without `--find` and `--replace`.
QString optionNeedsFindText(const QString& option);
// An option that goes with --find and --replace given with --undo, which takes only --dry-run and
// --json.
QString optionNotWithUndoText(const QString& option);
// An option that takes one text, given more than once.
QString optionGivenTwiceText(const QString& option);
QString dryRunWithYesText();
QString dryRunWithUpToStopText();
// --start without --regex, whose replacement alone has counters.
QString startWithoutRegexText();
// --start with what is not a number of files.
QString badStartText(const QString& given);
// --step without --regex, whose replacement alone has counters.
QString stepWithoutRegexText();
// --step with what is not a whole number from 1.
QString badStepText(const QString& given);
// --sort with what is none of name, mtime, size and taken.
QString badSortText(const QString& given);
// --find and --replace given a different number of times.
QString findsAndReplacesUnpairedText(qsizetype finds, qsizetype replaces);
// --color with what is none of auto, always and never.
QString badColourText(const QString& given);
QString undoWithFindText();
// --undo and --undo-in-window together.
QString bothUndosText();

// The window's program was given more than a FOLDER or --undo-in-window: the rest is the other
// program's.
QString windowProgramUsageText();

// The window's program could not be started, and why.
QString windowNotStartedText(const QString& program, const Failure& why);

struct RuleProblem;

// Why the find text or the replacement of a rename cannot be used; `pattern` is the find text.
QString ruleProblemText(const RuleProblem& problem, const QString& pattern);
// A path given as a FILE of a rename that is a folder, or a symbolic link to one: one folder, or
// files.
QString folderAmongFilesText(const QString& path, bool link);
// FILEs of a rename that lie in more than one folder.
QString filesInTwoFoldersText(const QString& first, const QString& second);
// A path given as a FILE of a rename that is no file the program renames (see entryNature()):
// what it is, a FIFO, a dangling link, a link to a socket...
QString notAFileText(const QString& path, const EntryNature& nature);
// A FILE given that does not exist, or a path given alone, which may have been meant as the
// FOLDER; `given` as typed holds "*", "?" or "[", a pattern of the shell that matched no file and
// that the shell passed on as it is.
QString missingFileText(const QString& path, bool givenAlone);
QString unmatchedPatternText(const QString& given);
// More than one FOLDER given to the window, which opens one.
QString foldersGivenText(qsizetype given);
// An empty argument given as the FOLDER.
QString emptyFolderGivenText();
// `-` given where a folder is wanted.
QString dashIsNoFolderText();
// --version or --help given with another option or a FOLDER, which it would drop.
QString answerGoesAloneText(const QString& option);
// One of Qt's window options given to a rename or an undo, which opens no window.
QString windowOptionWithoutWindowText(const QString& option);
