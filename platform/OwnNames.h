#pragma once

#include <QByteArray>
#include <optional>
#include <vector>

class DirectoryHandle;
struct DirectoryEntry;

// The names the program gives entries of its own in a user's folder during one batch or undo: a
// file on its way through a rename in two steps, one temporary name for each line, and the two
// files of the probe that finds how renames work there. They all derive from one number, which
// the undo journal keeps with the batch, so that whatever a kill leaves under them can be found
// again by the next start and by the undo. The temporary name is one the file view shows: a file
// of the user's left under it is never hidden.
class OwnNames {
public:
    explicit OwnNames(quint64 token);
    // Names with a number of their own, never 0.
    static OwnNames fresh();

    quint64 token() const { return m_token; }
    // "tolvane-<token>-<line>.tmp", the token in 16 hexadecimal digits.
    QByteArray temporary(qsizetype line) const;
    // "tolvane-<token>-<line>-cycle.tmp": where a file of a cycle of names (a swap, a rotation)
    // waits while the others take their names; line is the batch's line that puts it there.
    QByteArray cycleStep(qsizetype line) const;
    // ".tolvane-<token>-probe1" and "...-probe2".
    QByteArray probe(int which) const;

    // The line a temporary name of these names stands for, or nothing for another name.
    std::optional<qsizetype> lineOfTemporary(QByteArrayView name) const;
    bool isProbe(QByteArrayView name) const;
    bool isCycleStep(QByteArrayView name) const;
    // Whether the name is a probe's, of these names or of any other.
    static bool isAnyProbe(QByteArrayView name);

private:
    quint64 m_token;
    QByteArray m_hex;
};

// Removes the probe files that earlier runs left in the folder, among `entries` as its listing
// gave them: an empty regular file of the user's under a probe's name, unchanged for a minute
// (a probe lives for a few system calls), is the program's own.
void removeAbandonedProbes(const DirectoryHandle& folder,
                           const std::vector<DirectoryEntry>& entries);
