#pragma once

#include "engine/undo/JournalRecords.h"
#include "platform/DirectoryHandle.h"
#include "platform/Failure.h"

#include <vector>

// How many lines of a batch bear their new names now, told from the disk alone: for a batch that
// was cut short, and for an undo of one. A batch renames its lines in order and an undo gives
// them back in the reverse order, so the folder always holds the names it had after some count
// of lines, and only one count fits: after it, the old names of the lines up to it are gone and
// their new names are there (unless a later line took them back), and the old names of the lines
// after it are all still there. Nothing is said of a new name after that count, so a name taken
// by another file, which stops a batch, does not blur the answer.
//
// The names are compared with the folder's listing byte for byte, so a change of case alone is
// told where the file system ignores case. When no count fits, because something else renamed,
// made or removed one of these names since, the answer is BatchProgressUnknown; a folder that
// cannot be read gives the system's error.
Result<qsizetype> renamedOnDisk(const DirectoryHandle& folder,
                                const std::vector<JournalLine>& lines);

// The same for a journaled batch, in its folder as recorded; fails as openBatchFolder() does, or
// with BatchProgressUnknown naming the folder.
Result<qsizetype> renamedOnDisk(const BatchRecord& batch);
