#include "BatchPrediction.h"

#include <QHash>
#include <QSet>

BatchPrediction predictBatch(const RenamePlan& plan, const DirectoryNames& directory) {
    BatchPrediction prediction;
    QSet<QByteArray> renamedAway;      // names of the directory an earlier entry freed
    QHash<QByteArray, qsizetype> made; // names an earlier entry gave, and which entry
    const auto stopAt = [&prediction](qsizetype slot, BatchPrediction::Stop stop, QString reason) {
        prediction.stop = stop;
        prediction.slot = slot;
        prediction.reason = std::move(reason);
        return prediction;
    };
    for (qsizetype slot = 1; slot < plan.ChangeCount(); ++slot) {
        const PlanEntry& entry = plan.entry(slot);
        if (entry.notAllowed)
            return stopAt(slot, BatchPrediction::Stop::NotAllowed, *entry.notAllowed);
        if (entry.newNative.size() > directory.nameMax()) {
            return stopAt(slot, BatchPrediction::Stop::NameTooLong,
                          QStringLiteral("the name is too long for the file system"));
        }
        const QByteArray oldKey = directory.key(entry.oldNative);
        const QByteArray newKey = directory.key(entry.newNative);
        // Where case is ignored, a change of case alone finds only the file itself.
        if (newKey != oldKey) {
            if (const auto earlier = made.constFind(newKey); earlier != made.cend()) {
                prediction.earlierSlot = earlier.value();
                return stopAt(slot, BatchPrediction::Stop::SameNameTwice,
                              QStringLiteral("two files would get this name; line %1 takes it "
                                             "first")
                                  .arg(earlier.value()));
            }
            if (directory.contains(entry.newNative) && !renamedAway.contains(newKey)) {
                return stopAt(slot, BatchPrediction::Stop::AlreadyExists,
                              QStringLiteral("a file with that name already exists"));
            }
        }
        made.remove(oldKey);
        renamedAway.insert(oldKey);
        renamedAway.remove(newKey);
        made.insert(newKey, slot);
    }
    return prediction;
}
