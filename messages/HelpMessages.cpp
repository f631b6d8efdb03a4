/*
 * Holds the fixed wording of the command-line help, the usage error hint and the window's help
 * panel. The texts that mention the program take its name as `program` and put it in with
 * QString::arg at each %1. optionHelpText picks one option's line by its enum value, and
 * windowHelpLines returns the panel as a list of lines. No function here keeps state, so they may
 * be called in any order.
 */
#include "messages/HelpMessages.h"

QString programDescriptionText() {
    return QStringLiteral("Rename many files of one folder by find and replace on their names.");
}

// One arg call fills all three %1 placeholders, because arg replaces every occurrence of the
// lowest-numbered one. Run as "prog", the first line reads "Usage: prog [options] [FOLDER]", and
// the next two are indented to line up under it.
QString usageLinesText(const QString& program) {
    return QStringLiteral("Usage: %1 [options] [FOLDER]\n"
                          "       %1 --find TEXT --replace TEXT [options] [FOLDER | FILE...]\n"
                          "       %1 --undo [--dry-run] [--json]")
        .arg(program);
}

QString helpNotesText(const QString& program) {
    // Every %1 becomes `program`, in the examples and in the manual page reference, which reads
    // "prog(1)" for a program run as prog. The date format %Y-%m-%d is left alone because arg
    // replaces only a % followed by digits. Any % followed by a digit added to this text would be
    // replaced by the program name as well. Backslashes are doubled for C++, so \\L prints as \L
    // and the example pattern prints with single backslashes. The leading newline sets a blank
    // line between the option list and these notes.
    return QStringLiteral(
               "\nWithout FOLDER the window opens on the folder that was open at the last End.\n"
               "With --find and --replace there is no window: the files of FOLDER (the working\n"
               "directory without it), or the FILEs given, all of one folder, whose names\n"
               "change are listed as OLD -> NEW, and after a yes they are renamed as the\n"
               "window renames them, journaled for --undo. Where a stop is foreseen, --yes\n"
               "renames nothing; --up-to-stop renames the files before it.\n"
               "With --regex, --replace takes $1, $2 ... ($10 is group 10; ${1}0 is group 1\n"
               "then 0), ${name} and $$ for the pattern's groups and a dollar sign, {n} and\n"
               "{n:3} for the file's number (from --start, 1 by default, adding --step),\n"
               "{$1:3} for group 1's number padded to 3 digits, {{ and }} for braces, and:\n"
               "  \\L \\U      lower or upper case up to \\E or the end; \\u \\l the next letter\n"
               "  {name} {ext}  the name without its last extension, that extension (\".jpg\")\n"
               "  {parent}      the folder's name\n"
               "  {mtime:FORMAT}  the file's modification time, FORMAT as date(1) writes it\n"
               "  {taken:FORMAT}  the date a photo was taken (EXIF DateTimeOriginal)\n"
               "  {artist} {album} {title} {track} {track:2} {year}  a song's tags\n"
               "A file that lacks what the replacement asks for (no date taken, no tag) is\n"
               "where the batch would stop: the plan names it and what it lacks.\n"
               "--find and --replace given again make further rules, applied in turn to the\n"
               "name the one before made. --include and --exclude GLOB (again and again) take\n"
               "only the files whose names match, as the shell matches; --sort and --reverse\n"
               "set the order of the plan, the numbers and the batch.\n"
               "\nExamples:\n"
               "  %1 --find IMG_ --replace Lisbon_ --dry-run ~/Pictures/Holiday\n"
               "  %1 --find 'img_' --replace Lisbon_ -i --yes *.JPG\n"
               "  %1 --regex --find '^(\\d+)-(.*)$' --replace '$2-$1' --dry-run .\n"
               "  %1 --regex --find '.*(\\.jpg)$' --replace 'Lisbon_{n:3}$1' --yes .\n"
               "  %1 --regex --find '.*' --replace '{taken:%Y-%m-%d}_{n:4}\\L{ext}' \\\n"
               "      --sort taken --include '*.JPG' --dry-run ~/Pictures/Card\n"
               "  %1 --regex --find '.*' --replace '{track:2} {artist} - {title}{ext}' -n .\n"
               "  %1 --undo --dry-run\n"
               "\n--undo takes --dry-run, to show which files would get which names back\n"
               "(NOW -> BACK, in the order the undo renames them) and where it would stop,\n"
               "renaming nothing, and --json.\n"
               "\nExit status: 0 done (or nothing to do), 1 stopped, a stop foreseen (by\n"
               "--dry-run or --yes), no yes, or output lost, 2 a usage error, no terminal to\n"
               "ask on without --yes, an invalid pattern or replacement, or a folder or file\n"
               "that cannot be used.\n"
               "See the manual page %1(1) for the window, the command line and the settings.\n")
        .arg(program);
}

