#pragma once

#include "platform/UniqueFd.h"

#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>
#include <atomic>
#include <memory>
#include <mutex>

// Tells when the entries of the folder shown change, whoever changed them: a file added, removed
// or renamed by another program; the folder is then listed again whole. A burst of changes comes
// as one, once the folder has been quiet for a moment, or once the first change of the burst has
// waited its longest, so that a folder that never goes quiet is still followed. The kernel
// reports changes made on this machine; a network share changed from elsewhere tells nothing. The
// folder is watched by the exact bytes of its path, whatever they are.
class FolderWatcher : public QObject {
    Q_OBJECT

public:
    explicit FolderWatcher(QObject* parent = nullptr);

    // Watches `folder` in place of the one before; an empty path watches none. Any thread may
    // call it: the kernel takes long to watch a folder of many entries (it looks at each), so
    // the window has it done where the folder is listed.
    void watch(const QString& folder);
    // Forgets the changes not yet told, such as those of the program's own batch.
    void forgetChanges();
    // Tells again after the longest wait, of a change that came while the last was being listed:
    // a folder slow to list is listed with a pause between, never on end.
    void tellAgainLater();

Q_SIGNALS:
    void changed();

private:
    // Takes the events the kernel holds; true where any may be of the folder watched.
    bool readEvents();
    void arrived();
    void tell();

    UniqueFd m_inotify;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::mutex m_watching; // one watch() at a time
    std::atomic<int> m_watch{-1};
    // While watch() waits on the kernel, an event of a watch not yet known may be of the folder.
    std::atomic<bool> m_watchComing{false};
    QTimer m_quiet;
    QTimer m_longest;
};
