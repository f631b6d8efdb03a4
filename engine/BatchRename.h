#pragma once

#include "RenamePlan.h"

#include <QString>
#include <optional>

// The rename that stopped a batch, and why.
struct BatchRefusal {
    qsizetype slot = 0; // counted from 1, in plan order
    QString oldName;
    QString newName;
    QString reason;
};

// What a batch did.
struct BatchReport {
    qsizetype planned = 0;
    qsizetype renamed = 0;
    std::optional<BatchRefusal> refusal;

    qsizetype notTried() const { return planned - renamed - (refusal ? 1 : 0); }
};

// Carries the plan out: renames its entries one after the other in plan order, each without
// replacing any file, and stops at the first refusal. Renames already done stay done. The plan
// itself is left as it is.
BatchReport executeBatch(const RenamePlan& plan);
