#pragma once

#include "platform/FileList.h"

#include <QListView>

class FileListModel;

// The file view: the files of one folder as a FileList holds them, shown in a list that stays
// quick with a hundred thousand lines. It only shows; the list is listed elsewhere.
class FileView : public QListView {
    Q_OBJECT

public:
    FileView(const FileList& files, QWidget* parent);

    // Call after the list was listed again; a listing that found the same names changes nothing.
    void showListing();

private:
    const FileList& m_files;
    FileListModel* m_model;
    quint64 m_shownGeneration = 0;
};
