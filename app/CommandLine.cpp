/*
 * Turns the program's arguments into a CommandLine answer and carries out the answers that need no
 * window. parseCommandLine fills one QCommandLineParser with the program's own options, the rename
 * options of RenameOptions and Qt's hidden window options. It then checks in a fixed order: parse
 * errors, help or version alone, window options without a window, an undo with --find, the rename
 * options' misuse, the undo's own rules, and the folders. Each refusal carries usage error text,
 * which runWithoutWindow prints along with the help and the version; it hands undos and renames to
 * their commands. parseWindowCommandLine is a narrower parser for the window's program.
 */
#include "app/CommandLine.h"

#include "app/RenameCommand.h"
#include "app/TerminalOutput.h"
#include "app/UndoCommand.h"
#include "engine/undo/UndoJournal.h"
#include "messages/HelpMessages.h"
#include "messages/RenameMessages.h"
#include "messages/UsageMessages.h"
#include "platform/NativePath.h"

#include <QCommandLineParser>
#include <array>
#include <cstdio>
#include <optional>

namespace {

// Used in the usage lines, the help notes, every refusal and the version line, in place of the
// program's first argument.
const QString ProgramName = QStringLiteral("tolvane");

// Options that QGuiApplication, QApplication and the X11 platform read from the same arguments.
// They are known here so that the window's command line keeps them, and kept out of the help; a
// rename or an undo, which opens no window, refuses them.
constexpr std::array QtOptionsWithValue = {
    "platform",        "platformpluginpath", "platformtheme", "plugin",
    "qwindowgeometry", "qwindowicon",        "qwindowtitle",  "session",
    "display",         "geometry",           "style",         "stylesheet"};
// These take no value, unlike the list above.
constexpr std::array QtSwitches = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

// Qt's -reverse lays the window out right to left; with --find, --reverse orders the files.
constexpr QLatin1StringView ReverseSwitch("reverse");

// Whose -reverse the parser knows: Qt's, for the window, or a rename's, which orders the files.
enum class ReverseOf { Qt, Rename };

// The first of Qt's window options given, or nothing.
std::optional<QString> windowOptionGiven(const QCommandLineParser& parser, ReverseOf reverse) {
    // The options with a value are checked before the switches, and each list in its order, so
    // where several are given the first found here is the one named.
    for (const char* name : QtOptionsWithValue) {
        if (parser.isSet(QString::fromLatin1(name)))
            return QString::fromLatin1(name);
    }
    for (const char* name : QtSwitches) {
        // Where the rename owns --reverse, that name means the rename's switch and is not reported
        // as a window option.
        if (reverse == ReverseOf::Rename && QLatin1StringView(name) == ReverseSwitch)
            continue;
        if (parser.isSet(QString::fromLatin1(name)))
            return QString::fromLatin1(name);
    }
    // None of Qt's options was given.
    return std::nullopt;
}

// Qt's -reverse is left out where a rename's option bears its name.
void addQtOptions(QCommandLineParser& parser, ReverseOf reverse = ReverseOf::Qt) {
    // Each gets a value name, so that the parser takes the next argument as its value, and is
    // hidden from the help.
    for (const char* name : QtOptionsWithValue) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setValueName(QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char* name : QtSwitches) {
        // RenameOptions adds an option of this name, and QCommandLineParser refuses a second
        // option whose name clashes with one added before.
        if (reverse == ReverseOf::Rename && QLatin1StringView(name) == ReverseSwitch)
            continue;
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

// The parser names the program after the application object's first argument; there is no such
// object yet, so the usage lines take the place of its own.
QString helpText(const QCommandLineParser& parser) {
    // Qt's help text opens with its own usage line, which names the program after the missing
    // application object; everything from the first newline on is kept.
    const QString text = parser.helpText();
    return usageLinesText(ProgramName) + text.mid(text.indexOf(u'\n')) + helpNotesText(ProgramName);
}

// Only the action and the text are set; every other field keeps its default.
CommandLine answer(CommandLine::Action action, QString text = {}) {
    CommandLine commandLine;
    commandLine.action = action;
    commandLine.text = std::move(text);
    return commandLine;
}

// printAnswer writes this text to standard error and ends with ExitUsage.
CommandLine refusal(const QString& reason) {
    return answer(CommandLine::Action::Refuse, usageErrorText(ProgramName, reason));
}

// The options of a rename without a window, and what they ask for.
struct RenameOptions {
    // Options built with a third argument take a value, shown in the help under that name; the
    // others are switches.
    QCommandLineOption find{QStringLiteral("find"), optionHelpText(OptionHelp::Find),
                            QStringLiteral("TEXT")};
    QCommandLineOption replace{QStringLiteral("replace"), optionHelpText(OptionHelp::Replace),
                               QStringLiteral("TEXT")};
    QCommandLineOption first{QStringLiteral("first"), optionHelpText(OptionHelp::First)};
    // The long name is given last, so names().constLast() names it in the usage errors; an option
    // with one name gives that one.
    QCommandLineOption dryRun{{QStringLiteral("n"), QStringLiteral("dry-run")},
                              optionHelpText(OptionHelp::DryRun)};
    QCommandLineOption yes{{QStringLiteral("y"), QStringLiteral("yes")},
                           optionHelpText(OptionHelp::Yes)};
    QCommandLineOption json{QStringLiteral("json"), optionHelpText(OptionHelp::Json)};
    QCommandLineOption regex{QStringLiteral("regex"), optionHelpText(OptionHelp::Regex)};
    QCommandLineOption ignoreCase{{QStringLiteral("i"), QStringLiteral("ignore-case")},
                                  optionHelpText(OptionHelp::IgnoreCase)};
    QCommandLineOption start{QStringLiteral("start"), optionHelpText(OptionHelp::Start),
                             QStringLiteral("N")};
    QCommandLineOption step{QStringLiteral("step"), optionHelpText(OptionHelp::Step),
                            QStringLiteral("N")};
    QCommandLineOption include{QStringLiteral("include"), optionHelpText(OptionHelp::Include),
                               QStringLiteral("GLOB")};
    QCommandLineOption exclude{QStringLiteral("exclude"), optionHelpText(OptionHelp::Exclude),
                               QStringLiteral("GLOB")};
    QCommandLineOption sort{QStringLiteral("sort"), optionHelpText(OptionHelp::Sort),
                            QStringLiteral("KEY")};
    // It bears the name of Qt's -reverse, which is why parseCommandLine adds Qt's options with
    // ReverseOf::Rename.
    QCommandLineOption reverse{QString(ReverseSwitch), optionHelpText(OptionHelp::Reverse)};
    QCommandLineOption upToStop{QStringLiteral("up-to-stop"), optionHelpText(OptionHelp::UpToStop)};
    QCommandLineOption color{QStringLiteral("color"), optionHelpText(OptionHelp::Color),
                             QStringLiteral("WHEN")};

    // The options that go only with --find and --replace, those two aside.
    std::array<const QCommandLineOption*, 14> switches() const {
        // The count in the array's type must equal the pointers listed here.
        return {&first,    &dryRun, &yes,  &json,    &regex,   &ignoreCase, &start,
                &upToStop, &color,  &step, &include, &exclude, &sort,       &reverse};
    }

    void addTo(QCommandLineParser& parser) const {
        // --find and --replace are added first, so the help lists them before the switches.
        for (const QCommandLineOption* option : {&find, &replace})
            parser.addOption(*option);
        for (const QCommandLineOption* option : switches())
            parser.addOption(*option);
    }

    // The usage error in the options of a rename, or nothing. `undoing`: --undo was given, which
    // takes --dry-run and --json too.
    std::optional<QString> misuse(const QCommandLineParser& parser, bool undoing) const {
        // These options are read with value(), which yields a single value, so giving one twice is
        // refused.
        for (const QCommandLineOption* option : {&start, &color, &step, &sort}) {
            if (parser.values(*option).size() > 1)
                return optionGivenTwiceText(option->names().constLast());
        }
        const qsizetype finds = parser.values(find).size();
        const qsizetype replaces = parser.values(replace).size();
        // One of the pair given without the other: the error names the one that was given.
        if ((finds == 0) != (replaces == 0))
            return findWithoutReplaceText(finds > 0 ? RenameOption::Find : RenameOption::Replace);
        // Both given but unequal in number, for example two --find and one --replace, which gives
        // findsAndReplacesUnpairedText(2, 1).
        if (finds != replaces)
            return findsAndReplacesUnpairedText(finds, replaces);
        // Without --find, every rename switch is refused, except that under a command-line undo
        // --dry-run and --json pass, and every other switch is refused as not going with an undo.
        if (finds == 0) {
            for (const QCommandLineOption* option : switches()) {
                // Without --find, -reverse is Qt's, for the window.
                if (!parser.isSet(*option) || (option == &reverse && !undoing))
                    continue;
                if (!undoing)
                    return optionNeedsFindText(option->names().constLast());
                if (option != &dryRun && option != &json)
                    return optionNotWithUndoText(option->names().constLast());
            }
            return std::nullopt;
        }
        // --dry-run renames nothing, so it cannot go with --yes or --up-to-stop; where both are
        // given, --yes is named.
        if (parser.isSet(dryRun) && (parser.isSet(yes) || parser.isSet(upToStop)))
            return parser.isSet(yes) ? dryRunWithYesText() : dryRunWithUpToStopText();
        // --start and --step need --regex; each number is checked only after that, and the first
        // failing check gives the error.
        if (parser.isSet(start) && !parser.isSet(regex))
            return startWithoutRegexText();
        if (parser.isSet(start) && !startNumber(parser))
            return badStartText(parser.value(start));
        if (parser.isSet(step) && !parser.isSet(regex))
            return stepWithoutRegexText();
        if (parser.isSet(step) && !stepNumber(parser))
            return badStepText(parser.value(step));
        if (parser.isSet(sort) && !orderAsked(parser))
            return badSortText(parser.value(sort));
        if (parser.isSet(color) && !colourAsked(parser))
            return badColourText(parser.value(color));
        return std::nullopt;
    }

    // An unset --start counts from 1. Non-numbers, negatives, values above twelve digits and a
    // leading '+', even one that parses, are refused: "0" is taken, "+5" is not.
    std::optional<qint64> startNumber(const QCommandLineParser& parser) const {
        if (!parser.isSet(start))
            return 1;
        bool ok = false;
        const qint64 number = parser.value(start).toLongLong(&ok);
        // A counter of up to twelve digits: beyond, no batch of a folder could reach it anyway.
        constexpr qint64 Largest = 999'999'999'999;
        if (!ok || number < 0 || number > Largest || parser.value(start).startsWith(u'+'))
            return std::nullopt;
        return number;
    }

    // An unset --step is 1; it must lie between 1 and nine digits, so "0" and "-2" are refused, as
    // is a leading '+'.
    std::optional<qint64> stepNumber(const QCommandLineParser& parser) const {
        if (!parser.isSet(step))
            return 1;
        bool ok = false;
        const qint64 number = parser.value(step).toLongLong(&ok);
        // A step of 0 numbers every file alike; a counter goes up.
        constexpr qint64 Largest = 999'999'999;
        if (!ok || number < 1 || number > Largest || parser.value(step).startsWith(u'+'))
            return std::nullopt;
        return number;
    }

    // Values are compared exactly: "mtime" is taken, "MTime" gives nothing, which misuse turns
    // into badSortText.
    std::optional<FileOrder> orderAsked(const QCommandLineParser& parser) const {
        const QString value = parser.value(sort);
        if (!parser.isSet(sort) || value == u"name")
            return FileOrder::Name;
        if (value == u"mtime")
            return FileOrder::Modified;
        if (value == u"size")
            return FileOrder::Size;
        if (value == u"taken")
            return FileOrder::Taken;
        return std::nullopt;
    }

    // The same exact comparison: "auto", or no --color, gives Auto; any other word than "always"
    // or "never" gives nothing.
    std::optional<RenameRequest::Colour> colourAsked(const QCommandLineParser& parser) const {
        const QString value = parser.value(color);
        if (!parser.isSet(color) || value == u"auto")
            return RenameRequest::Colour::Auto;
        if (value == u"always")
            return RenameRequest::Colour::Always;
        if (value == u"never")
            return RenameRequest::Colour::Never;
        return std::nullopt;
    }

    // parseCommandLine calls this only after misuse found nothing, so each value_or default here
    // stands only for an option that was not given.
    RenameRequest request(const QCommandLineParser& parser, const QStringList& paths) const {
        RenameRequest request;
        request.finds = parser.values(find);
        request.replaces = parser.values(replace);
        request.mode = parser.isSet(first) ? MatchMode::FirstOccurrence : MatchMode::AllOccurrences;
        request.rule.pattern = parser.isSet(regex);
        request.rule.ignoreCase = parser.isSet(ignoreCase);
        request.rule.start = startNumber(parser).value_or(1);
        request.rule.step = stepNumber(parser).value_or(1);
        request.rule.include = parser.values(include);
        request.rule.exclude = parser.values(exclude);
        request.rule.order = orderAsked(parser).value_or(FileOrder::Name);
        request.rule.reverse = parser.isSet(reverse);
        // --dry-run takes precedence, --up-to-stop implies --yes, and with neither the batch asks
        // first; misuse has already refused --dry-run with either.
        if (parser.isSet(dryRun))
            request.confirmation = RenameRequest::Confirmation::DryRun;
        else if (parser.isSet(yes) || parser.isSet(upToStop))
            request.confirmation = RenameRequest::Confirmation::Yes;
        request.upToStop = parser.isSet(upToStop);
        request.format =
            parser.isSet(json) ? RenameRequest::Format::JsonLines : RenameRequest::Format::Lines;
        request.colour = colourAsked(parser).value_or(RenameRequest::Colour::Auto);
        // parseCommandLine has already refused an empty path and "-" before this.
        request.paths = paths;
        return request;
    }
};

} // namespace

CommandLine parseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    // Single-dash words read as long options, as Qt's own -platform and -reverse are; "-find" then
    // equals "--find", and "-ny" is one unknown option, not -n and -y.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(programDescriptionText());
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  optionHelpText(OptionHelp::Help));
    const QCommandLineOption version(QStringLiteral("version"),
                                     optionHelpText(OptionHelp::Version));
    const QCommandLineOption undo(QStringLiteral("undo"), optionHelpText(OptionHelp::Undo));
    const QCommandLineOption undoInWindow(QStringLiteral("undo-in-window"),
                                          optionHelpText(OptionHelp::UndoInWindow));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(undo);
    parser.addOption(undoInWindow);
    const RenameOptions renameOptions;
    renameOptions.addTo(parser);
    // Added with ReverseOf::Rename, so the rename's --reverse is the only option of that name.
    addQtOptions(parser, ReverseOf::Rename);
    parser.addPositionalArgument(QStringLiteral("FOLDER"), optionHelpText(OptionHelp::Folder),
                                 QStringLiteral("[FOLDER]"));

