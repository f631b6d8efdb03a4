/*
 * Reports a flow's outcome in message boxes and drops every message once fallSilent() was called.
 * undoInBoxes() runs an undo with no window behind it, in an event loop of its own that ends when
 * the last box has closed.
 */
#include "ui/BoxConversation.h"

#include "conversation/UndoLastBatch.h"
#include "ui/FlowBoxes.h"
#include "ui/MessageBox.h"
#include "ui/SessionThread.h"

#include <QEventLoop>

void BoxConversation::tell(const QString& text) {
    if (!m_silent)
        MessageBox::tell(m_window, text);
}

void BoxConversation::warn(const QString& text) {
    if (!m_silent)
        MessageBox::warn(m_window, text);
}

void BoxConversation::finished(const QString& done, const QString& stop) {
    // An empty stop text means the flow ended normally.
    if (stop.isEmpty())
        tell(done);
    else
        warn(stop);
}

void BoxConversation::relisted(const Status& status) {
    if (!m_silent && m_relisted)
        m_relisted(status);
}

int undoInBoxes(UndoJournal journal) {
    SessionThread session(std::move(journal));
    BoxConversation boxes(nullptr);
    UndoLastBatch undo(session, boxes, UndoKey::DesktopAction);
    // Its parent is the flow, so the undo deletes it and no pointer needs keeping.
    new FlowBoxes(nullptr, undo);
    // This program's own loop: it ends with the undo's last box.
    QEventLoop loop;
    bool over = false;
    QObject::connect(&undo, &Flow::stageChanged, &loop, [&loop, &over](Flow::Stage stage) {
        if (stage != Flow::Stage::Done)
            return;
        MessageBox::afterBoxes([&loop, &over] {
            over = true;
            loop.quit();
        });
    });
    undo.start();
    // Where start() already reached Done and the boxes were closed, nothing would quit the loop,
    // so it is not entered.
    if (!over)
        loop.exec();
    return undo.exitStatus();
}
