#include "ui/BoxConversation.h"

#include "conversation/UndoLastBatch.h"
#include "ui/MessageBox.h"
#include "ui/ProgressBox.h"
#include "ui/SessionThread.h"

#include <memory>

bool BoxConversation::confirm(const QString& question, const QStringList& notes) {
    QString text = question;
    for (const QString& note : notes)
        text += u'\n' + note;
    return MessageBox::confirm(m_window, text) == MessageBox::Answer::Ok;
}

void BoxConversation::tell(const QString& text) {
    MessageBox::tell(m_window, text);
}

void BoxConversation::warn(const QString& text) {
    MessageBox::warn(m_window, text);
}

void BoxConversation::finished(const QString& done, const QString& stop) {
    if (stop.isEmpty())
        tell(done);
    else
        warn(stop);
}

void BoxConversation::onSession(const SessionWork& work) {
    m_session.await([&work](RenameSession& session) {
        work(session);
        return true;
    });
}

void BoxConversation::withProgress(ProgressKind kind, qsizetype total,
                                   std::function<QString(qsizetype line)> nameOfLine,
                                   const BatchWork& work) {
    auto control = std::make_shared<BatchControl>();
    const ProgressBox progress(m_window, kind, total, control, std::move(nameOfLine));
    m_session.await(
        [&work, control](RenameSession& session) {
            work(session, *control);
            return true;
        },
        [&progress] { return progress.isVisible(); });
}

int undoInBoxes(UndoJournal journal) {
    SessionThread session(std::move(journal));
    BoxConversation boxes(nullptr, session);
    return undoLastBatch(boxes, UndoKey::DesktopAction);
}
