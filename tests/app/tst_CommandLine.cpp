/*
 * Tests the command line in two ways: by its parsers alone and by the built program run without
 * any display. parse, rename and windowProgram put the program's name in front of each row's
 * arguments, pass the list to parseCommandLine or parseWindowCommandLine, and compare the action,
 * folder, rename request and text with the row. help checks the help text for the phrases it must
 * and must not hold. program and undo start TOLVANE_PROGRAM as a child process in an environment
 * with no display variables, and match its exit status, standard output and standard error against
 * patterns; undo first sets up a journal and a folder the way a batch would have left them.
 * undoProgress instead calls undoWithoutWindow in this process, with renameat2 slowed down and
 * standard error sent to a pseudo-terminal or a file.
 */
#include "app/CommandLine.h"
#include "app/UndoCommand.h"
#include "platform/SystemCalls.h"
#include "tests/TestFiles.h"
#include "tests/TestJournal.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <chrono>
#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;
using Action = CommandLine::Action;
using Confirmation = RenameRequest::Confirmation;
using Format = RenameRequest::Format;

// QTest table columns of these enum types need them declared as metatypes, or addColumn and QFETCH
// will not compile for them.
Q_DECLARE_METATYPE(CommandLine::Action)
Q_DECLARE_METATYPE(RenameRequest::Confirmation)
Q_DECLARE_METATYPE(RenameRequest::Format)

namespace {

// This environment without a display of either kind, nor a session that would ask for one.
QProcessEnvironment displayless() {
    // Starts from the whole environment, so PATH and the rest still reach the child; only the
    // display settings go.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // XDG_SESSION_TYPE has to go as well, not just the display names: the program rows show that a
    // session type of wayland alone makes the program try the Wayland display wayland-0.
    for (const QString& name :
         {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s, u"XDG_SESSION_TYPE"_s,
          u"XDG_CURRENT_DESKTOP"_s, u"XDG_SESSION_DESKTOP"_s})
        environment.remove(name);
    return environment;
}

} // namespace

// The command line: what each form asks for, and how the real program answers when there is no
// display at all: the forms that need no window, and the window's one line.
class CommandLineTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each _data slot fills the table for the slot of the same name, which QTest then runs once
    // per row; help has no table and runs once.
    void parse_data();
    void parse();
    void rename_data();
    void rename();
    void windowProgram_data();
    void windowProgram();
    void help();
    void program_data();
    void program();
    void undo_data();
    void undo();
    void undoProgress_data();
    void undoProgress();
};

