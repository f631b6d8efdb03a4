#pragma once

#include "app/TerminalOutput.h"
#include "conversation/Conversation.h"
#include "engine/BatchControl.h"
#include "engine/RenameSession.h"

#include <memory>

class StopOnSignals;

// The terminal's side of a conversation: the command was the request, news goes to standard
// output, reasons to standard error. The session runs here, in the program's one thread; a batch
// or an undo shows how far it got on standard error where that is a terminal, and Ctrl+C, SIGTERM
// or SIGHUP stop it after the rename in flight. With JsonLines, standard output gets the lines as
// JSON lines for a script, and what is told goes to standard error.
class TerminalConversation : public Conversation {
public:
    // Whether a question is put to the user on the terminal, or the command was the answer.
    enum class Asking { No, OnTerminal };

    explicit TerminalConversation(UndoJournal journal, OutputFormat format = OutputFormat::Lines,
                                  Asking asking = Asking::No);
    ~TerminalConversation() override;
    TerminalConversation(const TerminalConversation&) = delete;
    TerminalConversation& operator=(const TerminalConversation&) = delete;
    TerminalConversation(TerminalConversation&&) = delete;
    TerminalConversation& operator=(TerminalConversation&&) = delete;

    // Writes the notes as reasons; asks on the terminal where it was told to, reading the answer
    // from standard input: "y" or "yes" is yes, and anything else is told as nothing done.
    bool confirm(const QString& question, const QStringList& notes) override;
    void tell(const QString& text) override;
    void warn(const QString& text) override { m_output.error(text); }
    void finished(const QString& done, const QString& stop) override;
    void onSession(const SessionWork& work) override { work(m_session); }
    void withProgress(ProgressKind kind, qsizetype total,
                      std::function<QString(qsizetype line)> nameOfLine,
                      const BatchWork& work) override;
    void undoLines(const UndoOffer& offer, const UndoLines& lines, UndoStage stage) override;

    // From now on to the end of the conversation, the signals stop the batch to come, and a
    // question waiting for its answer is answered no: a batch journaled before it is confirmed is
    // then forgotten or stopped, never left half told.
    void stopOnSignals();

    RenameSession& session() { return m_session; }
    TerminalOutput& output() { return m_output; }
    bool allWritten() const { return m_output.allWritten(); }

private:
    RenameSession m_session;
    TerminalOutput m_output;
    bool m_json = false;
    Asking m_asking;
    BatchControl m_control;
    std::unique_ptr<StopOnSignals> m_stopOnSignals;
};
