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

const QString ProgramName = QStringLiteral("tolvane");

// Options that QGuiApplication, QApplication and the X11 platform read from the same arguments.
// They are known here so that the window's command line keeps them, and kept out of the help; a
// rename or an undo, which opens no window, refuses them.
constexpr std::array QtOptionsWithValue = {
    "platform",        "platformpluginpath", "platformtheme", "plugin",
    "qwindowgeometry", "qwindowicon",        "qwindowtitle",  "session",
    "display",         "geometry",           "style",         "stylesheet"};
constexpr std::array QtSwitches = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

// The first of Qt's window options given, or nothing.
std::optional<QString> windowOptionGiven(const QCommandLineParser& parser) {
    for (const char* name : QtOptionsWithValue) {
        if (parser.isSet(QString::fromLatin1(name)))
            return QString::fromLatin1(name);
    }
    for (const char* name : QtSwitches) {
        if (parser.isSet(QString::fromLatin1(name)))
            return QString::fromLatin1(name);
    }
    return std::nullopt;
}

void addQtOptions(QCommandLineParser& parser) {
    for (const char* name : QtOptionsWithValue) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setValueName(QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char* name : QtSwitches) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

// The parser names the program after the application object's first argument; there is no such
// object yet, so the usage lines take the place of its own.
QString helpText(const QCommandLineParser& parser) {
    const QString text = parser.helpText();
    return usageLinesText(ProgramName) + text.mid(text.indexOf(u'\n')) + helpNotesText(ProgramName);
}

CommandLine answer(CommandLine::Action action, QString text = {}) {
    CommandLine commandLine;
    commandLine.action = action;
    commandLine.text = std::move(text);
    return commandLine;
}

CommandLine refusal(const QString& reason) {
    return answer(CommandLine::Action::Refuse, usageErrorText(ProgramName, reason));
}

// The options of a rename without a window, and what they ask for.
struct RenameOptions {
    QCommandLineOption find{QStringLiteral("find"), optionHelpText(OptionHelp::Find),
                            QStringLiteral("TEXT")};
    QCommandLineOption replace{QStringLiteral("replace"), optionHelpText(OptionHelp::Replace),
                               QStringLiteral("TEXT")};
    QCommandLineOption first{QStringLiteral("first"), optionHelpText(OptionHelp::First)};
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
    QCommandLineOption upToStop{QStringLiteral("up-to-stop"), optionHelpText(OptionHelp::UpToStop)};
    QCommandLineOption color{QStringLiteral("color"), optionHelpText(OptionHelp::Color),
                             QStringLiteral("WHEN")};

    // The options that go only with --find and --replace, those two aside.
    std::array<const QCommandLineOption*, 9> switches() const {
        return {&first, &dryRun, &yes, &json, &regex, &ignoreCase, &start, &upToStop, &color};
    }

    void addTo(QCommandLineParser& parser) const {
        for (const QCommandLineOption* option : {&find, &replace})
            parser.addOption(*option);
        for (const QCommandLineOption* option : switches())
            parser.addOption(*option);
    }

    // The usage error in the options of a rename, or nothing. `undoing`: --undo was given, which
    // takes --dry-run and --json too.
    std::optional<QString> misuse(const QCommandLineParser& parser, bool undoing) const {
        for (const QCommandLineOption* option : {&find, &replace, &start, &color}) {
            if (parser.values(*option).size() > 1)
                return optionGivenTwiceText(option->names().constLast());
        }
        const bool findGiven = parser.isSet(find);
        const bool replaceGiven = parser.isSet(replace);
        if (findGiven != replaceGiven)
            return findWithoutReplaceText(findGiven ? RenameOption::Find : RenameOption::Replace);
        if (!findGiven) {
            for (const QCommandLineOption* option : switches()) {
                if (!parser.isSet(*option))
                    continue;
                if (!undoing)
                    return optionNeedsFindText(option->names().constLast());
                if (option != &dryRun && option != &json)
                    return optionNotWithUndoText(option->names().constLast());
            }
            return std::nullopt;
        }
        if (parser.isSet(dryRun) && (parser.isSet(yes) || parser.isSet(upToStop)))
            return parser.isSet(yes) ? dryRunWithYesText() : dryRunWithUpToStopText();
        if (parser.isSet(start) && !parser.isSet(regex))
            return startWithoutRegexText();
        if (parser.isSet(start) && !startNumber(parser))
            return badStartText(parser.value(start));
        if (parser.isSet(color) && !colourAsked(parser))
            return badColourText(parser.value(color));
        return std::nullopt;
    }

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

    RenameRequest request(const QCommandLineParser& parser, const QStringList& paths) const {
        RenameRequest request;
        request.find = parser.value(find);
        request.replace = parser.value(replace);
        request.mode = parser.isSet(first) ? MatchMode::FirstOccurrence : MatchMode::AllOccurrences;
        request.rule = {parser.isSet(regex), parser.isSet(ignoreCase),
                        startNumber(parser).value_or(1)};
        if (parser.isSet(dryRun))
            request.confirmation = RenameRequest::Confirmation::DryRun;
        else if (parser.isSet(yes) || parser.isSet(upToStop))
            request.confirmation = RenameRequest::Confirmation::Yes;
        request.upToStop = parser.isSet(upToStop);
        request.format =
            parser.isSet(json) ? RenameRequest::Format::JsonLines : RenameRequest::Format::Lines;
        request.colour = colourAsked(parser).value_or(RenameRequest::Colour::Auto);
        request.paths = paths;
        return request;
    }
};

} // namespace