void CommandLineTest::parse_data() {
    QTest::addColumn<QStringList>("arguments"); // after the program's name
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("text"); // a pattern the text must match
    // Every refusal must match this whole text: the reason in place of %1, then the hint line,
    // with ^ and $ so nothing else may be printed. The reason is itself a regular expression, so
    // its literal dots and parentheses are escaped, and ".*" stands for the rest of a long reason.
    const QString usageError = u"^tolvane: %1\nTry 'tolvane --help' for more information.\n$"_s;

    // "^$" matches only an empty text, so the rows that open a window, rename or undo expect the
    // parser to say nothing at all.
    QTest::newRow("nothing") << QStringList() << Action::OpenWindow << QString() << u"^$"_s;
    QTest::newRow("folder") << QStringList{u"/tmp/Holiday photos"_s} << Action::OpenWindow
                            << u"/tmp/Holiday photos"_s << u"^$"_s;
    QTest::newRow("relative-folder")
        << QStringList{u"photos"_s} << Action::OpenWindow << u"photos"_s << u"^$"_s;
    // After "--", an argument that begins with a dash is still taken as the FOLDER and not as an
    // option.
    QTest::newRow("folder-named-like-an-option")
        << QStringList{u"--"_s, u"-photos"_s} << Action::OpenWindow << u"-photos"_s << u"^$"_s;
    // Qt's own options, with a separate value (-platform offscreen) or with "=" (-style=Fusion),
    // are passed over and the last word is still the folder.
    QTest::newRow("qt-options-left-to-qt")
        << QStringList{u"-platform"_s, u"offscreen"_s, u"-style=Fusion"_s, u"--reverse"_s,
                       u"photos"_s}
        << Action::OpenWindow << u"photos"_s << u"^$"_s;

    // Only the start of the help is matched here; help() checks the rest of it.
    QTest::newRow("help-short") << QStringList{u"-h"_s} << Action::ShowHelp << QString()
                                << u"^Usage: tolvane "_s;
    // The answers that end the program go alone: nothing given with them is dropped unsaid.
    QTest::newRow("help-with-folder")
        << QStringList{u"photos"_s, u"--help"_s} << Action::Refuse << QString()
        << usageError.arg(u"--help goes alone: it would drop everything else given with it\\."_s);
    // Both options must go alone, but the message names --help even though --version comes first
    // on the line.
    QTest::newRow("help-with-version") << QStringList{u"--version"_s, u"--help"_s} << Action::Refuse
                                       << QString() << usageError.arg(u"--help goes alone: .*"_s);
    QTest::newRow("version-with-rename")
        << QStringList{u"--version"_s, u"--find"_s, u"a"_s, u"--replace"_s, u"b"_s, u"."_s}
        << Action::Refuse << QString() << usageError.arg(u"--version goes alone: .*"_s);
    // -v is no short form of --version: the whole line is refused as an unknown option, and the
    // rename given with it is not done.
    QTest::newRow("v-is-no-version")
        << QStringList{u"-v"_s, u"--find"_s, u"IMG_"_s, u"--replace"_s, u"X"_s, u"."_s}
        << Action::Refuse << QString() << usageError.arg(u"Unknown option 'v'\\."_s);
    // A rename or an undo opens no window: the window's options would take its FOLDER.
    QTest::newRow("window-option-with-rename")
        << QStringList{u"-style"_s, u"x"_s, u"--find"_s, u"a"_s, u"--replace"_s, u"b"_s, u"/tmp"_s}
        << Action::Refuse << QString()
        << usageError.arg(u"-style is an option of the window, which a rename or an undo does "
                          u"not open\\."_s);
    QTest::newRow("window-option-after-rename")
        << QStringList{u"--find"_s, u"a"_s, u"--replace"_s, u"b"_s, u"-session"_s, u"/tmp"_s}
        << Action::Refuse << QString() << usageError.arg(u"-session is an option of the .*"_s);
    QTest::newRow("window-switch-with-undo")
        << QStringList{u"--undo"_s, u"-reverse"_s} << Action::Refuse << QString()
        << usageError.arg(u"-reverse is an option of .*"_s);
    // The version text is built from the TOLVANE_VERSION the test is compiled with, so this row
    // needs no change when the version changes.
    QTest::newRow("version-long") << QStringList{u"--version"_s} << Action::ShowVersion << QString()
                                  << u"^tolvane %1\n$"_s.arg(QStringLiteral(TOLVANE_VERSION));

    QTest::newRow("undo") << QStringList{u"--undo"_s} << Action::Undo << QString() << u"^$"_s;
    QTest::newRow("undo-with-folder")
        << QStringList{u"--undo"_s, u"photos"_s} << Action::Refuse << QString()
        << usageError.arg(
               u"--undo takes no FOLDER: it undoes the last batch, wherever that was\\."_s);
    QTest::newRow("undo-in-window")
        << QStringList{u"--undo-in-window"_s} << Action::UndoInWindow << QString() << u"^$"_s;
    // --undo accepts -n and --json, and the action stays Undo.
    QTest::newRow("undo-looked-at-first")
        << QStringList{u"--undo"_s, u"-n"_s, u"--json"_s} << Action::Undo << QString() << u"^$"_s;
    QTest::newRow("undo-with-yes")
        << QStringList{u"--undo"_s, u"--yes"_s} << Action::Refuse << QString()
        << usageError.arg(u"--yes goes only with --find and --replace: --undo takes --dry-run "
                          u"and --json alone\\."_s);
    // --undo-in-window accepts neither: the refusal reads as if only a rename could take
    // --dry-run.
    QTest::newRow("undo-in-window-looked-at-first")
        << QStringList{u"--undo-in-window"_s, u"--dry-run"_s} << Action::Refuse << QString()
        << usageError.arg(u"--dry-run goes only with --find and --replace\\."_s);
    QTest::newRow("both-undos") << QStringList{u"--undo"_s, u"--undo-in-window"_s} << Action::Refuse
                                << QString()
                                << usageError.arg(u"--undo and --undo-in-window cannot .*"_s);
    QTest::newRow("unknown-option") << QStringList{u"--undo-all"_s, u"photos"_s} << Action::Refuse
                                    << QString() << usageError.arg(u"Unknown option 'undo-all'."_s);
    // "-hv" is not split into -h and -v; it is reported as one unknown option named "hv".
    QTest::newRow("unknown-short-options") << QStringList{u"-hv"_s} << Action::Refuse << QString()
                                           << usageError.arg(u"Unknown option 'hv'."_s);
    // An unknown option is reported ahead of the rule that --help goes alone, even when --help
    // comes first.
    QTest::newRow("unknown-before-help")
        << QStringList{u"--help"_s, u"--bogus"_s} << Action::Refuse << QString()
        << usageError.arg(u"Unknown option 'bogus'."_s);
    // A Qt option that needs a value and is given last is refused as missing its value; it is not
    // passed over.
    QTest::newRow("qt-option-without-value")
        << QStringList{u"-platform"_s} << Action::Refuse << QString()
        << usageError.arg(u"Missing value after '-platform'."_s);
    // The refusal gives the number of folders, here 2.
    QTest::newRow("two-folders") << QStringList{u"a"_s, u"b"_s} << Action::Refuse << QString()
                                 << usageError.arg(
                                        u"only one FOLDER can be opened; 2 were given."_s);
    // An empty argument is refused; it is not taken to mean that no folder was given.
    QTest::newRow("empty-folder") << QStringList{QString()} << Action::Refuse << QString()
                                  << usageError.arg(u"the FOLDER given is empty."_s);

    const QStringList ab{u"--find"_s, u"a"_s, u"--replace"_s, u"b"_s};
    QTest::newRow("find-without-replace")
        << QStringList{u"--find"_s, u"a"_s} << Action::Refuse << QString()
        << usageError.arg(u"--find needs --replace as well \\(--replace '' removes what is "
                          u"found\\)\\."_s);
    QTest::newRow("replace-without-find")
        << QStringList{u"--replace"_s, u"a"_s, u"-n"_s} << Action::Refuse << QString()
        << usageError.arg(u"--replace needs --find as well .*"_s);
    QTest::newRow("dry-run-without-find")
        << QStringList{u"--dry-run"_s} << Action::Refuse << QString()
        << usageError.arg(u"--dry-run goes only with --find "
                          u"and --replace\\."_s);
    QTest::newRow("json-without-find")
        << QStringList{u"--json"_s, u"photos"_s} << Action::Refuse << QString()
        << usageError.arg(u"--json goes only with --find and --replace\\."_s);
    QTest::newRow("dry-run-with-yes")
        << (ab + QStringList{u"-n"_s, u"-y"_s}) << Action::Refuse << QString()
        << usageError.arg(u"--dry-run and --yes cannot go together: a dry run renames "
                          u"nothing\\."_s);
    // The second --find, given in the "=" form, is counted, and the refusal says how many of each
    // option were given.
    QTest::newRow("find-twice") << (ab + QStringList{u"--find=c"_s}) << Action::Refuse << QString()
                                << usageError.arg(
                                       u"--find was given twice and --replace once: .*"_s);
    QTest::newRow("undo-with-find")
        << (ab + QStringList{u"--undo"_s}) << Action::Refuse << QString()
        << usageError.arg(u"--undo cannot go with --find: .*"_s);
    // A rename takes files as well as a folder: whether they lie in one folder is the rename's to
    // find out, on the disk.
    QTest::newRow("rename-of-two-paths")
        << (ab + QStringList{u"x"_s, u"y"_s}) << Action::Rename << QString() << u"^$"_s;
    // An empty path is refused in a rename just as it is for the window.
    QTest::newRow("rename-in-empty-folder")
        << (ab + QStringList{QString()}) << Action::Refuse << QString()
        << usageError.arg(u"the FOLDER given is empty\\."_s);
    // --find as the last argument has no text, and that is reported even though --replace was
    // given.
    QTest::newRow("find-without-text")
        << QStringList{u"--replace"_s, u"b"_s, u"--find"_s} << Action::Refuse << QString()
        << usageError.arg(u"Missing value after '--find'\\."_s);
}

