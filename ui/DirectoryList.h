#pragma once

#include "platform/Failure.h"

#include <QListView>
#include <QStringList>
#include <functional>

class DirectoryListModel;

// The directory view: the chain of folders from the root down to the directory shown, then the
// folders inside it, each line indented by its depth and holding the folder's name alone.
// Opening a line (double click or Enter) shows that folder. Whenever the
// directory shown changes, changed() is emitted before the change returns.
class DirectoryList : public QListView {
    Q_OBJECT

public:
    // Lists the folders inside `path` away from the window's thread, and later hands what it
    // found to `done` on that thread.
    using FolderLister = std::function<void(const QString& path,
                                            std::function<void(Result<QStringList> folders)> done)>;

    explicit DirectoryList(QWidget* parent);

    // A folder of many entries takes a while to list: with a lister, the view shows the folder at
    // once and the folders inside it when they have been listed. Without one it lists them itself.
    void listFoldersWith(FolderLister lister) { m_lister = std::move(lister); }

    const QString& path() const { return m_path; }

    // Shows `path`, emitting changed() when it differs from the directory shown. A path that
    // cannot be opened is refused and the view keeps showing what it showed.
    Status setPath(const QString& path);
    // Shows `path`, or where it cannot be opened the nearest folder above it that can.
    Status showNearest(const QString& path);

    // The lines of the view: the chain first, then the folders inside.
    const QStringList& chain() const { return m_chain; }
    const QStringList& folders() const { return m_folders; }

Q_SIGNALS:
    void changed();
    // The user opened a line whose folder could not be opened.
    void openFailed(const QString& path, const Failure& why);

private:
    void openLine(const QModelIndex& index);
    void showFolders(const QString& path, Result<QStringList> folders);

    FolderLister m_lister;
    QString m_path;
    QStringList m_chain;   // full paths, root first
    QStringList m_folders; // names inside m_path
    DirectoryListModel* m_model;
};

// The path as the directory view gives it: absolute, without "." or ".." parts (each resolved as
// the system resolves it), and without a trailing separator except at the root.
QString directoryViewPath(const QString& path);
