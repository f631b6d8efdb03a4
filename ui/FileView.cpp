/*
 * Shows a FileList's names through a model that reads the list in place. The model is reset only
 * when the list's generation has moved since the last reset.
 */
#include "ui/FileView.h"

#include "platform/FileNameEncoding.h"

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
        // Each row is read from the list only when the view asks for it, so a long listing is
        // never copied into the model.
        return displayName(m_files.item(index.row()).name.toString());
    }

    void reset() {
        beginResetModel();
        endResetModel();
    }

private:
    const FileList& m_files;
};

FileView::FileView(const FileList& files, QWidget* parent)
    : QListView(parent)
    , m_files(files)
    , m_model(new FileListModel(files, this)) {
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setModel(m_model);
}

// A listing that found the same names as before leaves the view, its scroll position and
// selection as they were.
void FileView::showListing() {
    // m_shownGeneration starts at 0, so a list whose generation is still 0 is taken as already
    // shown.
    if (m_files.generation() == m_shownGeneration)
        return;
    m_shownGeneration = m_files.generation();
    m_model->reset();
}
