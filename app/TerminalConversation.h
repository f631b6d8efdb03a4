#pragma once

#include "app/TerminalOutput.h"
#include "conversation/Conversation.h"
#include "engine/RenameSession.h"

// The terminal's side of a conversation: the command was the request, news goes to standard
// output, reasons to standard error. The session runs here, in the program's one thread; a batch
// or an undo shows how far it got on standard error where that is a terminal, and Ctrl+C, SIGTERM
// or SIGHUP stop it after the rename in flight. With `json`, standard output gets the lines as
// JSON lines for a script, and what is told goes to standard error.
class TerminalConversation : public Conversation {
public:
    explicit TerminalConversation(UndoJournal journal, bool json = false)
        : m_session(std::move(journal))
        , m_json(json) {}

    bool confirm(const QString& /*question*/) override { return true; }
    void tell(const QString& text) override;
    void warn(const QString& text) override { m_output.error(text); }
    void finished(const QString& done, const QString& stop) override;
    void onSession(const SessionWork& work) override { work(m_session); }
    void withProgress(ProgressKind kind, qsizetype total,
                      std::function<QString(qsizetype line)> nameOfLine,
                      const BatchWork& work) override;
    void undoLines(const UndoOffer& offer, const UndoLines& lines, bool foreseen) override;

    TerminalOutput& output() { return m_output; }
    bool allWritten() const { return m_output.allWritten(); }

private:
    RenameSession m_session;
    TerminalOutput m_output;
    bool m_json = false;
};
