#pragma once

#include "engine/BatchControl.h"
#include "engine/BatchRename.h"
#include "engine/undo/InterruptedBatches.h"
#include "engine/undo/UndoJournal.h"

#include <QDateTime>
#include <optional>

// What undoing the newest batch would do, to be confirmed first.
struct UndoOffer {
    JournalEntry entry; // the batch's records as read
    qsizetype id = 0;
    QByteArray folderPath;
    QDateTime time;
    qsizetype lines = 0;      // the lines that get their old names back
    qsizetype batchLines = 0; // the lines the batch planned
    bool cutShort = false;    // the batch did not finish
};

// The newest batch of the journal with lines that still bear their new names, or a file under
// its temporary name; nothing when every batch kept is undone. Fails where the newest batch not
// known to be undone cannot be undone: its records cannot be read or are damaged, another
// process renames in it, its folder is gone or another, or the disk cannot tell how far it got.
// The older batches are not looked at then: undoing them first would be a guess.
Result<std::optional<UndoOffer>> findBatchToUndo(const UndoJournal& journal);
// The same in a journal that the operation opened already.
Result<std::optional<UndoOffer>> findBatchToUndo(OpenJournal& journal);

// The batches cut short settled (see settleInterruptedBatches()) and then the batch to undo found,
// as an undo asked for at once needs both, from one reading of the journal.
struct UndoStart {
    std::vector<InterruptedBatch> interrupted;
    Result<std::optional<UndoOffer>> found = std::optional<UndoOffer>();
};
UndoStart settleAndFindBatchToUndo(const UndoJournal& journal);

// One rename of an undo: the batch's line, the name its file bears now and the name it gets back.
struct UndoStep {
    qsizetype line = 0;
    QByteArray from;
    QByteArray to;
    bool fromTemporaryName = false; // the file a batch or an undo left under its temporary name
};

// The renames of an undo in the order it makes them (a file under its temporary name first, then
// the lines that bear their new names, the last first), and how far it got or would get: the
// first `report.foundBack` bore their old names already, those up to `report.renamed` got them
// back, the next was refused where there is a refusal, and the rest were not tried.
struct UndoLines {
    std::vector<UndoStep> steps;
    BatchReport report;
};

// Whether the lines of an undo are to be given back (its dry run) or were given back.
enum class UndoStage { Foreseen, Done };

// What undoBatch() would do with the batch of an offer, foreseen by its own checks on the folder
// as it is now, renaming nothing and writing nothing to the journal: the renames in the order the
// undo makes them, and the report it would give, with the line where it would stop and why. What
// the program left of its own in the folder stays there. Fails where the undo would fail before
// its first rename, with BatchUndoneElsewhere where nothing is left to give back.
Result<UndoLines> foreseeUndo(const UndoJournal& journal, const UndoOffer& offer);

// Gives the lines of batch `id` that bear their new names their old names back, the last line
// first, each without replacing any file and by the comparison of names the batch used; a file
// that a batch or an undo left under its temporary name gets its old name first. Stops at the
// first refusal: a new name no longer there, an old name taken again, or a new name borne by
// something else than the file the batch renamed (a folder, a link, another file). What the
// program left of its own in the folder, where the records do not tell how far the batch got,
// goes first. The report counts the lines to give back (planned) and those given back
// (renamed); a refusal names the line, its name now (oldName) and the name it was to get back
// (newName). What was given back is recorded, so the next undo goes on from there. Fails,
// renaming nothing, where findBatchToUndo() would, or where the journal cannot be written.
// A control is told how far the undo got and can stop it between two renames, as it stops a
// batch.
Result<BatchReport> undoBatch(const UndoJournal& journal, qsizetype id,
                              BatchControl* control = nullptr);
// The same for the batch of an offer, whose records are read again but, where unchanged, not
// decoded again. Fails with BatchUndoneElsewhere where another process gave every name back
// since the offer. Where `steps` is given, it gets the renames the undo set out to make.
Result<BatchReport> undoBatch(const UndoJournal& journal, const UndoOffer& offer,
                              BatchControl* control = nullptr,
                              std::vector<UndoStep>* steps = nullptr);
