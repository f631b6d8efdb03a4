#include "ui/SessionThread.h"

SessionThread::SessionThread(QObject* parent)
    : SessionThread(UndoJournal::ofUser(), parent) {}

SessionThread::SessionThread(UndoJournal journal, QObject* parent)
    : QObject(parent)
    , m_session(std::move(journal)) {
    m_thread.setObjectName(QStringLiteral("Session"));
    m_worker.moveToThread(&m_thread);
    m_thread.start();
}

SessionThread::~SessionThread() {
    // After the work handed over before: a batch ends as it would have, and its end is journaled.
    QMetaObject::invokeMethod(
        &m_worker, [this] { m_thread.quit(); }, Qt::QueuedConnection);
    m_thread.wait();
}
