#include "app/CommandLine.h"

#include "platform/NativePath.h"

#include <QCommandLineParser>
#include <array>
#include <cstdio>

namespace {

const QString ProgramName = QStringLiteral("tolvane");

// Options that QGuiApplication, QApplication and the X11 platform read from the same arguments.
// They are known here so that they are not refused, and kept out of the help.
constexpr std::array QtOptionsWithValue = {
    "platform",        "platformpluginpath", "platformtheme", "plugin",
    "qwindowgeometry", "qwindowicon",        "qwindowtitle",  "session",
    "display",         "geometry",           "style",         "stylesheet"};
constexpr std::array QtSwitches = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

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
// object yet, so the usage line is written here.
QString helpText(const QCommandLineParser& parser) {
    const QString text = parser.helpText();
    return QStringLiteral("Usage: %1 [options] [FOLDER]").arg(ProgramName) +
           text.mid(text.indexOf(u'\n')) +
           QStringLiteral("\nWithout FOLDER the window opens on the folder that was open at the "
                          "last End.\nSee the manual page %1(1) for the window and its settings.\n")
               .arg(ProgramName);
}

CommandLine refuse(const QString& reason) {
    return {
        CommandLine::Action::Refuse,
        {},
        QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n").arg(ProgramName, reason)};
}

} // namespace

CommandLine parseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Rename many files of one folder by find and replace on their names."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and exit."));
    const QCommandLineOption undo(
        QStringLiteral("undo"),
        QStringLiteral("Give the files of the last batch their names back, without a window, and "
                       "exit."));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(undo);
    addQtOptions(parser);
    parser.addPositionalArgument(QStringLiteral("FOLDER"),
                                 QStringLiteral("The folder to open in place of the saved one."),
                                 QStringLiteral("[FOLDER]"));

    if (!parser.parse(arguments))
        return refuse(parser.errorText());
    if (parser.isSet(help))
        return {CommandLine::Action::ShowHelp, {}, helpText(parser)};
    if (parser.isSet(version)) {
        return {CommandLine::Action::ShowVersion,
                {},
                QStringLiteral("%1 %2\n").arg(ProgramName, QStringLiteral(TOLVANE_VERSION))};
    }
    const QStringList folders = parser.positionalArguments();
    if (parser.isSet(undo)) {
        if (!folders.isEmpty())
            return refuse(QStringLiteral("--undo takes no FOLDER: it undoes the last batch, "
                                         "wherever that was."));
        return {CommandLine::Action::Undo, {}, {}};
    }
    if (folders.size() > 1)
        return refuse(
            QStringLiteral("only one FOLDER can be opened; %1 were given.").arg(folders.size()));
    if (folders.size() == 1 && folders.front().isEmpty())
        return refuse(QStringLiteral("the FOLDER given is empty."));
    return {CommandLine::Action::OpenWindow, folders.value(0), {}};
}

QStringList commandLineArguments(int argc, const char* const* argv) {
    QStringList arguments;
    arguments.reserve(argc);
    for (int i = 0; i < argc; ++i)
        arguments.append(pathFromNative(argv[i])); // a folder keeps its exact bytes
    return arguments;
}

int answerWithoutWindow(const CommandLine& commandLine) {
    const bool refused = commandLine.action == CommandLine::Action::Refuse;
    std::FILE* stream = refused ? stderr : stdout;
    const QByteArray text = commandLine.text.toLocal8Bit();
    const bool written = std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()),
                                     stream) == static_cast<size_t>(text.size()) &&
                         std::fflush(stream) == 0;
    if (refused)
        return ExitUsage;
    return written ? 0 : 1;
}
