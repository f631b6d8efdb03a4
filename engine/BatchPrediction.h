#pragma once

#include "engine/RenamePlan.h"
#include "platform/DirectoryEntries.h"
#include "platform/DirectoryNames.h"
#include "platform/Failure.h"

#include <QByteArray>
#include <utility>
#include <vector>

// Where the batch would stop, foreseen before it runs: the batch renames in plan order and never
// replaces a file, so the first entry whose new name is not allowed (the plan knows which, the
// file system's own rules included), or whose file is no longer there (renamed away by an earlier
// entry, or gone from the directory since the plan was made), or whose new name is borne at that
// moment by some entry of the directory (one not yet renamed away, or one an earlier rename
// created) stops it. Folders and hidden entries count; so does the file system's way of comparing
// names. Nothing here changes what the batch does.
struct BatchPrediction {
    qsizetype slot = 0; // the entry that would be refused, from 1; 0 when none would be
    Failure why;        // the batch's own reason, or TakenByEarlierLine for a name planned twice

    bool stops() const { return slot != 0; }
};

// Where `entries`, the directory's listing, is given, a new name borne by an entry of the directory
// is refused with the words the batch would give for what bears it: a file, a folder, a link.
BatchPrediction predictBatch(const RenamePlan& plan, const DirectoryNames& directory,
                             const std::vector<DirectoryEntry>* entries = nullptr);

// Every entry the batch would refuse were it to leave each refused file as it is and go on, in
// plan order, with why: the files that --skip leaves.
std::vector<std::pair<qsizetype, Failure>>
predictEveryRefusal(const RenamePlan& plan, const DirectoryNames& directory,
                    const std::vector<DirectoryEntry>* entries = nullptr);
