#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

// Tells when the entries of the folder shown change, whoever changed them: a file added, removed
// or renamed by another program. A burst of changes comes as one, once the folder has been quiet
// for a moment. The kernel reports changes made on this machine; a network share changed from
// elsewhere tells nothing.
class FolderWatcher : public QObject {
    Q_OBJECT

public:
    explicit FolderWatcher(QObject* parent = nullptr);

    // Watches `folder` in place of the one before; an empty path watches none.
    void watch(const QString& folder);
    // Forgets the changes not yet told, such as those of the program's own batch.
    void forgetChanges();

Q_SIGNALS:
    void changed();

private:
    QFileSystemWatcher m_watcher;
    QTimer m_quiet;
    QString m_folder;
};
