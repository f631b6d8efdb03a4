#pragma once

#include "platform/UniqueFd.h"

#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>
#include <memory>

// Tells when the entries of the folder shown change, whoever changed them: a file added, removed
// or renamed by another program. A burst of changes comes as one, once the folder has been quiet
// for a moment, or once the first change of the burst has waited its longest, so that a folder
// that never goes quiet is still followed. The kernel reports changes made on this machine; a
// network share changed from elsewhere tells nothing. The folder is watched by the exact bytes of
// its path, whatever they are.
class FolderWatcher : public QObject {
    Q_OBJECT

public:
    explicit FolderWatcher(QObject* parent = nullptr);

    // Watches `folder` in place of the one before; an empty path watches none.
    void watch(const QString& folder);
    // Forgets the changes not yet told, such as those of the program's own batch.
    void forgetChanges();
    // Tells again after the longest wait, of a change that came while the last was being listed:
    // a folder slow to list is listed with a pause between, never on end.
    void tellAgainLater();

Q_SIGNALS:
    void changed();

private:
    // Takes the events the kernel holds; true where any was of the folder watched.
    bool readEvents();
    void arrived();
    void tell();

    UniqueFd m_inotify;
    std::unique_ptr<QSocketNotifier> m_notifier;
    int m_watch = -1;
    QTimer m_quiet;
    QTimer m_longest;
};
