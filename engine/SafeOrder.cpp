/*
 * Orders a plan's renames so that no rename targets a name that an entry still to move holds, and
 * breaks each cycle of names with a temporary name. It first links each allowed entry to the one
 * whose present name it takes. It then walks those links from each entry in index order and emits
 * each chain from its far end back. Last, it turns the emitted steps into plan entries, one for
 * each step, so a file of a cycle appears twice and its index twice in `sources`.
 */
#include "engine/SafeOrder.h"

#include "platform/FileNameEncoding.h"

#include <QHash>

namespace {

// Marks an entry in `waitsFor` that waits for no other.
constexpr size_t None = static_cast<size_t>(-1);

enum class Step : quint8 { Whole, ToTemporary, FromTemporary };

} // namespace

SafelyOrdered orderSafely(const std::vector<PlanEntry>& planned, NameComparison comparison,
                          const OwnNames& names, bool lastingInodes) {
    // Keys follow the folder's comparison, so where case is ignored "A.txt" and "a.txt" are one
    // key.
    const DirectoryNames keys(comparison);
    const size_t count = planned.size();
    // Each entry waits for at most one other: the one whose present name it takes.
    QHash<QByteArray, size_t> byOldName;
    byOldName.reserve(static_cast<qsizetype>(count));
    for (size_t i = 0; i < count; ++i) {
        // Refused entries are never waited for and wait for none, so each stands alone in the
        // order.
        if (!planned[i].notAllowed)
            byOldName.insert(keys.key(planned[i].oldNative), i);
    }
    std::vector<size_t> waitsFor(count, None);
    for (size_t i = 0; i < count; ++i) {
        if (planned[i].notAllowed)
            continue;
        const auto found = byOldName.constFind(keys.key(planned[i].newNative));
        // A change of case alone, where case is ignored, waits for no one.
        if (found != byOldName.cend() && *found != i)
            waitsFor[i] = *found;
    }

    std::vector<std::pair<size_t, Step>> order;
    order.reserve(count);
    enum : quint8 { Unvisited, OnPath, Placed };
    std::vector<quint8> state(count, Unvisited);
    std::vector<size_t> placeOnPath(count, 0);
    std::vector<size_t> path;
    // `path` holds the start, the entry it waits for, and so on, until a chain end, an entry
    // already placed (emitted earlier, so already out of the way) or an entry on this path, which
    // closes a cycle.
    for (size_t start = 0; start < count; ++start) {
        if (state[start] != Unvisited)
            continue;
        path.clear();
        size_t at = start;
        while (at != None && state[at] == Unvisited) {
            state[at] = OnPath;
            placeOnPath[at] = path.size();
            path.push_back(at);
            at = waitsFor[at];
        }
        // The chain ends in a cycle of its own: its first file steps aside first.
        size_t chainEnd = path.size();
        // Swap a→b (0), b→a (1): path [0, 1] loops back to 0, giving a→temporary, b→a,
        // temporary→b.
        if (at != None && state[at] == OnPath) {
            const size_t first = placeOnPath[at];
            order.emplace_back(at, Step::ToTemporary);
            for (size_t p = path.size() - 1; p > first; --p)
                order.emplace_back(path[p], Step::Whole);
            order.emplace_back(at, Step::FromTemporary);
            chainEnd = first;
        }
        // The chain outside any cycle, last first: a→b, b→c, c→d gives c→d, b→c, a→b.
        for (size_t p = chainEnd; p > 0; --p)
            order.emplace_back(path[p - 1], Step::Whole);
        for (const size_t placed : path)
            state[placed] = Placed;
    }

    SafelyOrdered ordered;
    ordered.entries.reserve(order.size());
    ordered.sources.reserve(order.size());
    QByteArray temporary;
    for (const auto& [source, step] : order) {
        const PlanEntry& entry = planned[source];
        ordered.sources.push_back(source);
        switch (step) {
        case Step::Whole:
            ordered.entries.push_back(entry);
            break;
        case Step::ToTemporary: {
            // The temporary is named from this entry's place, from 1, in the ordered list; the
            // cycle's FromTemporary step follows before any other ToTemporary, so the variable
            // still holds it then.
            temporary = names.cycleStep(static_cast<qsizetype>(ordered.entries.size()) + 1);
            PlanEntry aside = entry;
            aside.newNative = temporary;
            aside.newName = decodeFileName(temporary);
            if (!lastingInodes)
                aside.notAllowed = Failure{FailureKind::CycleWithoutLastingNumbers, 0, {}};
            ordered.entries.push_back(std::move(aside));
            break;
        }
        case Step::FromTemporary: {
            PlanEntry back = entry;
            back.oldNative = temporary;
            back.oldName = decodeFileName(temporary);
            ordered.entries.push_back(std::move(back));
            break;
        }
        }
    }
    return ordered;
}
