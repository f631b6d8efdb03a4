#pragma once

#include "platform/DirectoryEntries.h"

#include <QByteArrayView>
#include <vector>

// How the entries of a folder changed between two listings of it. Both are walked in the order
// the folder gave them, in which the entries a folder keeps stay as they were, those added or
// removed coming in between. An entry the walk does not find again where it is (the folder gave
// them in another order) counts as removed and added again: that costs the caller some work,
// never a wrong answer, since a name is matched only to the same name.
struct ListingChange {
    // For each entry of the listing after, the index of the entry of the same name in the
    // listing before, or -1.
    std::vector<qint32> matches;
    // The names of the entries before that were not matched, then those of the entries after
    // that were not; they point into the two listings.
    std::vector<QByteArrayView> names;
};

ListingChange compareListings(const std::vector<DirectoryEntry>& before,
                              const std::vector<DirectoryEntry>& after);
