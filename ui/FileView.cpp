#include "FileView.h"

#include "FileNameEncoding.h"

#include <QAbstractListModel>

class FileListModel : public QAbstractListModel {
public:
    FileListModel(const FileList& files, QObject* parent)
        : QAbstractListModel(parent)
        , m_files(files) {}

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(m_files.count());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || role != Qt::DisplayRole)
            return {};
        return displayName(m_files.item(index.row()).name);
    }

    void reset() {
        beginResetModel();
        endResetModel();
    }

private:
    const FileList& m_files;
};

FileView::FileView(QWidget* parent)
    : QListView(parent)
    , m_model(new FileListModel(m_files, this)) {
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setModel(m_model);
}

Status FileView::setPath(const QString& path) {
    Status status = m_files.setPath(path);
    showCurrentNames();
    return status;
}

Status FileView::refresh() {
    Status status = m_files.refresh();
    showCurrentNames();
    return status;
}

// A listing that found the same names as before leaves the view, its scroll position and
// selection alone.
void FileView::showCurrentNames() {
    if (m_files.generation() == m_shownGeneration)
        return;
    m_shownGeneration = m_files.generation();
    m_model->reset();
}