CommandLine parseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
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
    addQtOptions(parser);
    parser.addPositionalArgument(QStringLiteral("FOLDER"), optionHelpText(OptionHelp::Folder),
                                 QStringLiteral("[FOLDER]"));

    if (!parser.parse(arguments))
        return refusal(parser.errorText());
    // The answers that end the program go alone: what else was given would be dropped unsaid.
    for (const QCommandLineOption* alone : {&help, &version}) {
        if (!parser.isSet(*alone))
            continue;
        if (parser.optionNames().size() > 1 || !parser.positionalArguments().isEmpty())
            return refusal(answerGoesAloneText(alone->names().constLast()));
        if (alone == &help)
            return answer(CommandLine::Action::ShowHelp, helpText(parser));
        return answer(CommandLine::Action::ShowVersion,
                      QStringLiteral("%1 %2\n").arg(ProgramName, QStringLiteral(TOLVANE_VERSION)));
    }
    const QStringList folders = parser.positionalArguments();
    const bool renaming = parser.isSet(renameOptions.find);
    const bool undoing = parser.isSet(undo) || parser.isSet(undoInWindow);
    if (renaming || parser.isSet(undo)) {
        if (const std::optional<QString> option = windowOptionGiven(parser))
            return refusal(windowOptionWithoutWindowText(*option));
    }
    if (renaming && undoing)
        return refusal(undoWithFindText());
    if (const std::optional<QString> misuse =
            renameOptions.misuse(parser, parser.isSet(undo) && !parser.isSet(undoInWindow)))
        return refusal(*misuse);
    if (undoing) {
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
    if (folders.size() > 1 && !renaming)
        return refusal(foldersGivenText(folders.size()));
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

QStringList commandLineArguments(int argc, const char* const* argv) {
    QStringList arguments;
    arguments.reserve(argc);
    for (int i = 0; i < argc; ++i)
        arguments.append(pathFromNative(argv[i])); // a folder keeps its exact bytes
    return arguments;
}

namespace {

int printAnswer(const CommandLine& commandLine) {
    const bool refused = commandLine.action == CommandLine::Action::Refuse;
    std::FILE* stream = refused ? stderr : stdout;
    const QByteArray text = commandLine.text.toLocal8Bit();
    const bool written = std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()),
                                     stream) == static_cast<size_t>(text.size()) &&
                         std::fflush(stream) == 0;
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
    return std::nullopt;
}
