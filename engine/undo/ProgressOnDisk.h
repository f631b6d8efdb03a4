#pragma once

#include "engine/undo/JournalRecords.h"
#include "platform/DirectoryHandle.h"
#include "platform/Failure.h"

#include <QDateTime>
#include <vector>

// Which way the lines of a batch were going when the work on them was cut short: a batch renames
// them in order, an undo gives them their names back in the reverse order.
enum class CutShort { Batch, Undo };

// How far a batch got, told from the disk alone.
struct DiskProgress {
    qsizetype renamed = 0; // lines 1 to this bear their new names
    // The line after those was in the middle of a rename in two steps: its file bears the
    // temporary name the batch's own names give that line, and it gets its old name back first.
    bool nextUnderTemporaryName = false;
    // Entries of the program's own that a kill left, proven so: an empty file it made to reserve
    // a name or to probe the folder, or a second name of a file it was linking. Nothing of the
    // user's is lost when they go.
    std::vector<QByteArray> leftovers;
    // Empty files where the program could have left one, but that it cannot prove to be its own:
    // named to the user, and never touched.
    std::vector<QByteArray> doubtful;
};

// How many lines of a batch bear their new names now, told from the disk alone: for a batch that
// was cut short, and for an undo of one. A batch renames its lines in order and an undo gives
// them back in the reverse order, so the folder always holds the names it had after some count
// of lines, and only one count fits: after it, the old names of the lines up to it are gone and
// their new names are there (unless a later line took them back), and the old names of the lines
// after it are all still there. Nothing is said of a new name after that count, so a name taken
// by another file, which stops a batch, does not blur the answer.
//
// The line that was being renamed when the work was cut short may stand half-way: its file under
// its temporary name, or beside an empty file reserving its next name, or under both names while
// it was being linked. Such a line counts as not renamed (for a batch) or not given back (for an
// undo), and what the program made for it is listed as its own, where it can be proven: an entry
// under one of the batch's own names, an empty regular file of the user's made since `since`
// (the time the batch or the undo began) under the name being reserved, or a second link to the
// same file. The probe files of the batch's names are its own too.
//
// The names are compared with the folder's listing byte for byte, so a change of case alone is
// told where the file system ignores case. When no count fits, because something else renamed,
// made or removed one of these names since, the answer is BatchProgressUnknown naming the
// folder; a folder that cannot be read, BatchFolderUnreachable with the system's error.
Result<DiskProgress> progressOnDisk(const DirectoryHandle& folder, const BatchRecord& batch,
                                    CutShort cutShort, const QDateTime& since);

// Removes the entries the analysis proved to be the program's own. One that cannot be removed
// stays, to be found again by the next look.
void removeLeftovers(const DirectoryHandle& folder, const DiskProgress& progress);
