#include "app/TerminalConversation.h"

#include "app/BatchProgress.h"
#include "app/JsonLines.h"
#include "app/StopOnSignals.h"
#include "messages/RenameMessages.h"
#include "messages/UndoMessages.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

namespace {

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

} // namespace

// No file list is shown here: the listing stays in the folder's order, and a plan orders only
// the files it takes.
TerminalConversation::TerminalConversation(UndoJournal journal, OutputFormat format, Asking asking)
    : m_session(std::move(journal), FileList::Order::AsRead)
    , m_json(format == OutputFormat::JsonLines)
    , m_asking(asking) {}

TerminalConversation::~TerminalConversation() = default;

bool TerminalConversation::confirm(const QString& question, const QStringList& notes) {
    for (const QString& note : notes)
        m_output.error(note);
    if (m_asking == Asking::No)
        return true;
    if (answeredYes(m_output, question, m_control))
        return true;
    m_output.error(notConfirmedText());
    return false;
}

void TerminalConversation::tell(const QString& text) {
    if (m_json)
        m_output.error(text);
    else
        m_output.line(text);
}

void TerminalConversation::finished(const QString& done, const QString& stop) {
    // The JSON lines' end says what was done.
    if (!m_json)
        m_output.line(done);
    m_output.tellIfLost(listNotWrittenText(done));
    if (!stop.isEmpty())
        m_output.error(stop);
}

void TerminalConversation::stopOnSignals() {
    if (!m_stopOnSignals)
        m_stopOnSignals = std::make_unique<StopOnSignals>(m_control);
}

void TerminalConversation::withProgress(ProgressKind kind, qsizetype total,
                                        std::function<QString(qsizetype line)> /*nameOfLine*/,
                                        const BatchWork& work) {
    // Where no one asked for the signals before, they stop this work alone.
    const bool forThisWorkAlone = !m_stopOnSignals;
    stopOnSignals();
    {
        const BatchProgress progress(m_control,
                                     kind == ProgressKind::Renaming
                                         ? BatchProgress::renaming(total)
                                         : BatchProgress::givingBack(total),
                                     m_output);
        work(m_session, m_control);
    }
    if (forThisWorkAlone)
        m_stopOnSignals.reset();
}

void TerminalConversation::undoLines(const UndoOffer& offer, const UndoLines& lines,
                                     UndoStage stage) {
    const bool foreseen = stage == UndoStage::Foreseen;
    if (m_json) {
        m_output.bytes(undoJsonLines(offer, lines, stage));
    } else if (foreseen) {
        // A few writes of a few dozen kilobytes each, as a rename's plan goes out.
        constexpr qsizetype PartSize = qsizetype{32} * 1024;
        QString part;
        for (qsizetype index = 0; index < static_cast<qsizetype>(lines.steps.size()); ++index) {
            part += undoForecastLineText(lines, index) + u'\n';
            if (part.size() >= PartSize) {
                m_output.text(part);
                part.resize(0);
            }
        }
        m_output.text(part);
    }
    if (foreseen)
        m_output.terminalText(undoDryRunSummaryText(offer, lines) + u'\n');
}
