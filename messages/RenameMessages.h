#pragma once

// What `tolvane --find TEXT --replace TEXT` says in a terminal beyond what the window says too:
// the plan as lines, the question, how far the batch got and why nothing was renamed.

#include <QByteArray>
#include <QString>

class RenamePlan;
struct LeftOut;
struct BatchPrediction;
struct BatchReport;
struct Failure;

// One line of the plan: "OLD -> NEW", each name as shellQuoted() writes it; the line where the
// batch would stop ends with "  # stops here: " and the reason, and the lines after it with
// "  # not tried". Slots count from 1. Appended to `utf8` in UTF-8, as it goes out: a plan of
// thousands of plain names is written with no text made of each name.
void appendPlanLine(QByteArray& utf8, const RenamePlan& plan, const BatchPrediction& prediction,
                    qsizetype slot);

// The line after the plan when more names would change than one plan holds: how many, and that
// the same command renames them once this batch is done. Begins with "# ", as no line of the
// plan does.
QString furtherChangesLine(const RenamePlan& plan);

// A file --skip leaves as it is: "left OLD -> NEW: reason" (`foreseen`: "would be left"), the
// names quoted as on a line of the plan.
QString leftOutText(const LeftOut& left, bool foreseen);

// No name in the folder would change.
QString nothingToRenameText(const QString& folder);

// Why nothing was renamed: no terminal to ask on, no yes, the plan lost on its way out.
QString noTerminalText();
QString notConfirmedText();
QString planNotWrittenText();
// Why nothing was renamed, such as a stop asked for before the first rename.
QString nothingRenamedText(const Failure& why);
// What was done ("Renamed 3 files in …."), told on standard error where standard output lost it.
QString listNotWrittenText(const QString& done);
// Standard output lost where nothing more precise can be said.
QString outputNotWrittenText();

// What the batch renamed, and where.
QString renamedText(const BatchReport& report, const QString& folder);

// How far a running batch has got, and how to stop it.
QString batchProgressText(qsizetype done, qsizetype planned);

// The line after a dry run's plan: how many files would be renamed and, where the batch would
// stop, where and why.
QString dryRunSummaryText(const RenamePlan& plan, const BatchPrediction& prediction);
// Why a batch told to go ahead without a question renamed nothing: it would stop.
QString stopForeseenNothingRenamedText(const RenamePlan& plan, const BatchPrediction& prediction);
