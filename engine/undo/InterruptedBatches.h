#pragma once

#include "engine/undo/UndoJournal.h"

#include <QDateTime>
#include <optional>
#include <vector>

// A batch, or an undo of one, that ended without recording how far it got: the program was
// killed, crashed or lost its power in the middle.
struct InterruptedBatch {
    QByteArray folderPath;
    QDateTime time;
    qsizetype lines = 0;               // the lines the batch planned
    bool duringUndo = false;           // the undo was cut short, not the batch
    std::optional<qsizetype> renamed;  // the lines that bear their new names now
    std::optional<Failure> whyUnknown; // why the disk cannot tell, where it cannot
    // A file found in the middle of a rename in two steps, under the program's temporary name,
    // and the name the undo gives it back; empty where there is none.
    QByteArray temporaryName;
    QByteArray oldName;
    // Empty files where the program could have left one, left as they are: it cannot prove them
    // its own.
    std::vector<QByteArray> doubtful;
};

// Finds every batch and undo in the journal that was cut short and that no process is working
// on, asks the disk how far each got, removes what the program left there of its own, and records
// how far, so that each is told once and Ctrl+Z can give the names back. Renames nothing. Returns
// those that left names to give back, a file under a temporary name or a doubtful file, or whose
// progress the disk cannot tell; journal files that cannot be read are left for the undo to
// report.
std::vector<InterruptedBatch> settleInterruptedBatches(const UndoJournal& journal);
// The same in a journal that the operation opened already.
std::vector<InterruptedBatch> settleInterruptedBatches(OpenJournal& journal);
