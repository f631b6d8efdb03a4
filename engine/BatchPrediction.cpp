#include "engine/BatchPrediction.h"

#include <QHash>
#include <QSet>

BatchPrediction predictBatch(const RenamePlan& plan, const DirectoryNames& directory) {
    QSet<QByteArray> renamedAway;      // names of the directory an earlier entry freed
    QHash<QByteArray, qsizetype> made; // names an earlier entry gave, and which entry
    renamedAway.reserve(plan.entryCount());
    made.reserve(plan.entryCount());
    qsizetype slot = 0;
    for (const PlanEntry& entry : plan.entries()) {
        ++slot;
        if (entry.notAllowed)
            return {slot, *entry.notAllowed};
        const QByteArray oldKey = directory.key(entry.oldNative);
        const QByteArray newKey = directory.key(entry.newNative);
        // Where case is ignored, a change of case alone finds only the file itself.
        if (newKey != oldKey) {
            if (const auto earlier = made.constFind(newKey); earlier != made.cend()) {
                return {slot, Failure{FailureKind::TakenByEarlierLine, 0,
                                      QString::number(earlier.value())}};
            }
            if (directory.contains(entry.newNative) && !renamedAway.contains(newKey))
                return {slot, Failure{FailureKind::AlreadyExists, 0, {}}};
        }
        made.remove(oldKey);
        renamedAway.insert(oldKey);
        renamedAway.remove(newKey);
        made.insert(newKey, slot);
    }
    return {};
}
