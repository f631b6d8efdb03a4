#pragma once

#include "platform/UniqueFd.h"

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>
#include <memory>
#include <optional>
#include <vector>

// Tells when the entries of the folder shown change, whoever changed them: a file added, removed
// or renamed by another program. A burst of changes comes as one, once the folder has been quiet
// for a moment, or once the first change of the burst has waited its longest, so that a folder
// that never goes quiet is still followed. The kernel reports changes made on this machine; a
// network share changed from elsewhere tells nothing. The folder is watched by the exact bytes of
// its path, whatever they are. It also tells which names changed, where the kernel said them all.
class FolderWatcher : public QObject {
    Q_OBJECT

public:
    explicit FolderWatcher(QObject* parent = nullptr);

    // Watches `folder` in place of the one before; an empty path watches none.
    void watch(const QString& folder);
    // Forgets the changes not yet told, such as those of the program's own batch. Since changes
    // may have come meanwhile unseen, the next change told is of the whole folder.
    void forgetChanges();
    // The names of the entries created, removed, renamed or changed since the last call, or
    // nothing where the whole folder may have changed: the first time after watch() or
    // forgetChanges(), after events were lost, or where the folder itself changed.
    std::optional<std::vector<QByteArray>> takeChangedNames();
    // Tells again after the longest wait, of a change that came while the last was being listed:
    // a folder slow to list is listed with a pause between, never on end.
    void tellAgainLater();

Q_SIGNALS:
    void changed();

private:
    // Takes the events the kernel holds, and the names they tell; true where any was of the
    // folder watched.
    bool readEvents();
    void noteWholeFolder();
    void arrived();
    void tell();

    UniqueFd m_inotify;
    std::unique_ptr<QSocketNotifier> m_notifier;
    int m_watch = -1;
    bool m_wholeFolder = true; // whether the names below may miss a change
    std::vector<QByteArray> m_names;
    QTimer m_quiet;
    QTimer m_longest;
};
