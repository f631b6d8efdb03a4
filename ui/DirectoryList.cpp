/*
 * Shows the chain of folders from the root to the current directory, then the folders inside it,
 * through a model that reads the view's lists in place. setPath() opens the folder before changing
 * anything and rebuilds the chain. It lists the folders either at once or through the lister,
 * whose result comes back in showFolders() and is dropped if the view has moved on.
 */
#include "ui/DirectoryList.h"

#include "platform/DirectoryHandle.h"
#include "platform/FileNameEncoding.h"
#include "platform/FolderList.h"
#include "platform/NativePath.h"
#include "ui/IndentedItemDelegate.h"

#include <QAbstractListModel>
#include <QStyle>

// Keeps no rows of its own; the view calls reset() or the add pair around every change to its
// lists.
class DirectoryListModel : public QAbstractListModel {
public:
    DirectoryListModel(const DirectoryList& view, QObject* parent)
        : QAbstractListModel(parent)
        , m_view(view) {}

    int rowCount(const QModelIndex& parent = {}) const override {
        // Chain {"/", "/usr", "/usr/lib"} and two folders inside give five rows: 0–2 are the chain
        // and 3–4 the folders.
        return parent.isValid() ? 0
                                : static_cast<int>(m_view.chain().size() + m_view.folders().size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid())
            return {};
        const auto row = static_cast<qsizetype>(index.row());
        const qsizetype depth = m_view.chain().size();
        const bool inChain = row < depth;
        switch (role) {
        case Qt::DisplayRole:
            return displayPath(inChain ? lastPathPart(m_view.chain()[row])
                                       : m_view.folders()[row - depth]);
        case IndentedItemDelegate::DepthRole:
            // A chain line indents by its row; every folder inside sits one step below the last
            // chain line.
            return static_cast<int>(inChain ? row : depth);
        case Qt::ToolTipRole:
            return displayPath(inChain ? m_view.chain()[row]
                                       : joinPath(m_view.path(), m_view.folders()[row - depth]));
        case Qt::DecorationRole:
            return m_view.style()->standardIcon(inChain ? QStyle::SP_DirOpenIcon
                                                        : QStyle::SP_DirClosedIcon);
        default:
            return {};
        }
    }

    void reset() {
        beginResetModel();
        endResetModel();
    }

    // Call around adding the folders inside, after the chain, to a view that showed none.
    void beginAddingFolders(int count) {
        const auto first = static_cast<int>(m_view.chain().size());
        beginInsertRows({}, first, first + count - 1);
    }
    void endAddingFolders() { endInsertRows(); }

private:
    const DirectoryList& m_view;
};

QString directoryViewPath(const QString& path) {
    return absolutePath(path);
}

DirectoryList::DirectoryList(QWidget* parent)
    : QListView(parent)
    , m_model(new DirectoryListModel(*this, this)) {
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setModel(m_model);
    setItemDelegate(new IndentedItemDelegate(this));
    connect(this, &QListView::activated, this, &DirectoryList::openLine);
}

Status DirectoryList::setPath(const QString& path) {
    const QString target = directoryViewPath(path);
    // Opening a folder is quick wherever it lies; listing one of many entries is not.
    if (const Result<DirectoryHandle> opened = DirectoryHandle::open(target); !opened.ok())
        return opened.error();
    const bool differs = target != m_path;
    m_path = target;
    // With a lister, a new path starts with no folders, and the same path keeps its old ones until
    // the listing arrives.
    if (!m_lister) {
        TRY(folders, listFolders(target));
        m_folders = std::move(folders).value();
    } else if (differs) {
        m_folders.clear();
    }
    m_chain.clear();
    // Prepends each step until parentPath gives back its own input, the root, so "/usr/lib" gives
    // {"/", "/usr", "/usr/lib"}.
    for (QString step = target;; step = parentPath(step)) {
        m_chain.prepend(step);
        if (step == parentPath(step))
            break;
    }
    m_model->reset();
    setCurrentIndex(m_model->index(static_cast<int>(m_chain.size() - 1)));
    if (m_lister) {
        // target travels with the callback, so showFolders can tell a listing for a path the view
        // has since left.
        m_lister(target, [this, target](Result<QStringList> folders) {
            showFolders(target, std::move(folders));
        });
    }
    if (differs)
        Q_EMIT changed();
    return {};
}

// Where the folders cannot be listed after all, the view shows the chain alone: listing the
// folder's files tells why.
void DirectoryList::showFolders(const QString& path, Result<QStringList> folders) {
    if (path != m_path || !folders.ok())
        return;
    // Folders already on show are replaced by a reset, after which the directory's own line is
    // made current again.
    if (!m_folders.isEmpty()) {
        m_folders = std::move(folders).value();
        m_model->reset();
        setCurrentIndex(m_model->index(static_cast<int>(m_chain.size() - 1)));
        return;
    }
    // With no rows to add, beginInsertRows would be given an empty range.
    if (folders.value().isEmpty())
        return;
    // Added after the chain, so the line the user is on stays where it is.
    m_model->beginAddingFolders(static_cast<int>(folders.value().size()));
    m_folders = std::move(folders).value();
    m_model->endAddingFolders();
}

Status DirectoryList::showNearest(const QString& path) {
    QString folder = directoryViewPath(path);
    // Climbs one parent at a time; at the root, the root's own failure is returned.
    for (;;) {
        Status shown = setPath(folder);
        const QString parent = parentPath(folder);
        if (shown.ok() || parent == folder)
            return shown;
        folder = parent;
    }
}

void DirectoryList::openLine(const QModelIndex& index) {
    const auto row = static_cast<qsizetype>(index.row());
    // Rows past the chain index m_folders at row minus chain size, and are joined to the path
    // shown.
    const QString target =
        row < m_chain.size() ? m_chain[row] : joinPath(m_path, m_folders[row - m_chain.size()]);
    const Status status = setPath(target);
    if (!status.ok())
        Q_EMIT openFailed(target, status.error());
}
