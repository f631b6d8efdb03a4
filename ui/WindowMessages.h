#pragma once

// The texts of the window's message boxes and tooltips.

#include <QString>

class RenamePlan;
struct BatchPrediction;
struct BatchReport;
struct Failure;

// "OK to rename N files?", with a second line when more names would change than one plan holds.
QString confirmationText(const RenamePlan& plan);

// The rename that stopped a batch, why, and how far the batch got.
QString refusalText(const BatchReport& report);

// A folder that could not be opened or listed, and why.
QString folderFailureText(const QString& path, const Failure& why);

// The folder could not be saved for the next start, and why.
QString saveFailureText(const Failure& why);

// The tooltip of a line of the plan at or after the line where the batch would stop.
QString predictionToolTip(const BatchPrediction& prediction, qsizetype slot);
