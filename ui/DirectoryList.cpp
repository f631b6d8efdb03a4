#include "ui/DirectoryList.h"

#include "platform/FileNameEncoding.h"
#include "platform/FolderList.h"
#include "platform/NativePath.h"
#include "ui/IndentedItemDelegate.h"

#include <QAbstractListModel>
#include <QStyle>

class DirectoryListModel : public QAbstractListModel {
public:
    DirectoryListModel(const DirectoryList& view, QObject* parent)
        : QAbstractListModel(parent)
        , m_view(view) {}

    int rowCount(const QModelIndex& parent = {}) const override {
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

private:
    const DirectoryList& m_view;
};

QString directoryViewPath(const QString& path) {
    return cleanAbsolutePath(path);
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
    Result<QStringList> folders = listFolders(target);
    if (!folders.ok())
        return folders.error();
    const bool differs = target != m_path;
    m_path = target;
    m_folders = std::move(folders).value();
    m_chain.clear();
    for (QString step = target;; step = parentPath(step)) {
        m_chain.prepend(step);
        if (step == parentPath(step))
            break;
    }
    m_model->reset();
    setCurrentIndex(m_model->index(static_cast<int>(m_chain.size() - 1)));
    if (differs)
        Q_EMIT changed();
    return {};
}

Status DirectoryList::showNearest(const QString& path) {
    QString folder = directoryViewPath(path);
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
    const QString target =
        row < m_chain.size() ? m_chain[row] : joinPath(m_path, m_folders[row - m_chain.size()]);
    const Status status = setPath(target);
    if (!status.ok())
        Q_EMIT openFailed(target, status.error());
}
