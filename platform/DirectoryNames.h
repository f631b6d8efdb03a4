#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>

// How a file system compares names: byte for byte, or without regard to case (vfat, exfat, ntfs,
// ext4 folders with case folding).
enum class NameComparison { Exact, IgnoresCase };

// The names of every entry of a directory, hidden ones, folders and other entries included,
// compared the way the directory's file system compares them; and the longest name it takes.
class DirectoryNames {
public:
    DirectoryNames() = default;
    DirectoryNames(NameComparison comparison, qsizetype nameMax)
        : m_comparison(comparison)
        , m_nameMax(nameMax) {}

    void insert(QByteArrayView native) { m_keys.insert(key(native)); }
    bool contains(QByteArrayView native) const { return m_keys.contains(key(native)); }

    // What the file system compares: the name itself, or its case-folded form.
    QByteArray key(QByteArrayView native) const;

    qsizetype nameMax() const { return m_nameMax; }

private:
    NameComparison m_comparison = NameComparison::Exact;
    qsizetype m_nameMax = 255;
    QSet<QByteArray> m_keys;
};

class DirectoryHandle;

// How the file system of an open folder compares names, and the longest name it takes.
NameComparison nameComparisonOf(const DirectoryHandle& folder);
qsizetype nameMaxOf(const DirectoryHandle& folder);