void CommandLineTest::rename_data() {
    QTest::addColumn<QStringList>("arguments"); // after the program's name
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("replace");
    QTest::addColumn<MatchMode>("mode");
    QTest::addColumn<Confirmation>("confirmation");
    QTest::addColumn<Format>("format");
    QTest::addColumn<QString>("folder");
    const QStringList ab{u"--find"_s, u"a"_s, u"--replace"_s, u"b"_s};
    // The match mode that applies when --first is not given.
    const MatchMode all = MatchMode::AllOccurrences;

    QTest::newRow("ask") << ab << u"a"_s << u"b"_s << all << Confirmation::Ask << Format::Lines
                         << QString();
    // --first, --dry-run and --json each change their own field, and a word after them is taken as
    // the folder.
    QTest::newRow("every-option") << (ab + QStringList{u"--first"_s, u"--dry-run"_s, u"--json"_s,
                                                       u"photos"_s})
                                  << u"a"_s << u"b"_s << MatchMode::FirstOccurrence
                                  << Confirmation::DryRun << Format::JsonLines << u"photos"_s;
    QTest::newRow("short-options") << (QStringList{u"-y"_s} + ab) << u"a"_s << u"b"_s << all
                                   << Confirmation::Yes << Format::Lines << QString();
    // "--find=-x" gives a text that begins with a dash. "--replace=" gives an empty text, which
    // compares equal to the null QString in the row because QString treats null and empty as
    // equal.
    QTest::newRow("texts-with-equals")
        << QStringList{u"--find=-x"_s, u"--replace="_s, u"-n"_s} << u"-x"_s << QString() << all
        << Confirmation::DryRun << Format::Lines << QString();
    // The word after --find or --replace is always its text, even when it looks like an option. So
    // --json and -y change nothing here: confirmation stays Ask and the format stays Lines.
    QTest::newRow("text-after-option-begins-with-dash")
        << QStringList{u"--find"_s, u"--json"_s, u"--replace"_s, u"-y"_s} << u"--json"_s << u"-y"_s
        << all << Confirmation::Ask << Format::Lines << QString();
    // Empty texts are accepted for --find and --replace, unlike an empty folder.
    QTest::newRow("empty-texts") << QStringList{u"--find"_s, QString(), u"--replace"_s, QString()}
                                 << QString() << QString() << all << Confirmation::Ask
                                 << Format::Lines << QString();
    // After "--", "--yes" is a path and not the option, so confirmation stays Ask.
    QTest::newRow("folder-like-an-option")
        << (ab + QStringList{u"--"_s, u"--yes"_s}) << u"a"_s << u"b"_s << all << Confirmation::Ask
        << Format::Lines << u"--yes"_s;
}

