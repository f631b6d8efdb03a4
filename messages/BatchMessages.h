#pragma once

// What the program says of a plan and of its batch: the confirmation, where the batch would stop,
// why it stopped, and where the disk shows something else than it did.

#include "messages/TextParts.h"

#include <QString>
#include <vector>

class RenamePlan;
struct BatchPrediction;
struct BatchReport;
struct DiskDiscrepancy;
struct Failure;

// "OK to rename N files?"; how many more names would change than one plan holds (empty where none
// would); and the risk of a folder whose file system renames only onto a reservation, where a file
// another program creates meanwhile could be replaced.
QString confirmationQuestion(const RenamePlan& plan);
QString furtherChangesText(const RenamePlan& plan);
QString mayReplaceNewFilesText();
// The question before a batch where `key` gives its names back: in the window, with how many more
// names would change; on a terminal, which printed that after the plan's lines, with its answers,
// and where `prediction` foresees a stop, for the files before it, which are all that yes renames.
QString batchQuestion(const RenamePlan& plan, UndoKey key);
QString batchQuestion(const RenamePlan& plan, const BatchPrediction& prediction, UndoKey key);

// Where the batch would stop, as the preview foresees it: the rename that would be refused, why,
// and how many files would be renamed before it (or that none would, where it is the first). Empty
// where the batch would run through.
QString predictedStopText(const RenamePlan& plan, const BatchPrediction& prediction);

// What a line of the plan at or after the line where the batch would stop tells: refused and why,
// or not tried.
QString predictionToolTip(const BatchPrediction& prediction, qsizetype slot);
// What a line of a plan whose batch was carried out tells: renamed, refused and why (or where the
// user stopped the batch), or not tried.
QString carriedOutToolTip(const BatchReport& report, qsizetype slot);

// Why the batch could not be journaled for undo.
QString unjournaledBatchText(const Failure& why);

// The rename that stopped a batch, why, and how far the batch got.
QString refusalText(const BatchReport& report);

// Why a batch stopped and how far it got: the refusal, or, where the user stopped it in a window,
// how many files were renamed and how to give them their names back. A terminal's Ctrl+C is told
// as the refusal it makes, "stopped by you", under the progress line that named the key.
QString batchStoppedText(const BatchReport& report, UndoKey key);

// Where the folder, listed again after the batch, shows something else than the batch did.
QString discrepancyText(const std::vector<DiskDiscrepancy>& discrepancies);
