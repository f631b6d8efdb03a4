#pragma once

#include "engine/RenamePlan.h"
#include "platform/DirectoryNames.h"
#include "platform/OwnNames.h"

#include <vector>

// The renames of a plan in an order where none waits for a name that a later one frees: a file
// whose new name is another entry's present name goes after that entry (a shift by one renames
// the last first). A cycle of such names (a swap, a rotation) has no such order: its first file
// goes to a temporary name of the batch's own, the others follow, and the file then goes from the
// temporary name to its new name. Those two steps are entries like any other, so the journal
// keeps them and an undo or a recovery after a kill gives every name back. Entries that need no
// other stay in their order. Names compare as the folder compares them.
struct SafelyOrdered {
    std::vector<PlanEntry> entries;
    // For each entry, the index of the planned entry it carries out.
    std::vector<size_t> sources;
};

// `lastingInodes`: whether the folder keeps an inode number for as long as a file lives. Without
// it, files that went round a cycle cannot be told from files that did not, after a kill; such a
// cycle is refused at its first step.
SafelyOrdered orderSafely(const std::vector<PlanEntry>& planned, NameComparison comparison,
                          const OwnNames& names, bool lastingInodes);
