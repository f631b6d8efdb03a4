#include "app/RenameCommand.h"

#include "app/BatchProgress.h"
#include "app/CommandLine.h"
#include "app/JsonLines.h"
#include "app/StopOnSignals.h"
#include "app/TerminalOutput.h"
#include "engine/RenameSession.h"
#include "messages/BatchMessages.h"
#include "messages/FolderMessages.h"
#include "messages/RenameMessages.h"
#include "messages/UndoMessages.h"
#include "messages/UsageMessages.h"
#include "platform/NativePath.h"

#include <QStringList>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>
#include <variant>

namespace {

constexpr int ExitDone = 0;
constexpr int ExitStopped = 1;

using Confirmation = RenameRequest::Confirmation;

// The terminal's own marks: the stop in bold red, the lines not tried dimmed.
constexpr QStringView StopColour = u"\x1b[1;31m";
constexpr QStringView NotTriedColour = u"\x1b[2m";
constexpr QStringView PlainColour = u"\x1b[0m";

// A standard stream closed before the start would otherwise be the next file the program opens,
// a journal record, say, and what is printed would land in it. Each closed one is opened on
// /dev/null instead; returns whether standard output was one of them.
bool reopenClosedStandardStreams() {
    bool outputClosed = false;
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        outputClosed = outputClosed || fd == STDOUT_FILENO;
        const int opened = ::open("/dev/null", O_RDWR);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
    return outputClosed;
}

// The folder to rename in: FOLDER made absolute against the working directory, as the window
// opens it, or the working directory itself.
Result<QString> folderToRename(const QString& given) {
    if (!given.startsWith(u'/') && currentDirectory().isEmpty())
        return failureFromErrno(errno);
    return absolutePath(given);
}

// What a rename's paths name: the folder to rename in, and where FILEs were given, their names.
struct RenameTarget {
    QString folder;
    std::vector<QByteArray> names; // empty for every file of the folder
};

// The folder, or the files of one folder, that the paths given name; the error to print, or
// nothing where the folder's own listing will tell what is wrong with it.
std::variant<RenameTarget, QString> renameTarget(const QStringList& paths) {
    if (paths.size() <= 1 && (paths.isEmpty() || isFolder(paths.front()))) {
        const QString given = paths.value(0);
        const Result<QString> folder = folderToRename(given);
        if (!folder.ok())
            return folderFailureText(given.isEmpty() ? QStringLiteral(".") : given, folder.error());
        return RenameTarget{folder.value(), {}};
    }
    RenameTarget target;
    struct stat firstFolder {};
    for (const QString& given : paths) {
        const Result<QString> path = folderToRename(given);
        if (!path.ok())
            return folderFailureText(given, path.error());
        const std::optional<QByteArray> native = nativePath(path.value());
        struct stat status {};
        if (!native || ::lstat(native->constData(), &status) != 0) {
            // What cannot be looked at is told as the folder's listing tells it.
            return folderFailureText(path.value(), failureFromErrno(native ? errno : EINVAL));
        }
        if (S_ISDIR(status.st_mode))
            return folderAmongFilesText(path.value());
        if (!S_ISREG(status.st_mode) && !(S_ISLNK(status.st_mode) && !isFolder(path.value())))
            return notAFileText(path.value());
        // One folder by two paths (a link to it) is one folder.
        const QString folder = parentPath(path.value());
        struct stat folderStatus {};
        const std::optional<QByteArray> folderNative = nativePath(folder);
        if (!folderNative || ::stat(folderNative->constData(), &folderStatus) != 0)
            return folderFailureText(folder, failureFromErrno(folderNative ? errno : EINVAL));
        if (target.folder.isEmpty()) {
            target.folder = folder;
            firstFolder = folderStatus;
        } else if (folderStatus.st_dev != firstFolder.st_dev ||
                   folderStatus.st_ino != firstFolder.st_ino) {
            return filesInTwoFoldersText(target.folder, folder);
        }
        target.names.push_back(nativePath(lastPathPart(path.value())).value_or(QByteArray()));
    }
    return target;
}

// Whether the lines of the plan are coloured: asked for, or on a terminal where NO_COLOR is not
// set to anything.
bool colourWanted(RenameRequest::Colour asked) {
    switch (asked) {
    case RenameRequest::Colour::Always:
        return true;
    case RenameRequest::Colour::Never:
        return false;
    case RenameRequest::Colour::Auto:
        break;
    }
    const char* noColour = std::getenv("NO_COLOR");
    return ::isatty(STDOUT_FILENO) == 1 && (noColour == nullptr || *noColour == '\0');
}

// Asks on the terminal and reads the answer from standard input: "y" or "yes" is yes. A stop
// asked for by a signal, or the end of the input, is no. The signals are held back but while
// the answer is awaited, so that one that comes just before the wait still ends it.
bool answeredYes(TerminalOutput& output, const QString& question, const BatchControl& control) {
    sigset_t stopping;
    sigset_t unblocked;
    sigemptyset(&stopping);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&stopping, signal);
    ::pthread_sigmask(SIG_BLOCK, &stopping, &unblocked);
    output.terminalText(question);
    QByteArray answer;
    bool lineEnded = false;
    while (!lineEnded && !control.stopRequested()) {
        pollfd input{STDIN_FILENO, POLLIN, 0};
        if (::ppoll(&input, 1, nullptr, &unblocked) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        char c = 0;
        if (::read(STDIN_FILENO, &c, 1) != 1)
            break;
        lineEnded = c == '\n';
        if (!lineEnded)
            answer += c;
    }
    ::pthread_sigmask(SIG_SETMASK, &unblocked, nullptr);
    // The terminal echoed no line break for Ctrl+C or Ctrl+D.
    if (!lineEnded)
        output.terminalText(QStringLiteral("\n"));
    const QByteArray word = answer.trimmed().toLower();
    return lineEnded && !control.stopRequested() && (word == "y" || word == "yes");
}

class RenameCommand {
public:
    RenameCommand(const RenameRequest& request, UndoJournal journal)
        : m_request(request)
        , m_session(std::move(journal)) {}

