#include "app/RenameCommand.h"

#include "app/CommandLine.h"
#include "app/JsonLines.h"
#include "app/StopOnSignals.h"
#include "app/TerminalConversation.h"
#include "conversation/RenameBatch.h"
#include "engine/RenameSession.h"
#include "messages/BatchMessages.h"
#include "messages/FolderMessages.h"
#include "messages/RenameMessages.h"
#include "messages/UndoMessages.h"
#include "messages/UsageMessages.h"
#include "platform/EntryNature.h"
#include "platform/NativePath.h"

#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <variant>

namespace {

constexpr int ExitDone = 0;
constexpr int ExitStopped = 1;

using Confirmation = RenameRequest::Confirmation;

// The terminal's own marks: the stop in bold red, the lines not tried dimmed.
constexpr QByteArrayView StopColour = "\x1b[1;31m";
constexpr QByteArrayView NotTriedColour = "\x1b[2m";
constexpr QByteArrayView PlainColour = "\x1b[0m";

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
        TRY_OR(folder, folderToRename(given),
               folderFailureText(given.isEmpty() ? QStringLiteral(".") : given, folder.error()));
        return RenameTarget{folder.value(), {}};
    }
    RenameTarget target;
    struct stat firstFolder {};
    for (const QString& given : paths) {
        TRY_OR(path, folderToRename(given), folderFailureText(given, path.error()));
        const std::optional<QByteArray> native = nativePath(path.value());
        if (!native)
            return folderFailureText(path.value(), failureFromErrno(EINVAL));
        // A FILE is what the folder's listing would show as one, by the same rule.
        const Result<EntryNature> nature = entryNature(AT_FDCWD, native->constData());
        if (!nature.ok()) {
            if (nature.error().code == ENOENT) {
                // A pattern that matched nothing reaches the program as the shell got it.
                const bool pattern = std::any_of(given.cbegin(), given.cend(), [](QChar c) {
                    return c == u'*' || c == u'?' || c == u'[';
                });
                return pattern ? unmatchedPatternText(given)
                               : missingFileText(path.value(), paths.size() == 1);
            }
            // What cannot be looked at is told as the folder's listing tells it.
            return folderFailureText(path.value(), nature.error());
        }
        if (nature.value().isFolder())
            return folderAmongFilesText(path.value(), nature.value().link);
        if (!nature.value().isFile())
            return notAFileText(path.value(), nature.value());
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

// The terminal's side of a rename: the plan printed as lines or JSON lines, and the batch's
// conversation, whose outcome it prints the same way.
class RenameCommand : public TerminalConversation {
public:
    RenameCommand(const RenameRequest& request, UndoJournal journal)
        : TerminalConversation(std::move(journal), request.format,
                               request.confirmation == Confirmation::Ask ? Asking::OnTerminal
                                                                         : Asking::No)
        , m_request(request) {}

    int run() {
        const int status = decideAndRun();
        output().tellIfLost(outputNotWrittenText());
        return status;
    }

    void showOutcome(const RenamePlan& plan, const ExecutedPlan& executed, bool undoable) override;
    void relisted(const Status& status) override;

private:
    bool json() const { return m_request.format == RenameRequest::Format::JsonLines; }
    int exitStatus(int wanted) const { return allWritten() ? wanted : ExitStopped; }
    int decideAndRun();
    void showPlan();

    const RenameRequest& m_request;
    QString m_folder;
    bool m_colour = false;
};

int RenameCommand::decideAndRun() {
    if (reopenClosedStandardStreams())
        output().markLost();
    if (m_request.confirmation == Confirmation::Ask && ::isatty(STDIN_FILENO) != 1) {
        output().error(noTerminalText());
        return ExitUsage;
    }
    // Globs match names, and dates are written, as the shell and `date` do in the user's
    // language.
    // A locale the system lacks leaves the C one: no failure to tell.
    static_cast<void>(std::setlocale(LC_CTYPE, ""));
    static_cast<void>(std::setlocale(LC_TIME, ""));
    const std::variant<RenameRule, RuleProblem> rule = RenameRule::fromCommandLine(
        m_request.finds, m_request.replaces, m_request.mode, m_request.rule);
    if (const auto* problem = std::get_if<RuleProblem>(&rule)) {
        output().error(ruleProblemText(*problem, m_request.finds.value(problem->rule)));
        return ExitUsage;
    }
    const std::variant<RenameTarget, QString> target = renameTarget(m_request.paths);
    if (const auto* wrong = std::get_if<QString>(&target)) {
        output().error(*wrong);
        return ExitUsage;
    }
    // The command line renames every file that changes, in a safe order.
    session().shapePlans({RenamePlan::Unlimited, true, m_request.skip});
    const auto& [folder, names] = std::get<RenameTarget>(target);
    m_folder = folder;
    if (!names.empty())
        session().showOnlyFiles(names);
    m_colour = !json() && colourWanted(m_request.colour);
    // Batches cut short are told before a new one is journaled on top of them; a dry run
    // changes nothing, the journal included.
    if (m_request.confirmation != Confirmation::DryRun) {
        const std::vector<InterruptedBatch> interrupted = session().settleBatchesCutShort();
        if (!interrupted.empty())
            output().error(interruptedBatchesText(interrupted, UndoKey::Command));
    }
    const Status listed = session().listAndPlan(m_folder, std::get<RenameRule>(rule));
    if (!listed.ok()) {
        output().error(folderFailureText(m_folder, listed.error()));
        return ExitUsage;
    }
    const RenamePlan& plan = session().plan();
    const BatchPrediction& prediction = session().prediction();
    // The numbers given: the plan's lines', and those the names beyond it take.
    if (const std::optional<RuleProblem> overflow =
            plan.rule().whyNumbersDoNotFit(plan.entryCount() + plan.furtherChanges())) {
        output().error(ruleProblemText(*overflow, m_request.finds.value(overflow->rule)));
        return ExitUsage;
    }
    showPlan();
    const bool dryRun = m_request.confirmation == Confirmation::DryRun;
    for (const LeftOut& left : plan.leftOut())
        output().error(leftOutText(left, dryRun));
    const int leftStatus = plan.leftOut().empty() ? ExitDone : ExitStopped;
    if (plan.entryCount() == 0)
        return exitStatus(leftStatus);
    if (dryRun) {
        output().terminalText(dryRunSummaryText(plan, prediction) + u'\n');
        return exitStatus(prediction.stops() ? ExitStopped : leftStatus);
    }
    // A batch that would stop is all or nothing unless the files before the stop were asked
    // for; on a terminal the question asks for those files, where there are any: yes renames
    // them as --up-to-stop does.
    const bool wholeBatchOnly = m_request.confirmation == Confirmation::Yes && !m_request.upToStop;
    const bool nothingToAskFor =
        m_request.confirmation == Confirmation::Ask && prediction.slot == 1;
    if (prediction.stops() && (wholeBatchOnly || nothingToAskFor)) {
        output().error(stopForeseenNothingRenamedText(plan, prediction));
        return exitStatus(ExitStopped);
    }
    // The plan is shown in full, and read, before anything is renamed; a reader that goes
    // before, or a signal, stops the run here, every time alike.
    if (!output().waitUntilRead([] { return caughtStopSignal() != 0; })) {
        output().tellIfLost(planNotWrittenText());
        return ExitStopped;
    }
    if (const int signal = caughtStopSignal()) {
        BatchControl stopped;
        stopped.requestStop(stopSignalFromElsewhere(signal));
        output().error(nothingRenamedText(stopped.whyStopped()));
        return exitStatus(ExitStopped);
    }
    // A signal from here on stops the batch, or answers its question no.
    stopOnSignals();
    RenameBatch batch(*this, *this, UndoKey::Command, control());
    return exitStatus(std::max(drive(batch), leftStatus));
}

void RenameCommand::showPlan() {
    const RenamePlan& plan = session().plan();
    const BatchPrediction& prediction = session().prediction();
    if (json()) {
        output().bytes(planJsonLines(plan, prediction));
        return;
    }
    if (plan.entryCount() == 0) {
        // Files left out by --skip are told on their own.
        if (plan.leftOut().empty())
            output().line(nothingToRenameText(m_folder));
        return;
    }
    // The lines go out a few dozen kilobytes at a time: a few writes, each from the same memory.
    constexpr qsizetype PartSize = qsizetype{32} * 1024;
    QByteArray part;
    part.reserve(PartSize + 1024);
    for (qsizetype slot = 1; slot <= plan.entryCount(); ++slot) {
        const bool marked = m_colour && prediction.stops() && slot >= prediction.slot;
        if (marked)
            part += slot == prediction.slot ? StopColour : NotTriedColour;
        appendPlanLine(part, plan, prediction, slot);
        if (marked)
            part += PlainColour;
        part += '\n';
        if (part.size() >= PartSize) {
            output().bytes(part);
            part.resize(0); // keeps its memory for the next part
        }
    }
    if (plan.furtherChanges() > 0)
        part += (furtherChangesLine(plan) + u'\n').toUtf8();
    output().bytes(part);
}

void RenameCommand::showOutcome(const RenamePlan& plan, const ExecutedPlan& executed,
                                bool undoable) {
    if (json())
        output().bytes(batchJsonLines(plan, executed, undoable));
    else
        output().line(renamedText(executed.report, m_folder));
    // What was renamed is told where it can still be read.
    output().tellIfLost(listNotWrittenText(renamedText(executed.report, m_folder)));
}

void RenameCommand::relisted(const Status& status) {
    if (!status.ok())
        output().error(folderFailureText(m_folder, status.error()));
}

} // namespace

int renameWithoutWindow(const RenameRequest& request, UndoJournal journal) {
    return RenameCommand(request, std::move(journal)).run();
}