// Both placeholders are filled in one pass, so a reason that contains "%1" or "%2" is printed as
// it stands. The program name appears twice, and the text ends with a newline of its own.
QString usageErrorText(const QString& program, const QString& reason) {
    return QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n").arg(program, reason);
}

// The list holds sixteen entries, the count the header gives. The QString() entries are the blank
// lines of the panel, and the entry that starts with a space continues the line before it.
QStringList windowHelpLines() {
    return {
        QStringLiteral("Tolvane Help"),
        QString(),
        QStringLiteral("Select the folder in which you want to change file names using the Disk"),
        QStringLiteral(" and folder list/drop-down boxes."),
        QStringLiteral("Enter the string you want to change in Find String."),
        QStringLiteral("Enter the string you want to change it to in Replace String."),
        QStringLiteral("During the above the new filenames will display as you make changes."),
        QStringLiteral("Hit OK to change the filenames or Cancel to - Cancel!"),
        QString(),
        QStringLiteral("Note that it may be useful to have a specific Folder to use for renaming."),
        QString(),
        QString(),
        QStringLiteral("When you have done all the changes hit End or just close the window."),
        QString(),
        QStringLiteral("Click HERE to close Help"),
        QString(),
    };
}

// Each OptionHelp value has its own case and one sentence, ending with a full stop. This differs
// from failureText's phrases, because each line stands alone beside its option.
QString optionHelpText(OptionHelp option) {
    switch (option) {
    case OptionHelp::Help:
        return QStringLiteral("Show this help and exit.");
    case OptionHelp::Version:
        return QStringLiteral("Show the version and exit.");
    case OptionHelp::Undo:
        return QStringLiteral("Give the files of the last batch their names back, without a "
                              "window, and exit.");
    // "The same" refers to --undo's behaviour: without a window, the last batch gets its names
    // back.
    case OptionHelp::UndoInWindow:
        return QStringLiteral("The same, but ask first and tell the result in boxes, as the "
                              "desktop menu's Undo Last Batch does.");
    case OptionHelp::Find:
        // The empty-find and empty-replace meanings given here and under Replace are the wording
        // for the plan's rules. Keep them in step with helpNotesText, which explains repeated
        // --find and --replace too.
        return QStringLiteral("Rename without a window: the text to find in the names (empty: "
                              "put the replacement in front). Given again with another "
                              "--replace, a further rule, applied in turn.");
    case OptionHelp::Replace:
        return QStringLiteral("The text to put in its place (empty: remove it).");
    case OptionHelp::First:
        return QStringLiteral("Replace the first occurrence in each name only.");
    case OptionHelp::DryRun:
        return QStringLiteral("Show the plan and where it would stop; rename nothing. With "
                              "--undo, what it would give back.");
    case OptionHelp::Yes:
        return QStringLiteral("Rename without asking.");
    case OptionHelp::Json:
        return QStringLiteral("Print the plan and the result as JSON lines; with --undo, its "
                              "lines.");
    case OptionHelp::Regex:
        return QStringLiteral("The find text is a Perl-compatible regular expression; see below "
                              "for --replace.");
    case OptionHelp::IgnoreCase:
        return QStringLiteral("Find letters in either case.");
    case OptionHelp::Start:
        return QStringLiteral("The number {n} gives the first file (1 by default).");
    case OptionHelp::Step:
        return QStringLiteral("What {n} adds from one file to the next (1 by default).");
    case OptionHelp::Include:
        return QStringLiteral("Rename only the files whose names match GLOB, as the shell "
                              "matches it; may be given again.");
    case OptionHelp::Exclude:
        return QStringLiteral("Leave the files whose names match GLOB as they are; may be given "
                              "again.");
    // The four sort keys listed here match the --sort values shown in helpNotesText's examples,
    // such as "taken".
    case OptionHelp::Sort:
        return QStringLiteral("The order of the plan, {n} and the batch: name (the default), "
                              "mtime, size or taken.");
    case OptionHelp::Reverse:
        return QStringLiteral("The same order reversed.");
    case OptionHelp::UpToStop:
        return QStringLiteral("Rename without asking, and where a stop is foreseen, the files "
                              "before it.");
    case OptionHelp::Color:
        return QStringLiteral("Colour the stop and the lines not tried: auto (on a terminal, "
                              "without NO_COLOR), always or never.");
    case OptionHelp::Folder:
        return QStringLiteral("The folder to open in place of the saved one; with --find, the "
                              "folder to rename in, or the files to rename, all of one folder.");
    }
    // Every case returns, so an empty string comes back only for a value no case names.
    return {};
}
