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
#include "platform/NativePath.h"

#include <QStringList>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

namespace {

constexpr int ExitDone = 0;
constexpr int ExitStopped = 1;

using Confirmation = RenameRequest::Confirmation;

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
    const Result<QString> folder = folderToRename(m_request.folder);
    const QString given = m_request.folder.isEmpty() ? QStringLiteral(".") : m_request.folder;
    if (!folder.ok()) {
        m_output.error(folderFailureText(given, folder.error()));
        return ExitUsage;
    }
    m_folder = folder.value();
    // Batches cut short are told before a new one is journaled on top of them; a dry run
    // changes nothing, the journal included.
    if (m_request.confirmation != Confirmation::DryRun) {
        const std::vector<InterruptedBatch> interrupted = m_session.SettleInterruptedBatches();
        if (!interrupted.empty())
            m_output.error(interruptedBatchesText(interrupted, UndoKey::Command));
    }
    const Status listed =
        m_session.listAndPlan(m_folder, {m_request.find, m_request.replace, m_request.mode});
    if (!listed.ok()) {
        m_output.error(folderFailureText(m_folder, listed.error()));
        return ExitUsage;
    }
    showPlan();
    const RenamePlan& plan = m_session.plan();
    const BatchPrediction& prediction = m_session.prediction();
    if (plan.entryCount() == 0)
        return exitStatus(ExitDone);
    if (m_request.confirmation == Confirmation::DryRun) {
        if (prediction.stops())
            m_output.error(predictedStopText(plan, prediction));
        return exitStatus(prediction.stops() ? ExitStopped : ExitDone);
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
        part += planLineText(plan, prediction, slot);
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
