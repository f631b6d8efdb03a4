#pragma once

// The texts of the window's message boxes and tooltips.

#include <QString>
#include <vector>

class RenamePlan;
struct BatchPrediction;
struct BatchReport;
struct DiskDiscrepancy;
struct Failure;
struct InterruptedBatch;
struct UndoOffer;

// "OK to rename N files?", with a line after it when more names would change than one plan holds,
// and one when a file another program creates meanwhile could be replaced.
QString confirmationText(const RenamePlan& plan, bool mayReplaceNewFiles);

// The rename that stopped a batch, why, and how far the batch got.
QString refusalText(const BatchReport& report);

// Where the folder, listed again after the batch, shows something else than the batch did.
QString discrepancyText(const std::vector<DiskDiscrepancy>& discrepancies);

// A folder that could not be opened or listed, and why.
QString folderFailureText(const QString& path, const Failure& why);

// The folder could not be saved for the next start, and why.
QString saveFailureText(const Failure& why);

// The tooltip of a line of the plan at or after the line where the batch would stop.
QString predictionToolTip(const BatchPrediction& prediction, qsizetype slot);

// The line after the confirmation's prompt when the batch could not be journaled for undo.
QString unjournaledBatchLine(const Failure& why);

// Whether to give the files of the newest batch their names back: how many, in which folder,
// and when that batch was.
QString undoConfirmationText(const UndoOffer& offer);

// The line whose name could not be given back, why, and how far the undo got.
QString undoRefusalText(const BatchReport& report);

// Why no name was given back.
QString undoFailureText(const Failure& why);
QString nothingToUndoText();

// The batches and undos found cut short at start: where, how far each got, and that Ctrl+Z
// gives the names back.
QString interruptedBatchesText(const std::vector<InterruptedBatch>& batches);

// The line after the confirmation's prompt that names where the batch would stop, as the preview
// foresees it: the rename that would be refused, why, and how many files would be renamed before
// it, preceded by a line break. Empty where the batch would run through.
QString predictedStopLine(const RenamePlan& plan, const BatchPrediction& prediction);
