#pragma once

#include "FileList.h"

#include <QListView>

class FileListModel;

// The file view: the files of one directory as FileList lists them, shown in a list that stays
// quick with a hundred thousand lines.
class FileView : public QListView {
    Q_OBJECT

public:
    explicit FileView(QWidget* parent);

    // Lists that directory afresh; on failure the view keeps what it showed.
    Status setPath(const QString& path);
    Status refresh();

    const QString& path() const { return m_files.path(); }
    qsizetype count() const { return m_files.count(); }
    const ListedName& item(qsizetype index) const { return m_files.item(index); }
    const std::vector<ListedName>& items() const { return m_files.items(); }
    const DirectoryNames& directoryNames() { return m_files.directoryNames(); }

private:
    void showCurrentNames();

    FileList m_files;
    FileListModel* m_model;
    quint64 m_shownGeneration = 0;
};
