#pragma once

#include <QFile>
#include <QObject>

class QSocketNotifier;

// Tells when something is mounted or unmounted in this process's view. The kernel marks the
// open mount table with an exceptional condition after each change, so an idle program waits
// without looking again and again. Where the table cannot be opened, nothing is ever told.
class MountTableWatcher : public QObject {
    Q_OBJECT

public:
    explicit MountTableWatcher(QObject* parent = nullptr);

Q_SIGNALS:
    void changed();

private:
    QFile m_table;
    QSocketNotifier* m_notifier = nullptr;
};