    // Unknown options and options missing their value end parsing here, with the parser's own
    // error text.
    if (!parser.parse(arguments))
        return refusal(parser.errorText());
    // The answers that end the program go alone: what else was given would be dropped unsaid.
    for (const QCommandLineOption* alone : {&help, &version}) {
        if (!parser.isSet(*alone))
            continue;
        // Any other option or a folder beside --help or --version is refused, since the program
        // would end without doing it.
        if (parser.optionNames().size() > 1 || !parser.positionalArguments().isEmpty())
            return refusal(answerGoesAloneText(alone->names().constLast()));
        if (alone == &help)
            return answer(CommandLine::Action::ShowHelp, helpText(parser));
        // The version line is the program name, then the build's version macro, ending with a
        // newline.
        return answer(CommandLine::Action::ShowVersion,
                      QStringLiteral("%1 %2\n").arg(ProgramName, QStringLiteral(TOLVANE_VERSION)));
    }
    const QStringList folders = parser.positionalArguments();
    // A rename is chosen by --find alone; a --replace without --find is refused by misuse.
    const bool renaming = parser.isSet(renameOptions.find);
    const bool undoing = parser.isSet(undo) || parser.isSet(undoInWindow);
    // Window options are refused for a rename or a command-line undo, never for --undo-in-window,
    // which opens a window.
    if (renaming || parser.isSet(undo)) {
        if (const std::optional<QString> option =
                windowOptionGiven(parser, renaming ? ReverseOf::Rename : ReverseOf::Qt))
            return refusal(windowOptionWithoutWindowText(*option));
    }
    if (renaming && undoing)
        return refusal(undoWithFindText());
    // The undo flag holds only for --undo without --undo-in-window; with --undo-in-window,
    // --dry-run and --json are refused as needing --find, so both undo fields below stay at their
    // defaults for it.
    if (const std::optional<QString> misuse =
            renameOptions.misuse(parser, parser.isSet(undo) && !parser.isSet(undoInWindow)))
        return refusal(*misuse);
    if (undoing) {
        // A folder argument has no meaning for an undo, which acts on the newest batch wherever it
        // was made.
        if (!folders.isEmpty())
            return refusal(QStringLiteral("--undo takes no FOLDER: it undoes the last batch, "
                                          "wherever that was."));
        if (parser.isSet(undo) && parser.isSet(undoInWindow))
            return refusal(bothUndosText());
        CommandLine commandLine = answer(parser.isSet(undo) ? CommandLine::Action::Undo
                                                            : CommandLine::Action::UndoInWindow);
        commandLine.undoDryRun = parser.isSet(renameOptions.dryRun);
        commandLine.undoFormat =
            parser.isSet(renameOptions.json) ? OutputFormat::JsonLines : OutputFormat::Lines;
        return commandLine;
    }
    // Only a rename takes several paths, the files of one folder; the window opens at most one
    // folder.
    if (folders.size() > 1 && !renaming)
        return refusal(foldersGivenText(folders.size()));
    // An empty argument is refused rather than taken as the working directory.
    if (folders.contains(QString()))
        return refusal(emptyFolderGivenText());
    if (renaming && folders.contains(QStringLiteral("-")))
        return refusal(dashIsNoFolderText());
    CommandLine commandLine =
        answer(renaming ? CommandLine::Action::Rename : CommandLine::Action::OpenWindow);
    if (renaming)
        commandLine.rename = renameOptions.request(parser, folders);
    else
        commandLine.folder = folders.value(0);
    return commandLine;
}

