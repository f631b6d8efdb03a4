#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

// How a file system compares names: byte for byte, or without regard to case (vfat, exfat, ntfs,
// ext4 folders with case folding).
enum class NameComparison { Exact, IgnoresCase };

// The names of every entry of a directory, hidden ones, folders and other entries included,
// compared the way the directory's file system compares them. The keys lie one after the other
// in one block, found through a table of their places: a folder of a hundred thousand names costs
// two allocations, not a hundred thousand.
class DirectoryNames {
public:
    DirectoryNames() = default;
    explicit DirectoryNames(NameComparison comparison)
        : m_comparison(comparison) {}

    // Room for `names` names of `bytes` bytes in all, so that a folder's worth goes in at once.
    void reserve(qsizetype names, qsizetype bytes);
    void insert(QByteArrayView native);
    bool contains(QByteArrayView native) const;

    // What the file system compares: the name itself, or its case-folded form.
    QByteArray key(QByteArrayView native) const;
    // The same, sharing the name's bytes where it is its own key.
    QByteArray key(const QByteArray& native) const {
        return m_comparison == NameComparison::Exact ? native : key(QByteArrayView(native));
    }

    NameComparison comparison() const { return m_comparison; }

private:
    // The slot that holds `key`, or the empty slot where it would go.
    size_t slotOf(QByteArrayView key) const;
    QByteArrayView keyAt(qsizetype place) const;
    void resizeTable(size_t slots);

    NameComparison m_comparison = NameComparison::Exact;
    QByteArray m_block;             // each key as its length (four bytes), then its bytes
    std::vector<qsizetype> m_slots; // a key's place in the block, plus one; 0 for none
    qsizetype m_count = 0;
};

class DirectoryHandle;
struct DirectoryEntry;

// How the file system of an open folder compares names, found by looking: where a listed name
// can be found under another case while that spelling is not listed, case is ignored. This holds
// on FUSE drivers, network shares and case-folding folders alike. A folder with no name to look
// with is judged by its case-folding flag, else by `byKind`, else taken as exact.
NameComparison nameComparisonOf(const DirectoryHandle& folder,
                                const std::vector<DirectoryEntry>& entries,
                                std::optional<NameComparison> byKind);
