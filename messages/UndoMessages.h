#pragma once

// What the program says of undoing a batch and of batches found cut short, in the window and in a
// terminal alike; only the way to ask for the undo differs.

#include "messages/TextParts.h"

#include <QString>
#include <vector>

struct BatchReport;
struct Failure;
struct InterruptedBatch;
struct UndoLines;
struct UndoOffer;

// Whether to give the files of the newest batch their names back: how many, in which folder,
// and when that batch was.
QString undoConfirmationText(const UndoOffer& offer);

// What an undo gave back: how many files, in which folder, and which batch.
QString undoneText(const UndoOffer& offer, const BatchReport& report);

// The line whose name could not be given back, why, how far the undo got, and that the next undo
// goes on from there.
QString undoRefusalText(const BatchReport& report, UndoKey key);

// Why an undo stopped and how far it got: the line it could not give back, or, where the user
// stopped it, how many got their names back and that the next undo goes on from there.
QString undoStoppedText(const BatchReport& report, UndoKey key);

// A line of an undo looked at first, the `index`th of its renames from 0: the name the file bears
// now and the name it would get back, "NOW -> BACK", as the shell reads them, and where the undo
// would not simply rename it, why: the name is back already, the undo would stop there, or not
// get that far.
QString undoForecastLineText(const UndoLines& forecast, qsizetype index);

// After the lines of an undo looked at first: how many files would get their names back, in
// which folder, from which batch, and where the undo would stop and why.
QString undoDryRunSummaryText(const UndoOffer& offer, const UndoLines& forecast);

// Why no name was given back.
QString undoFailureText(const Failure& why);
QString nothingToUndoText();

// The batches and undos found cut short at start: where, how far each got, and how to give the
// names back.
QString interruptedBatchesText(const std::vector<InterruptedBatch>& batches, UndoKey key);
