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
};

// Finds every batch and undo in the journal that was cut short and that no process is working
// on, asks the disk how far each got, and records that, so that each is told once and Ctrl+Z
// can give the names back. Renames nothing. Returns those that left names to give back, or
// whose progress the disk cannot tell; journal files that cannot be read are left for the undo
// to report.
std::vector<InterruptedBatch> settleInterruptedBatches(const UndoJournal& journal);
