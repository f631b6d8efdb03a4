#pragma once

#include "platform/DirectoryEntries.h"
#include "platform/DirectoryHandle.h"
#include "platform/DirectoryNames.h"
#include "platform/Failure.h"
#include "platform/FileSystemRules.h"
#include "platform/FolderStamp.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <memory>
#include <optional>
#include <vector>

// One listed file: the name as shown, the exact bytes it bears on disk, whether the one encodes
// back to the other, and what the listing said it is. The name and the bytes are views: a list
// keeps every name it shows in one block of text and every name read in one block of bytes, so a
// folder of a hundred thousand files costs no allocation per name; the bytes of the few names a
// plan takes are copied when it takes them.
struct ListedName {
    QStringView name;
    QByteArrayView bytes; // the name on disk, in the listing; null for a name made in memory
    EntryType type = EntryType::Unknown; // a file, or a link to one
    bool exact = true;                   // `name` encodes back to the name on disk
    quint32 entry = 0; // its place among the entries of the listing, in the folder's order
    ino_t inode = 0;

    bool decodesExactly() const { return exact; }
    // The bytes of a name that `name` does not encode back to; null for the others.
    QByteArrayView rawName() const { return exact ? QByteArrayView() : bytes; }
    // Copied from the listing as read, not encoded again from the text.
    QByteArray nativeName() const { return bytes.isNull() ? name.toUtf8() : bytes.toByteArray(); }
};

// The files of one folder as the file view shows them: regular files and symbolic links to
// regular files, without hidden names (those beginning with "."), in natural order. Every
// setPath() and refresh() opens the folder by its path and reads it afresh; the sorted order is
// reused while the names read are the same as last time. The folder stays open until the next
// listing, so what is planned from the list can be carried out in the folder that was listed.
// A list to be shown is sorted as it is listed, on the thread that lists it, so a thread that
// only shows a copy of it reads it and never orders it. A copy is cheap: it shares the names read,
// which never change once read, so a copy can be read on one thread while the list it was taken
// from lists again on another.
class FileList {
public:
    // Whether each listing is put in the file view's order as it is read (a list to be shown), or
    // left in the folder's order for a plan that orders only the files it takes (a list that is
    // planned once and never shown, as on the command line).
    enum class Order { Sorted, AsRead };
    explicit FileList(Order order = Order::Sorted)
        : m_order(order) {}

    // Whether `a` comes before `b` in the file view: natural order, then the exact code units,
    // then the bytes on disk, so that no two files of a folder are ever equal.
    static bool listedBefore(const ListedName& a, const ListedName& b);

    // Lists `path`. On failure the list keeps the folder and names it had.
    Status setPath(const QString& path);
    // From the next listing on, shows only the files of these names (exact bytes), hidden ones
    // too: the files a user named one by one. What is no file (see entryNature()) is not shown
    // all the same.
    void showOnly(std::vector<QByteArray> names);
    Status refresh() { return setPath(m_path); }
    // Whether the folder's own times vouch that its entries are still those last listed (see
    // FolderStamp): where they do, listing again would find the same.
    bool unchangedSinceListed() const {
        return m_stamp && m_folder && m_stamp->stillOn(m_folder->pathBytes());
    }

    const QString& path() const { return m_path; }
    // The folder as opened for the last listing; null before the first.
    const std::shared_ptr<const DirectoryHandle>& folder() const { return m_folder; }
    // The files in the file view's order, as sorted when they were listed; in the folder's order
    // where the list leaves the order to its plan (Order::AsRead).
    qsizetype count() const { return static_cast<qsizetype>(m_listed->unordered.size()); }
    const ListedName& item(qsizetype index) const {
        const auto at = static_cast<size_t>(index);
        return m_listed->unordered[m_listed->sorted ? (*m_listed->sorted)[at] : at];
    }
    // The places of the files among unorderedItems() in the file view's order; null where the
    // list leaves the order to its plan, or has listed nothing yet.
    const std::vector<quint32>* orderIfSorted() const {
        return m_listed->sorted ? &*m_listed->sorted : nullptr;
    }
    // The same files in the order the folder gave them.
    const std::vector<ListedName>& unorderedItems() const { return m_listed->unordered; }
    // Every entry as last read, in the file system's order, those the view does not show too.
    const std::vector<DirectoryEntry>& entries() const { return m_listed->listing.entries(); }
    // Counts up whenever the names change, so a view can tell a listing that changed nothing.
    quint64 generation() const { return m_generation; }

    // What the folder's file system takes as a name, found when the folder was first listed.
    const FileSystemRules& rules() const { return m_rules; }
    // How the folder compares names, found by looking at it whenever its names changed.
    NameComparison comparison() const { return m_comparison; }

    // Every entry of the folder as last listed, those the view does not show included, compared
    // as the file system compares them. Built on first use after the listing changed.
    const DirectoryNames& directoryNames();

private:
    // One reading of the folder, never changed once made, its order included.
    struct Listed {
        DirectoryListing listing; // every entry as read, in directory order
        QString text; // every name shown, decoded, one after the other: the items' names
        std::vector<ListedName> unordered;          // their raw names point into `listing`
        std::optional<std::vector<quint32>> sorted; // where the list is sorted as listed
    };

    // Takes the listing of `folder`, read at `path` after `stamp` was taken, as the list's own.
    void take(const QString& path, std::shared_ptr<const DirectoryHandle> folder,
              std::optional<FolderStamp> stamp, DirectoryListing listing);
    static std::shared_ptr<Listed> shown(DirectoryListing listing,
                                         const std::vector<QByteArray>* only);

    Order m_order = Order::Sorted;
    std::optional<std::vector<QByteArray>> m_only; // sorted, where the user named the files
    QString m_path;
    std::shared_ptr<const DirectoryHandle> m_folder;
    std::optional<FolderStamp> m_stamp; // taken before the last listing read the folder
    FileSystemRules m_rules;
    NameComparison m_comparison = NameComparison::Exact;
    std::shared_ptr<const Listed> m_listed = std::make_shared<const Listed>();
    quint64 m_generation = 0;
    bool m_listAfresh = true; // the next listing sorts afresh, even of the same names
    std::shared_ptr<const DirectoryNames> m_names = std::make_shared<const DirectoryNames>();
    quint64 m_namesGeneration = 0; // the listing m_names was built from; 0 for none
};