    int run();

private:
    bool json() const { return m_request.format == RenameRequest::Format::JsonLines; }
    int exitStatus(int wanted) const { return m_output.allWritten() ? wanted : ExitStopped; }
    void showPlan();
    int carryOut();
    void showNotes(const Status& journaled);
    int showResult(const ExecutedPlan& executed, bool undoable);

    const RenameRequest& m_request;
    RenameSession m_session;
    TerminalOutput m_output;
    QString m_folder;
    bool m_colour = false;
};

int RenameCommand::run() {
    // A closed pipe is told by the write that fails, not by a signal that ends the program.
    static_cast<void>(std::signal(SIGPIPE, SIG_IGN));
    if (reopenClosedStandardStreams())
        m_output.markLost();
    if (m_request.confirmation == Confirmation::Ask && ::isatty(STDIN_FILENO) != 1) {
        m_output.error(noTerminalText());
        return ExitUsage;
    }
    const std::variant<RenameRule, RuleProblem> rule = RenameRule::fromCommandLine(
        m_request.find, m_request.replace, m_request.mode, m_request.rule);
    if (const auto* problem = std::get_if<RuleProblem>(&rule)) {
        m_output.error(ruleProblemText(*problem, m_request.find));
        return ExitUsage;
    }
    const std::variant<RenameTarget, QString> target = renameTarget(m_request.paths);
    if (const auto* wrong = std::get_if<QString>(&target)) {
        m_output.error(*wrong);
        return ExitUsage;
    }
    const auto& [folder, names] = std::get<RenameTarget>(target);
    m_folder = folder;
    if (!names.empty())
        m_session.showOnlyFiles(names);
    m_colour = !json() && colourWanted(m_request.colour);
    // Batches cut short are told before a new one is journaled on top of them; a dry run
    // changes nothing, the journal included.
    if (m_request.confirmation != Confirmation::DryRun) {
        const std::vector<InterruptedBatch> interrupted = m_session.SettleInterruptedBatches();
        if (!interrupted.empty())
            m_output.error(interruptedBatchesText(interrupted, UndoKey::Command));
    }
    const Status listed = m_session.listAndPlan(m_folder, std::get<RenameRule>(rule));
    if (!listed.ok()) {
        m_output.error(folderFailureText(m_folder, listed.error()));
        return ExitUsage;
    }
    const RenamePlan& plan = m_session.plan();
    const BatchPrediction& prediction = m_session.prediction();
    if (const std::optional<RuleProblem> overflow =
            plan.rule().whyNumbersDoNotFit(plan.entryCount())) {
        m_output.error(ruleProblemText(*overflow, m_request.find));
        return ExitUsage;
    }
    showPlan();
    if (plan.entryCount() == 0)
        return exitStatus(ExitDone);
    if (m_request.confirmation == Confirmation::DryRun) {
        m_output.terminalText(dryRunSummaryText(plan, prediction) + u'\n');
        return exitStatus(prediction.stops() ? ExitStopped : ExitDone);
    }
    // A batch that would stop is all or nothing unless the files before the stop were asked
    // for; on a terminal the question tells of the stop, and the answer decides.
    if (prediction.stops() && m_request.confirmation == Confirmation::Yes && !m_request.upToStop) {
        m_output.error(stopForeseenNothingRenamedText(plan, prediction));
        return exitStatus(ExitStopped);
    }
    if (!m_output.allWritten()) {
        m_output.error(planNotWrittenText());
        return ExitStopped;
    }
    return carryOut();
}

void RenameCommand::showPlan() {
    const RenamePlan& plan = m_session.plan();
    const BatchPrediction& prediction = m_session.prediction();
    if (json()) {
        m_output.bytes(planJsonLines(plan, prediction));
        return;
    }
    if (plan.entryCount() == 0) {
        m_output.line(nothingToRenameText(m_folder));
        return;
    }
    // The lines go out a few dozen kilobytes at a time: a few writes, each from the same memory.
    constexpr qsizetype PartSize = qsizetype{32} * 1024;
    QString part;
    part.reserve(PartSize + 1024);
    for (qsizetype slot = 1; slot <= plan.entryCount(); ++slot) {
        const bool marked = m_colour && prediction.stops() && slot >= prediction.slot;
        if (marked)
            part += slot == prediction.slot ? StopColour : NotTriedColour;
        part += planLineText(plan, prediction, slot);
        if (marked)
            part += PlainColour;
        part += u'\n';
        if (part.size() >= PartSize) {
            m_output.text(part);
            part.resize(0); // keeps its memory for the next part
        }
    }
    if (plan.furtherChanges() > 0)
        part += furtherChangesLine(plan) + u'\n';
    m_output.text(part);
}

int RenameCommand::carryOut() {
    BatchControl control;
    const StopOnSignals stopOnSignals(control);
    const Status journaled = m_session.RecordBatch();
    showNotes(journaled);
    if (m_request.confirmation == Confirmation::Ask &&
        !answeredYes(m_output, terminalQuestion(m_session.plan()), control)) {
        m_session.ForgetBatch();
        m_output.error(notConfirmedText());
        return ExitStopped;
    }
    ExecutedPlan executed;
    {
        const BatchProgress progress(
            control, BatchProgress::renaming(m_session.plan().entryCount()), m_output);
        executed = m_session.runBatch(&control);
    }
    return showResult(executed, journaled.ok());
}

// What the window's confirmation says after its question, before the question is asked.
void RenameCommand::showNotes(const Status& journaled) {
    if (m_session.batchMayReplaceNewFiles())
        m_output.error(mayReplaceNewFilesText());
    if (m_session.prediction().stops())
        m_output.error(predictedStopText(m_session.plan(), m_session.prediction()));
    if (!journaled.ok())
        m_output.error(unjournaledBatchText(journaled.error()));
}

int RenameCommand::showResult(const ExecutedPlan& executed, bool undoable) {
    const BatchReport& report = executed.report;
    if (json())
        m_output.bytes(batchJsonLines(m_session.plan(), executed, undoable));
    else
        m_output.line(renamedText(report, m_folder));
    if (report.refusal)
        m_output.error(refusalText(report));
    if (!executed.discrepancies.empty())
        m_output.error(discrepancyText(executed.discrepancies));
    if (!executed.relisted.ok())
        m_output.error(folderFailureText(m_folder, executed.relisted.error()));
    const bool done = !report.refusal && executed.discrepancies.empty();
    return exitStatus(done ? ExitDone : ExitStopped);
}

} // namespace

int renameWithoutWindow(const RenameRequest& request, UndoJournal journal) {
    return RenameCommand(request, std::move(journal)).run();
}