// What a rename without a window is asked to do.
void CommandLineTest::rename() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, find);
    QFETCH(QString, replace);
    QFETCH(MatchMode, mode);
    QFETCH(Confirmation, confirmation);
    QFETCH(Format, format);
    QFETCH(QString, folder);
    // The parsers take the full argument list with the program's name first, as main receives it.
    const CommandLine commandLine = parseCommandLine(QStringList{u"tolvane"_s} + arguments);
    QCOMPARE(commandLine.action, Action::Rename);
    // finds and replaces are lists; every row here gives exactly one of each.
    QCOMPARE(commandLine.rename.finds, QStringList{find});
    QCOMPARE(commandLine.rename.replaces, QStringList{replace});
    QCOMPARE(commandLine.rename.mode, mode);
    QCOMPARE(commandLine.rename.confirmation, confirmation);
    QCOMPARE(commandLine.rename.format, format);
    // An empty folder column means no path was given at all, not one empty path; the empty path is
    // a refusal in parse_data.
    QCOMPARE(commandLine.rename.paths, folder.isEmpty() ? QStringList() : QStringList{folder});
}

void CommandLineTest::parse() {
    QFETCH(QStringList, arguments);
    QFETCH(Action, action);
    QFETCH(QString, folder);
    QFETCH(QString, text);
    const CommandLine commandLine = parseCommandLine(QStringList{u"tolvane"_s} + arguments);
    QCOMPARE(commandLine.action, action);
    // Refused rows and help rows carry an empty folder, so this also checks that a refusal keeps
    // no folder.
    QCOMPARE(commandLine.folder, folder);
    // text holds a pattern; the parser's real text is printed when it does not match.
    QVERIFY2(QRegularExpression(text).match(commandLine.text).hasMatch(),
             qPrintable(commandLine.text));
}

void CommandLineTest::windowProgram_data() {
    QTest::addColumn<QStringList>("arguments"); // after the program's name
    QTest::addColumn<Action>("action");         // Refuse where the window's program refuses it
    QTest::addColumn<QString>("folder");
    QTest::newRow("nothing") << QStringList() << Action::OpenWindow << QString();
    QTest::newRow("folder") << QStringList{u"photos"_s} << Action::OpenWindow << u"photos"_s;
    // The window's program also treats words after "--" as the folder, even one named like a
    // rename option.
    QTest::newRow("folder-like-an-option")
        << QStringList{u"--"_s, u"--find"_s} << Action::OpenWindow << u"--find"_s;
    // X's -display and its value, and --reverse, are passed over by the window's parser as they
    // are by tolvane's.
    QTest::newRow("qt-options") << QStringList{u"-display"_s, u":3"_s, u"--reverse"_s, u"a"_s}
                                << Action::OpenWindow << u"a"_s;
    QTest::newRow("undo-in-window")
        << QStringList{u"--undo-in-window"_s} << Action::UndoInWindow << QString();
    // What only `tolvane` answers.
    QTest::newRow("rename") << QStringList{u"--find"_s, u"a"_s, u"--replace"_s, u"b"_s}
                            << Action::Refuse << QString();
    QTest::newRow("undo") << QStringList{u"--undo"_s} << Action::Refuse << QString();
    QTest::newRow("help") << QStringList{u"--help"_s} << Action::Refuse << QString();
    QTest::newRow("undo-in-window-with-folder")
        << QStringList{u"--undo-in-window"_s, u"a"_s} << Action::Refuse << QString();
    QTest::newRow("two-folders") << QStringList{u"a"_s, u"b"_s} << Action::Refuse << QString();
}

// The window's program takes a folder or the undo in boxes, as `tolvane` hands them over, and
// refuses the rest, which `tolvane` answers itself: it never renames or undoes in a terminal.
void CommandLineTest::windowProgram() {
    QFETCH(QStringList, arguments);
    QFETCH(Action, action);
    QFETCH(QString, folder);
    // The window's own parser, under its own program name.
    const CommandLine window = parseWindowCommandLine(QStringList{u"tolvane-window"_s} + arguments);
    QCOMPARE(window.action, action);
    QCOMPARE(window.folder, folder);
    // Every refusal carries the same sentence, whatever was given, and the folder column of these
    // rows is empty.
    if (action == Action::Refuse) {
        QVERIFY2(window.text.contains(u"tolvane-window takes a FOLDER or --undo-in-window"_s),
                 qPrintable(window.text));
        return;
    }
    // For each form the window's program accepts, tolvane's parser must reach the same action and
    // folder, so what tolvane hands over means the same to both.
    const CommandLine handedOver = parseCommandLine(QStringList{u"tolvane"_s} + arguments);
    QCOMPARE(handedOver.action, action);
    QCOMPARE(handedOver.folder, folder);
}

