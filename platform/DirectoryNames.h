#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

struct DirectoryEntry;

// How a file system compares names: byte for byte, or without regard to case (vfat, exfat, ntfs,
// ext4 folders with case folding).
enum class NameComparison { Exact, IgnoresCase };

// The names of every entry of a directory, hidden ones, folders and other entries included,
// compared the way the directory's file system compares them.
class DirectoryNames {
public:
    DirectoryNames() = default;
    explicit DirectoryNames(NameComparison comparison)
        : m_comparison(comparison) {}
    // The names of a folder's entries, which `keeper` keeps in memory for as long as the table
    // lives, as a folder's listing keeps its names: where names compare byte for byte, the table
    // holds only the places of the entries, found by their names' hash.
    DirectoryNames(NameComparison comparison, std::shared_ptr<const void> keeper,
                   const std::vector<DirectoryEntry>& entries);

    // Room for `names` names, so that a folder's worth goes in at once.
    void reserve(qsizetype names) { m_keys.reserve(names); }
    void insert(QByteArrayView native) { m_keys.insert(key(native)); }
    bool contains(QByteArrayView native) const;

    // What the file system compares: the name itself, or its case-folded form.
    QByteArray key(QByteArrayView native) const;
    // The same, sharing the name's bytes where it is its own key.
    QByteArray key(const QByteArray& native) const {
        return m_comparison == NameComparison::Exact ? native : key(QByteArrayView(native));
    }

    NameComparison comparison() const { return m_comparison; }

private:
    bool keeps(QByteArrayView native) const;

    NameComparison m_comparison = NameComparison::Exact;
    std::shared_ptr<const void> m_keeper;
    const std::vector<DirectoryEntry>* m_entries = nullptr; // kept by m_keeper
    std::vector<quint32> m_slots; // one more than an entry's place, by hash; 0 for none
    QSet<QByteArray> m_keys;
};

class DirectoryHandle;

// How the file system of an open folder compares names, found by looking: where a listed name
// can be found under another case while that spelling is not listed, case is ignored. This holds
// on FUSE drivers, network shares and case-folding folders alike. A folder with no name to look
// with is judged by its case-folding flag, else by `byKind`, else taken as exact.
NameComparison nameComparisonOf(const DirectoryHandle& folder,
                                const std::vector<DirectoryEntry>& entries,
                                std::optional<NameComparison> byKind);
