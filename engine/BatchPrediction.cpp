#include "engine/BatchPrediction.h"

#include <QHashFunctions>
#include <unordered_map>

namespace {

// What the batch has done so far to a name it met, compared as the file system compares them.
struct NameState {
    quint32 madeBy = 0;       // the entry that gave this name last, from 1; 0 for none
    bool renamedAway = false; // a name of the directory that an earlier entry freed
};

} // namespace

BatchPrediction predictBatch(const RenamePlan& plan, const DirectoryNames& directory) {
    // A state stays where it is while others are added: the old and the new name of an entry
    // are held at once. Room for both names of every entry is made once.
    std::unordered_map<QByteArray, NameState> names;
    names.reserve(2 * plan.entries().size());
    qsizetype slot = 0;
    for (const PlanEntry& entry : plan.entries()) {
        ++slot;
        if (entry.notAllowed)
            return {slot, *entry.notAllowed};
        const QByteArray oldKey = directory.key(entry.oldNative);
        const QByteArray newKey = directory.key(entry.newNative);
        NameState& newName = names[newKey];
        // Where case is ignored, a change of case alone finds only the file itself.
        if (newKey != oldKey) {
            if (newName.madeBy != 0) {
                return {slot, Failure{FailureKind::TakenByEarlierLine, 0,
                                      QString::number(newName.madeBy)}};
            }
            if (!newName.renamedAway && directory.contains(entry.newNative))
                return {slot, Failure{FailureKind::AlreadyExists, 0, {}}};
        }
        NameState& oldName = names[oldKey];
        oldName.madeBy = 0;
        oldName.renamedAway = true;
        newName.renamedAway = false;
        newName.madeBy = static_cast<quint32>(slot);
    }
    return {};
}