// The help names the program's own options and the argument, and keeps Qt's out of the way.
void CommandLineTest::help() {
    // The program's name is given as a full path, yet the usage line must still name it plain
    // tolvane.
    const QString text = parseCommandLine({u"/usr/bin/tolvane"_s, u"--help"_s}).text;
    QVERIFY2(text.startsWith(u"Usage: tolvane [options] [FOLDER]\n"_s), qPrintable(text));
    for (const QString& named : {u"-h, --help"_s,
                                 u"--version"_s,
                                 u"--undo"_s,
                                 u"FOLDER"_s,
                                 u"FILE..."_s,
                                 u"tolvane(1)"_s,
                                 u"--find <TEXT>"_s,
                                 u"--replace <TEXT>"_s,
                                 u"--first"_s,
                                 u"-n, --dry-run"_s,
                                 u"-y, --yes"_s,
                                 u"--json"_s,
                                 u"--find TEXT --replace TEXT"_s,
                                 u"--undo [--dry-run] [--json]"_s,
                                 u"--undo takes --dry-run"_s,
                                 u"--regex"_s,
                                 u"-i, --ignore-case"_s,
                                 u"--start <N>"_s,
                                 u"--up-to-stop"_s,
                                 u"--color <WHEN>"_s,
                                 u"Exit status: 0 done"_s,
                                 u"Examples:"_s})
        QVERIFY2(text.contains(named), qPrintable(named));
    // None of Qt's options, such as -platform, may show up in the help.
    QVERIFY(!text.contains(u"platform"_s));
    // -v is no short form of --version here, so it is never listed.
    QVERIFY(!text.contains(u"-v,"_s));
    // The help must show no placeholder where the program's name belongs.
    QVERIFY(!text.contains(u"<executable_name>"_s));
    QVERIFY(text.endsWith(u'\n'));
}

void CommandLineTest::program_data() {
    QTest::addColumn<QStringList>("arguments");
    // NAME=value, or NAME alone to leave it out, in an environment without a display
    QTest::addColumn<QStringList>("environment");
    // Where true, standard output goes to /dev/full, where every write fails with ENOSPC, to see
    // how a failed write is reported.
    QTest::addColumn<bool>("outputToFullDisk");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("output"); // patterns for standard output and standard error
    QTest::addColumn<QString>("errors");
    // The one line that replaces Qt's abort when there is no display; %1 says which display was
    // tried and why it failed.
    const QString noDisplay = u"^tolvane: no display to show the window on \\(%1\\)\n$"_s;
    // The help exits with status 0, and only the start of its text is matched.
    QTest::newRow("help") << QStringList{u"--help"_s} << QStringList() << false << 0
                          << u"^Usage: tolvane "_s << u"^$"_s;
    QTest::newRow("version") << QStringList{u"--version"_s} << QStringList() << false << 0
                             << u"^tolvane %1\n$"_s.arg(QStringLiteral(TOLVANE_VERSION)) << u"^$"_s;
    // Usage errors exit with status 2, and only the start of standard error is matched.
    QTest::newRow("unknown-option")
        << QStringList{u"--bogus"_s, u"/tmp"_s} << QStringList() << false << 2 << u"^$"_s
        << u"^tolvane: Unknown option 'bogus'.\n"_s;
    QTest::newRow("two-folders") << QStringList{u"/tmp"_s, u"/"_s} << QStringList() << false << 2
                                 << u"^$"_s << u"^tolvane: only one FOLDER"_s;
    // Writing the help fails, so the status is 1 and the message goes to standard error. Standard
    // output reads as empty because it went to /dev/full.
    QTest::newRow("help-not-written")
        << QStringList{u"--help"_s} << QStringList() << true << 1 << u"^$"_s
        << u"^tolvane: what was to be shown could not be written to standard output\\.\n$"_s;
    // The undo's answer also goes to standard output, so a failed write of it is reported the same
    // way; the pattern leaves open what was being shown.
    QTest::newRow("undo-not-written")
        << QStringList{u"--undo"_s} << QStringList() << true << 1 << u"^$"_s
        << u"^tolvane: .* could not be written to standard output\\.\n$"_s;

    // The window needs a display: without one, one line says which was tried, in place of Qt's
    // abort and its lines about plugins.
    QTest::newRow("window-without-display") << QStringList{u"/tmp"_s} << QStringList() << false << 1
                                            << u"^$"_s << noDisplay.arg(u"DISPLAY is not set"_s);
    // DISPLAY names a display number that no server is expected to serve, so the program reports
    // the connection failure for it.
    QTest::newRow("window-on-x-display-gone")
        << QStringList() << QStringList{u"DISPLAY=:29999"_s} << false << 1 << u"^$"_s
        << noDisplay.arg(u"cannot connect to the X display :29999"_s);
    // A -display given on the command line takes the place of DISPLAY: the message names :29998
    // and not :29999.
    QTest::newRow("window-on-x-display-given-gone")
        << QStringList{u"-display"_s, u":29998"_s} << QStringList{u"DISPLAY=:29999"_s} << false << 1
        << u"^$"_s << noDisplay.arg(u"cannot connect to the X display :29998"_s);
    QTest::newRow("window-on-wayland-display-gone")
        << QStringList()
        << QStringList{u"QT_QPA_PLATFORM=wayland"_s, u"WAYLAND_DISPLAY=tolvane-no-such-display"_s}
        << false << 1 << u"^$"_s
        << noDisplay.arg(u"cannot connect to the Wayland display tolvane-no-such-display"_s);
    // A Wayland session with no WAYLAND_DISPLAY makes the program try wayland-0 in the runtime
    // folder and then X, and the message gives both reasons, in that order.
    QTest::newRow("window-in-wayland-session-without-either")
        << QStringList() << QStringList{u"XDG_SESSION_TYPE=wayland"_s} << false << 1 << u"^$"_s
        << noDisplay.arg(u"cannot connect to the Wayland display wayland-0; DISPLAY is not set"_s);
    // libwayland says so on standard error itself, before the one line.
    QTest::newRow("window-in-wayland-session-without-runtime-folder")
        << QStringList() << QStringList{u"XDG_SESSION_TYPE=wayland"_s, u"XDG_RUNTIME_DIR"_s}
        << false << 1 << u"^$"_s
        << u"^error: XDG_RUNTIME_DIR[^\n]*\n"_s +
               noDisplay
                   .arg(u"cannot connect to the Wayland display wayland-0; DISPLAY is not set"_s)
                   .mid(1);
}