// Qt's options are added with ReverseOf::Qt here, so -reverse is Qt's. Every failure, a parse
// error or too many folders, gives the same usage text; with --undo-in-window no folder is
// allowed, otherwise at most one.
CommandLine parseWindowCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption undoInWindow(QStringLiteral("undo-in-window"));
    parser.addOption(undoInWindow);
    addQtOptions(parser);
    const QStringList folders =
        parser.parse(arguments) ? parser.positionalArguments() : QStringList();
    const bool undoing = parser.isSet(undoInWindow);
    if (!parser.errorText().isEmpty() || folders.size() > (undoing ? 0 : 1))
        return refusal(windowProgramUsageText());
    if (undoing)
        return answer(CommandLine::Action::UndoInWindow);
    CommandLine commandLine = answer(CommandLine::Action::OpenWindow);
    commandLine.folder = folders.value(0);
    return commandLine;
}

// Every argument goes through pathFromNative, the program's own name included.
QStringList commandLineArguments(int argc, const char* const* argv) {
    QStringList arguments;
    arguments.reserve(argc);
    for (int i = 0; i < argc; ++i)
        arguments.append(pathFromNative(argv[i])); // a folder keeps its exact bytes
    return arguments;
}

namespace {

// Refusals go to standard error, the help and the version to standard output, in the locale's
// encoding.
int printAnswer(const CommandLine& commandLine) {
    const bool refused = commandLine.action == CommandLine::Action::Refuse;
    std::FILE* stream = refused ? stderr : stdout;
    const QByteArray text = commandLine.text.toLocal8Bit();
    // Written means every byte went out and the flush succeeded; a short write or a failed flush
    // counts as not written.
    const bool written = std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()),
                                     stream) == static_cast<size_t>(text.size()) &&
                         std::fflush(stream) == 0;
    // A refusal ends with ExitUsage whether or not its text could be written.
    if (refused)
        return ExitUsage;
    if (!written) {
        TerminalOutput output;
        output.error(outputNotWrittenText());
        return 1;
    }
    return 0;
}

} // namespace

// Nothing is returned for the two window actions, so the caller goes on to make the window; both
// undos and the rename work on the user's undo journal.
std::optional<int> runWithoutWindow(const CommandLine& commandLine) {
    switch (commandLine.action) {
    case CommandLine::Action::OpenWindow:
    case CommandLine::Action::UndoInWindow:
        return std::nullopt;
    case CommandLine::Action::Undo:
        if (commandLine.undoDryRun)
            return foreseeUndoWithoutWindow(UndoJournal::ofUser(), commandLine.undoFormat);
        return undoWithoutWindow(UndoJournal::ofUser(), commandLine.undoFormat);
    case CommandLine::Action::Rename:
        return renameWithoutWindow(commandLine.rename, UndoJournal::ofUser());
    case CommandLine::Action::ShowHelp:
    case CommandLine::Action::ShowVersion:
    case CommandLine::Action::Refuse:
        return printAnswer(commandLine);
    }
    // Reached only for a value outside the enum's members.
    return std::nullopt;
}
