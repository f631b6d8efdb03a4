#pragma once

#include "engine/BatchControl.h"
#include "engine/RenamePlan.h"
#include "platform/Failure.h"
#include "platform/OwnNames.h"

#include <QString>
#include <optional>

// The rename that stopped a batch, and why.
struct BatchRefusal {
    qsizetype slot = 0; // counted from 1, in plan order
    QString oldName;
    QString newName;
    Failure why;
};

// What a batch did.
struct BatchReport {
    qsizetype planned = 0;
    qsizetype renamed = 0;
    std::optional<BatchRefusal> refusal;
    // An undo only: lines counted as given back that already bore their old names, their new
    // names gone: renames of the batch that a power cut took back before they reached the disk.
    qsizetype foundBack = 0;

    qsizetype notTried() const { return planned - renamed - (refusal ? 1 : 0); }
};

// Carries the plan out in the folder it was listed from: renames its entries one after the other
// in plan order, each without replacing any file, and stops at the first refusal. A folder that
// has gone from its path, or been replaced there, is refused before any rename. Renames already
// done stay done. The plan itself is left as it is. With a control, the batch tells it how far it
// got and, where it is asked to stop, ends between two renames with the next line refused as
// StoppedByUser. A rename in two steps takes its line's temporary name from `names`, the names
// the batch's journal record keeps, so that a file left there is found again.
BatchReport executeBatch(const RenamePlan& plan, BatchControl* control = nullptr,
                         const OwnNames& names = OwnNames::fresh());