void CommandLineTest::program() {
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    QFETCH(bool, outputToFullDisk);
    QFETCH(int, status);
    QFETCH(QString, output);
    QFETCH(QString, errors);
    // A runtime folder of its own, where no Wayland display is.
    const QTemporaryDir runtime;
    // The child gets the display-free environment and a runtime folder of its own.
    QProcessEnvironment bare = displayless();
    // The runtime folder is an empty temporary folder, so wayland-0 cannot be found there even
    // when the test runs on a Wayland desktop.
    bare.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
    // "NAME=value" is split at its first '=' (section(u'=', 1) keeps any later '=' in the value).
    // A bare NAME is removed, even XDG_RUNTIME_DIR, which was set just above.
    for (const QString& setting : environment) {
        if (setting.contains(u'='))
            bare.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));
        else
            bare.remove(setting);
    }
    QProcess program;
    program.setProcessEnvironment(bare);
    // /dev/full takes standard output only; standard error is still read through the pipe.
    if (outputToFullDisk)
        program.setStandardOutputFile(u"/dev/full"_s);
    // TOLVANE_PROGRAM is the path of the built program, set when the test is compiled.
    program.start(QStringLiteral(TOLVANE_PROGRAM), arguments);
    // Waits up to 60 seconds; a program still waiting for a display past that fails the test here.
    QVERIFY(program.waitForFinished(60000));
    const QString standardOutput = QString::fromUtf8(program.readAllStandardOutput());
    const QString standardError = QString::fromUtf8(program.readAllStandardError());
    // A normal exit rules out a crash or an abort, which is what Qt does when it cannot find a
    // display.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    // The status is compared with QVERIFY2 so that standard error is printed when it differs.
    QVERIFY2(program.exitCode() == status, qPrintable(standardError));
    QVERIFY2(QRegularExpression(output).match(standardOutput).hasMatch(),
             qPrintable(standardOutput));
    QVERIFY2(QRegularExpression(errors).match(standardError).hasMatch(), qPrintable(standardError));
}

