#pragma once

#include "conversation/Conversation.h"
#include "engine/undo/UndoJournal.h"

#include <QPointer>
#include <QWidget>
#include <functional>

// Where a flow tells its user what happened in the window, or with no window behind the boxes:
// news and warnings in message boxes, each shown once the one before it is closed. A window that
// is closing says no more.
class BoxConversation : public Conversation {
public:
    // `relisted` shows what the session found when it listed the folder shown again.
    explicit BoxConversation(QWidget* window,
                             std::function<void(const Status& status)> relisted = {})
        : m_window(window)
        , m_relisted(std::move(relisted)) {}

    void tell(const QString& text) override;
    void warn(const QString& text) override;
    void finished(const QString& done, const QString& stop) override;
    void relisted(const Status& status) override;

    // From now on nothing is told.
    void fallSilent() { m_silent = true; }

private:
    QPointer<QWidget> m_window;
    std::function<void(const Status&)> m_relisted;
    bool m_silent = false;
};

// "tolvane --undo-in-window", the desktop menu's Undo Last Batch: the undo of `tolvane --undo`,
// started where no terminal shows what it says, so it asks first, as Ctrl+Z does, and tells the
// result, in boxes with no window behind them; batches are journaled in `journal`. Handles events
// until the undo has ended and its last box is closed. Returns the exit status of
// `tolvane --undo`, and 0 when the offer is declined.
int undoInBoxes(UndoJournal journal);
