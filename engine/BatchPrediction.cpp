#include "engine/BatchPrediction.h"

#include "platform/EntryNow.h"

#include <QHash>
#include <algorithm>
#include <cerrno>
#include <vector>

namespace {

// What the batch has done so far to a name it met, compared as the file system compares them.
struct NameState {
    quint32 madeBy = 0;        // the entry that gave this name last, from 1; 0 for none
    quint32 renamedAwayBy = 0; // the entry that freed a name of the directory, from 1; 0 for none
};

// What the batch would answer for a new name that an entry of the directory bears: the listing
// tells what bears it, looked up once, where the batch stops. The exact name first; where case is
// ignored, another spelling of it.
Failure nameTaken(const std::vector<DirectoryEntry>* entries, const DirectoryNames& directory,
                  const QByteArray& name, const QByteArray& key) {
    EntryType type = EntryType::Unknown;
    if (entries) {
        const auto bears = [&](const auto& sameName) {
            const auto found = std::find_if(entries->begin(), entries->end(), sameName);
            if (found != entries->end())
                type = found->type;
            return found != entries->end();
        };
        if (!bears([&](const DirectoryEntry& entry) { return entry.name == name; }) &&
            directory.comparison() == NameComparison::IgnoresCase)
            bears([&](const DirectoryEntry& entry) { return directory.key(entry.name) == key; });
    }
    return Failure{takenBy(type), EEXIST, {}};
}

// Goes through the batch as it would run, calling `refused(slot, why)` for each entry it would
// refuse; that entry's file stays where it is, and the walk goes on while `refused` says so.
template <typename Refused>
void walkBatch(const RenamePlan& plan, const DirectoryNames& directory,
               const std::vector<DirectoryEntry>* entries, Refused refused) {
    // The states lie in one block with room for both names of every entry, so that a state stays
    // where it is while others are added (the old and the new name of an entry are held at
    // once); the table gives each name met its place there.
    const size_t room = 2 * plan.entries().size();
    std::vector<NameState> states;
    states.reserve(room);
    QHash<QByteArray, quint32> places;
    places.reserve(static_cast<qsizetype>(room));
    const auto stateOf = [&](const QByteArray& key) -> NameState& {
        const qsizetype before = places.size();
        quint32& place = places[key];
        if (places.size() != before) {
            place = static_cast<quint32>(states.size());
            states.emplace_back();
        }
        return states[place];
    };
    qsizetype slot = 0;
    for (const PlanEntry& entry : plan.entries()) {
        ++slot;
        if (entry.notAllowed) {
            if (!refused(slot, *entry.notAllowed))
                return;
            continue;
        }
        const QByteArray oldKey = directory.key(entry.oldNative);
        const QByteArray newKey = directory.key(entry.newNative);
        NameState& oldName = stateOf(oldKey);
        // The system looks for the file before it looks at the new name. Where case is ignored,
        // a name an earlier entry renamed away under another spelling is looked up on disk.
        if (oldName.madeBy == 0) {
            const bool renamedAway = oldName.renamedAwayBy != 0 &&
                                     plan.entry(oldName.renamedAwayBy).oldNative == entry.oldNative;
            if (renamedAway || !directory.contains(entry.oldNative)) {
                if (!refused(slot, failureFromErrno(ENOENT)))
                    return;
                continue;
            }
        }
        NameState& newName = stateOf(newKey);
        // Where case is ignored, a change of case alone finds only the file itself.
        if (newKey != oldKey) {
            if (newName.madeBy != 0) {
                if (!refused(slot, Failure{FailureKind::TakenByEarlierLine, 0,
                                           QString::number(newName.madeBy)}))
                    return;
                continue;
            }
            if (newName.renamedAwayBy == 0 && directory.contains(entry.newNative)) {
                if (!refused(slot, nameTaken(entries, directory, entry.newNative, newKey)))
                    return;
                continue;
            }
        }
        oldName.madeBy = 0;
        oldName.renamedAwayBy = static_cast<quint32>(slot);
        newName.renamedAwayBy = 0;
        newName.madeBy = static_cast<quint32>(slot);
    }
}

} // namespace

BatchPrediction predictBatch(const RenamePlan& plan, const DirectoryNames& directory,
                             const std::vector<DirectoryEntry>* entries) {
    BatchPrediction prediction;
    walkBatch(plan, directory, entries, [&prediction](qsizetype slot, Failure why) {
        prediction = {slot, std::move(why)};
        return false;
    });
    return prediction;
}

std::vector<std::pair<qsizetype, Failure>>
predictEveryRefusal(const RenamePlan& plan, const DirectoryNames& directory,
                    const std::vector<DirectoryEntry>* entries) {
    std::vector<std::pair<qsizetype, Failure>> refusals;
    walkBatch(plan, directory, entries, [&refusals](qsizetype slot, Failure why) {
        refusals.emplace_back(slot, std::move(why));
        return true;
    });
    return refusals;
}