void CommandLineTest::undo_data() {
    QTest::addColumn<QString>("before"); // what happened before the undo
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("output"); // patterns; "<folder>" stands for the folder renamed in
    QTest::addColumn<QString>("errors");
    QTest::addColumn<QByteArrayList>("after");
    // Every answer ends by naming the batch by its time, written with digits, dashes, colons and
    // spaces.
    const QString batchOf = u" \\(the batch of [-0-9: ]+\\)\\.\n$"_s;
    // With no journal there is nothing to undo: status 0, and the files keep the names they were
    // made with.
    QTest::newRow("nothing-to-undo") << u"nothing"_s << 0 << u"^There is no batch to undo\\.\n$"_s
                                     << u"^$"_s << QByteArrayList{"a1", "a2", "a3"};
    // The batch renamed a1..a3 to b1..b3, and the undo gives all three their old names back.
    QTest::newRow("whole-batch") << u"batch"_s << 0
                                 << u"^Gave 3 files in \u201c<folder>\u201d their names back"_s +
                                        batchOf
                                 << u"^$"_s << QByteArrayList{"a1", "a2", "a3"};
    // Once a2 exists again, the undo works backwards: it gives b3 back as a3, fails to give b2 its
    // name a2 because a2 is taken, and stops there. b1 is never reached, so 1 of 3 files is done
    // and the status is 1; the folder then holds a2, a3, b1 and b2.
    QTest::newRow("stopped-at-refusal")
        << u"batch, then a2 made again"_s << 1
        << u"^Gave 1 of 3 files in \u201c<folder>\u201d their names back"_s + batchOf
        << u"^tolvane: \u201cb2\u201d could not get its name \u201ca2\u201d back: [\\s\\S]*"
           u"tolvane --undo goes on from there\\.\n$"_s
        << QByteArrayList{"a2", "a3", "b1", "b2"};
    // Only b1 and b2 were renamed and no end was recorded. The undo first says the batch did not
    // finish, then gives those 2 back, ending with a1..a3 and status 0.
    QTest::newRow("cut-short")
        << u"batch cut short"_s << 0
        << u"^The batch of [-0-9: ]+ in \u201c<folder>\u201d did not finish: 2 of 3 files were "
           u"renamed\\. tolvane --undo gives them their names back\\.\nGave 2 files in \u201c<folder>\u201d their names back"_s +
               batchOf
        << u"^$"_s << QByteArrayList{"a1", "a2", "a3"};
    // A damaged record stops the undo before any rename, so b1..b3 stay as the batch left them.
    QTest::newRow("damaged-journal")
        << u"batch, then its record damaged"_s << 1 << u"^$"_s
        << u"^tolvane: nothing was renamed: the undo journal file \u201c.*/00000001\\.batch"
           u"\u201d is damaged\\.\n$"_s
        << QByteArrayList{"b1", "b2", "b3"};
    // A FIFO is named, never read: reading it would wait for a writer that never comes.
    QTest::newRow("end-a-link-to-a-fifo")
        << u"batch, then its end a link to a FIFO"_s << 1 << u"^$"_s
        << u"^tolvane: nothing was renamed: the undo journal file \u201c.*/00000001\\.end\u201d "
           u"is not a regular file of yours, and was left as it is\\.\n$"_s
        << QByteArrayList{"b1", "b2", "b3"};
}

// The real program without a display: what it prints, its exit status, and the names on disk.
void CommandLineTest::undo() {
    QFETCH(QString, before);
    QFETCH(int, status);
    QFETCH(QString, output);
    QFETCH(QString, errors);
    QFETCH(QByteArrayList, after);
    // Default-constructed, the journal lives under the system's temporary folder.
    const testjournal::TemporaryJournal journal;
    QTemporaryDir folder;
    // Every row starts from a1, a2 and a3, each file holding its own name.
    testfiles::writeFiles(folder.path(), {"a1", "a2", "a3"});
    // "batch cut short" must be tested before plain "batch", since it also begins with "batch".
    if (before.startsWith(u"batch cut short"_s))
        testjournal::cutShortBatch(journal.journal(), folder.path(), u"a"_s, u"b"_s, 2);
    else if (before.startsWith(u"batch"_s))
        testjournal::journaledBatch(journal.journal(), folder.path(), u"a"_s, u"b"_s);
    // a2 is made again after the batch renamed it away, so b2 can no longer get its old name back.
    if (before.endsWith(u"a2 made again"_s))
        testfiles::writeFile(folder.path(), "a2");
    if (before.endsWith(u"a FIFO"_s)) {
        // The link takes the end file's own path and points to the FIFO by a relative name, so
        // both stay in the journal folder.
        const QByteArray end = journal.file(1, "end").toUtf8();
        QVERIFY(::unlink(end.constData()) == 0);
        QVERIFY(::mkfifo((end + ".fifo").constData(), 0600) == 0);
        QVERIFY(::symlink("00000001.end.fifo", end.constData()) == 0);
    }
    if (before.endsWith(u"damaged"_s)) {
        // ReadWrite keeps the rest of the file. WriteOnly on a QFile would truncate it, and the
        // undo would then see a record cut short, not a damaged one.
        QFile record(journal.file(1, "batch"));
        QVERIFY(record.open(QIODevice::ReadWrite));
        // One byte at offset 40 is overwritten with 'X', so the record no longer matches its
        // checksum line.
        QVERIFY(record.seek(40));
        QCOMPARE(record.write("X"), 1);
    }

    QProcessEnvironment environment = displayless();
    // The journal lives in <state>/Tolvane. Passing the parent of that folder as XDG_STATE_HOME
    // makes the program read the test's journal and not the user's.
    environment.insert(u"XDG_STATE_HOME"_s, QFileInfo(journal.folder()).path());
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(TOLVANE_PROGRAM), {u"--undo"_s});
    QVERIFY(program.waitForFinished(60000));
    const QString standardOutput = QString::fromUtf8(program.readAllStandardOutput());
    const QString standardError = QString::fromUtf8(program.readAllStandardError());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY2(program.exitCode() == status, qPrintable(standardOutput + standardError));
    // The temporary path is escaped before it goes into the pattern, since characters such as '.'
    // in it would otherwise match anything.
    output.replace(u"<folder>"_s, QRegularExpression::escape(folder.path()));
    QVERIFY2(QRegularExpression(output).match(standardOutput).hasMatch(),
             qPrintable(standardOutput));
    QVERIFY2(QRegularExpression(errors).match(standardError).hasMatch(), qPrintable(standardError));
    // entries() sorts by bytes, so each after list is written in sorted order.
    QCOMPARE(testfiles::entries(folder.path()), after);
}

