#pragma once

#include "DirectoryNames.h"
#include "SystemError.h"

#include <QByteArray>
#include <QString>
#include <vector>

// One listed file: the name as shown, and the exact bytes it bears on disk where those are not
// simply the UTF-8 of the shown name.
struct ListedName {
    QString name;
    QByteArray rawName; // null unless `name` does not encode back to the name on disk

    bool decodesExactly() const { return rawName.isNull(); }
    QByteArray nativeName() const { return rawName.isNull() ? name.toUtf8() : rawName; }
};

// The files of one directory as the file view shows them: regular files and symbolic links to
// regular files, without hidden names (those beginning with "."), in natural order. Every
// setPath() and refresh() reads the directory afresh; the sorted order is reused while the
// names read are the same as last time.
class FileList {
public:
    // Lists `path`. On failure the list keeps the directory and names it had.
    Status setPath(const QString& path);
    Status refresh() { return setPath(m_path); }

    const QString& path() const { return m_path; }
    qsizetype count() const { return static_cast<qsizetype>(m_items.size()); }
    const ListedName& item(qsizetype index) const { return m_items[static_cast<size_t>(index)]; }
    const std::vector<ListedName>& items() const { return m_items; }
    // Counts up whenever the names change, so a view can tell a listing that changed nothing.
    quint64 generation() const { return m_generation; }

    // Every entry of the directory as last listed, those the view does not show included. Built
    // on first use after the listing changed.
    const DirectoryNames& directoryNames();

private:
    void takeEntries(const QByteArray& rawListing);

    QString m_path;
    std::vector<ListedName> m_items;
    QByteArray m_rawListing; // every entry as read, tagged, in directory order
    quint64 m_generation = 0;
    DirectoryNames m_names;
    quint64 m_namesGeneration = 0; // the listing m_names was built from; 0 for none
};
