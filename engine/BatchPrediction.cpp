#include "engine/BatchPrediction.h"

#include <QHashFunctions>
#include <vector>

namespace {

// What the batch has done so far to each name it met, compared as the file system compares
// them: one open table for the whole prediction, sized once, its keys kept alongside.
class NamesOfTheBatch {
public:
    struct State {
        quint32 madeBy = 0;       // the entry that gave this name last, from 1; 0 for none
        bool renamedAway = false; // a name of the directory that an earlier entry freed
    };

    // Room for the old and the new name of `entries` entries, in at most half the slots, so that
    // a search ends soon at an empty one and a reference to a state stays valid.
    explicit NamesOfTheBatch(qsizetype entries) {
        size_t slots = 64;
        while (slots < static_cast<size_t>(entries) * 4)
            slots *= 2;
        m_slots.resize(slots);
        m_keys.reserve(static_cast<size_t>(entries) * 2);
    }

    // The state of `key`, made blank where the name was not met before.
    State& operator[](const QByteArray& key) {
        Q_ASSERT((m_keys.size() + 1) * 2 <= m_slots.size());
        const size_t slot = slotOf(key);
        if (m_slots[slot].key == 0) {
            m_keys.push_back(key);
            m_slots[slot].key = static_cast<quint32>(m_keys.size());
        }
        return m_slots[slot].state;
    }

private:
    struct Slot {
        quint32 key = 0; // the place of the key in m_keys, plus one; 0 for an empty slot
        State state;
    };

    size_t slotOf(QByteArrayView key) const {
        const size_t mask = m_slots.size() - 1;
        for (size_t slot = qHash(key) & mask;; slot = (slot + 1) & mask) {
            const quint32 taken = m_slots[slot].key;
            if (taken == 0 || m_keys[taken - 1] == key)
                return slot;
        }
    }

    std::vector<Slot> m_slots;
    std::vector<QByteArray> m_keys;
};

} // namespace

BatchPrediction predictBatch(const RenamePlan& plan, const DirectoryNames& directory) {
    NamesOfTheBatch names(plan.entryCount());
    qsizetype slot = 0;
    for (const PlanEntry& entry : plan.entries()) {
        ++slot;
        if (entry.notAllowed)
            return {slot, *entry.notAllowed};
        const QByteArray oldKey = directory.key(entry.oldNative);
        const QByteArray newKey = directory.key(entry.newNative);
        NamesOfTheBatch::State& newName = names[newKey];
        // Where case is ignored, a change of case alone finds only the file itself.
        if (newKey != oldKey) {
            if (newName.madeBy != 0) {
                return {slot, Failure{FailureKind::TakenByEarlierLine, 0,
                                      QString::number(newName.madeBy)}};
            }
            if (!newName.renamedAway && directory.contains(entry.newNative))
                return {slot, Failure{FailureKind::AlreadyExists, 0, {}}};
        }
        NamesOfTheBatch::State& oldName = names[oldKey];
        oldName.madeBy = 0;
        oldName.renamedAway = true;
        newName.renamedAway = false;
        newName.madeBy = static_cast<quint32>(slot);
    }
    return {};
}
