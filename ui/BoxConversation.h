#pragma once

#include "conversation/Conversation.h"
#include "engine/undo/UndoJournal.h"

class QWidget;
class SessionThread;

// The boxes' side of a conversation: questions, news and warnings in message boxes modal to a
// window, or with no window behind them; the session's work runs on its own thread meanwhile,
// and a batch or an undo that lasts shows a box with its progress and Stop.
class BoxConversation : public Conversation {
public:
    BoxConversation(QWidget* window, SessionThread& session)
        : m_window(window)
        , m_session(session) {}

    // Asks in one box: the question, then each note on a line of its own.
    bool confirm(const QString& question, const QStringList& notes) override;
    void tell(const QString& text) override;
    void warn(const QString& text) override;
    void finished(const QString& done, const QString& stop) override;
    void onSession(const SessionWork& work) override;
    void withProgress(ProgressKind kind, qsizetype total,
                      std::function<QString(qsizetype line)> nameOfLine,
                      const BatchWork& work) override;

private:
    QWidget* m_window;
    SessionThread& m_session;
};

// "tolvane --undo-in-window", the desktop menu's Undo Last Batch: the undo of `tolvane --undo`,
// started where no terminal shows what it says, so it asks first, as Ctrl+Z does, and tells the
// result, in boxes with no window behind them; batches are journaled in `journal`. Returns the
// exit status of `tolvane --undo`, and 0 when the offer is declined.
int undoInBoxes(UndoJournal journal);
