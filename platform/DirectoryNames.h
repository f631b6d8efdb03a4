#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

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
    // Names that `keeper` keeps in memory for as long as the table lives, as a folder's listing
    // keeps its names: where names compare byte for byte, the table holds none of their bytes.
    DirectoryNames(NameComparison comparison, std::shared_ptr<const void> keeper)
        : m_comparison(comparison)
        , m_keeper(std::move(keeper)) {}

    // Room for `names` names, so that a folder's worth goes in at once.
    void reserve(qsizetype names) { m_keys.reserve(names); }
    void insert(QByteArrayView native) { m_keys.insert(key(native)); }
    // A name whose bytes the keeper given at the start keeps.
    void insertKept(QByteArrayView native);
    bool contains(QByteArrayView native) const;

    // What the file system compares: the name itself, or its case-folded form.
    QByteArray key(QByteArrayView native) const;
    // The same, sharing the name's bytes where it is its own key.
    QByteArray key(const QByteArray& native) const {
        return m_comparison == NameComparison::Exact ? native : key(QByteArrayView(native));
    }

    NameComparison comparison() const { return m_comparison; }

private:
    NameComparison m_comparison = NameComparison::Exact;
    std::shared_ptr<const void> m_keeper;
    QSet<QByteArray> m_keys;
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