namespace {

// A medium slow enough that the undo lasts past the moment progress shows.
int slowRename(int oldDirFd, const char* oldName, int newDirFd, const char* newName,
               unsigned int flags) {
    // 3 ms before each rename: 300 renames take close to a second, long enough for progress to
    // show.
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    // Same signature as renameat2, so it can take its place in systemCalls(), and it passes the
    // flags on unchanged.
    return ::renameat2(oldDirFd, oldName, newDirFd, newName, flags);
}

// Whatever can be read from `fd` without waiting.
QByteArray readAvailable(int fd) {
    // The descriptor is expected to be non-blocking. The loop stops at the first read that returns
    // nothing or fails, which includes a read that would have to wait.
    QByteArray read;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        read.append(buffer, got);
    return read;
}

} // namespace

void CommandLineTest::undoProgress_data() {
    QTest::addColumn<bool>("terminal"); // standard error is a terminal, else a file
    QTest::newRow("terminal") << true;
    QTest::newRow("file") << false;
}

// An undo that lasts shows how far it got on standard error where that is a terminal, one line
// written over and cleared at the end; elsewhere nothing but the answer is written.
void CommandLineTest::undoProgress() {
    QFETCH(bool, terminal);
    // Names run from a1000 to a1299, all of four digits, so their byte order is their order of
    // creation.
    constexpr int Lines = 300;
    const testjournal::TemporaryJournal journal;
    QTemporaryDir folder;
    for (int i = 0; i < Lines; ++i)
        testfiles::writeFile(folder.path(), "a" + QByteArray::number(1000 + i));
    // The batch renames all 300 files to b1000..b1299 and records its end, giving the undo that
    // follows a whole batch.
    testjournal::journaledBatch(journal.journal(), folder.path(), u"a"_s, u"b"_s);

    int reader = -1;
    int writer = -1;
    QTemporaryFile file;
    if (terminal) {
        // openpty gives the master side, to read, and the slave side, which is a terminal and
        // becomes standard error.
        QVERIFY(::openpty(&reader, &writer, nullptr, nullptr, nullptr) == 0);
        // Non-blocking, so readAvailable returns once everything written so far has been read.
        QVERIFY(::fcntl(reader, F_SETFL, O_NONBLOCK) == 0);
    } else {
        QVERIFY(file.open());
        // The temporary file keeps its own descriptor: writer is only borrowed here, and it is
        // closed only in the terminal case.
        writer = static_cast<int>(file.handle());
    }
    // Standard output goes to a file of its own, so the answer is kept apart from the progress on
    // standard error.
    QTemporaryFile answers;
    QVERIFY(answers.open());
    // The real standard error and standard output are saved, to be put back once the undo returns.
    const int savedError = ::dup(STDERR_FILENO);
    const int savedOutput = ::dup(STDOUT_FILENO);
    int status = -1;
    {
        const SystemCallsOverride restoreCalls;
        // While the override lives, every rename the undo makes goes through slowRename.
        systemCalls().renameat2 = slowRename;
        QVERIFY(::dup2(writer, STDERR_FILENO) == STDERR_FILENO);
        QVERIFY(::dup2(static_cast<int>(answers.handle()), STDOUT_FILENO) == STDOUT_FILENO);
        // Runs the undo in this process, where the replaced system call and the redirected
        // descriptors apply to it.
        status = undoWithoutWindow(journal.journal());
        // Puts standard error and output back before anything else is printed, so QTest's own
        // messages reach the real streams.
        QVERIFY(::dup2(savedError, STDERR_FILENO) == STDERR_FILENO);
        QVERIFY(::dup2(savedOutput, STDOUT_FILENO) == STDOUT_FILENO);
    }
    ::close(savedError);
    ::close(savedOutput);
    QCOMPARE(status, 0);
    // Some answer must have been written to standard output in both cases.
    QVERIFY(QFile(answers.fileName()).size() > 0);
    // Names starting with "a" sort before those starting with "b", so a first entry of a1000 means
    // the first file got its name back.
    QCOMPARE(testfiles::entries(folder.path()).first(), QByteArray("a1000"));
    if (!terminal) {
        // Where standard error is a file, nothing at all may be written to it.
        QCOMPARE(QFile(file.fileName()).size(), 0);
        return;
    }
    ::close(writer);
    const QByteArray shown = readAvailable(reader);
    ::close(reader);
    // One or more frames, each a carriage return, the count of 300 with an optional part in
    // parentheses, and ESC [ K erasing the rest of the line; then a last carriage return and ESC [
    // K leave the line blank.
    QVERIFY2(QRegularExpression(u"^(\\rGiving [0-9]+ of 300 files their names back( \\([^)]+\\))?"
                                u"\\x1b\\[K)+\\r\\x1b\\[K$"_s)
                 .match(QString::fromUtf8(shown))
                 .hasMatch(),
             shown.constData());
}

// Runs the tests under a QCoreApplication, which needs no display.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_CommandLine.moc"
