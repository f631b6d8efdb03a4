#pragma once

#include "app/TerminalOutput.h"
#include "conversation/Conversation.h"
#include "conversation/Flow.h"
#include "engine/BatchControl.h"
#include "engine/RenameSession.h"

#include <memory>

class BatchProgress;
class StopOnSignals;

// The terminal's side of a flow: the command was the request, news goes to standard output,
// reasons to standard error. The session runs here, in the program's one thread, so the flow's
// work is done as soon as it is handed over; the terminal's loop answers the flow's question; a
// batch or an undo shows how far it got on standard error where that is a terminal, and Ctrl+C,
// SIGTERM or SIGHUP stop it after the rename in flight. With JsonLines, standard output gets the
// lines as JSON lines for a script, and what is told goes to standard error.
class TerminalConversation : public Conversation, public SessionRunner {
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

    // Runs `flow` to its end and returns its exit status. At its question, writes the notes as
    // reasons and asks on the terminal where it was told to, reading the answer from standard
    // input: "y" or "yes" is yes, and anything else is told as nothing done.
    int drive(Flow& flow);
    // The control that the flows driven here read their stop from.
    const std::shared_ptr<BatchControl>& control() const { return m_control; }

    void perform(std::function<void(RenameSession& session)> work,
                 std::function<void()> done) override {
        work(m_session);
        done();
    }
    void tell(const QString& text) override;
    void warn(const QString& text) override { m_output.error(text); }
    void finished(const QString& done, const QString& stop) override;
    void undoLines(const UndoOffer& offer, const UndoLines& lines, UndoStage stage) override;

    // From now on to the end of the conversation, the signals stop the batch to come, and a
    // question waiting for its answer is answered no: a batch journaled before it is confirmed is
    // then forgotten or stopped, never left half told.
    void stopOnSignals();

    RenameSession& session() { return m_session; }
    TerminalOutput& output() { return m_output; }
    bool allWritten() const { return m_output.allWritten(); }

private:
    bool confirmed(const Flow& flow);
    void runStarted(const Flow& flow);
    void runEnded();

    RenameSession m_session;
    TerminalOutput m_output;
    bool m_json = false;
    Asking m_asking;
    std::shared_ptr<BatchControl> m_control = std::make_shared<BatchControl>();
    std::unique_ptr<StopOnSignals> m_stopOnSignals;
    bool m_signalsForRunAlone = false;
    std::unique_ptr<BatchProgress> m_progress;
};
