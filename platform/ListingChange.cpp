#include "platform/ListingChange.h"

#include <algorithm>

namespace {

// How far ahead the walk looks for a name that the other listing lacks.
constexpr size_t LookAhead = 16;

// The index of the entry named `name` among the next few of `in` from `from`, or in.size().
size_t findNear(const std::vector<DirectoryEntry>& in, size_t from, QByteArrayView name) {
    const size_t end = std::min(in.size(), from + LookAhead);
    for (size_t k = from; k < end; ++k) {
        if (in[k].name == name)
            return k;
    }
    return in.size();
}

} // namespace

ListingChange compareListings(const std::vector<DirectoryEntry>& before,
                              const std::vector<DirectoryEntry>& after) {
    ListingChange change;
    change.matches.assign(after.size(), -1);
    std::vector<bool> matchedBefore(before.size());
    size_t i = 0;
    size_t j = 0;
    while (i < before.size() && j < after.size()) {
        if (before[i].name == after[j].name) {
            matchedBefore[i] = true;
            change.matches[j++] = static_cast<qint32>(i++);
        } else if (const size_t added = findNear(after, j + 1, before[i].name);
                   added < after.size()) {
            j = added; // the names up to there are new
        } else if (const size_t removed = findNear(before, i + 1, after[j].name);
                   removed < before.size()) {
            i = removed; // the names up to there are gone
        } else {
            ++i;
            ++j;
        }
    }
    for (size_t k = 0; k < before.size(); ++k) {
        if (!matchedBefore[k])
            change.names.push_back(before[k].name);
    }
    for (size_t k = 0; k < after.size(); ++k) {
        if (change.matches[k] < 0)
            change.names.push_back(after[k].name);
    }
    return change;
}
