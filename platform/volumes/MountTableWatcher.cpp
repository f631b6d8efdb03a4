#include "platform/volumes/MountTableWatcher.h"

#include "platform/MountTable.h"

#include <QSocketNotifier>

MountTableWatcher::MountTableWatcher(QObject* parent)
    : QObject(parent)
    , m_table(MountTableFile) {
    if (!m_table.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return;
    // Each poll that reports a change also marks it seen, so one change is told once.
    m_notifier = new QSocketNotifier(m_table.handle(), QSocketNotifier::Exception, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &MountTableWatcher::changed);
}
