/*
 * Writes the terminal's rename messages: the plan line by line in UTF-8, the notes on further
 * changes and on left-out files, the reasons nothing was renamed, and the summaries of a finished
 * batch or a dry run. Plan lines and left-out lines quote names alike, from an entry's native
 * bytes, or from its text where it has no bytes. A BatchPrediction whose stops() is true marks the
 * slot where the batch would stop, and both the line notes and the dry-run summary follow from
 * that slot. Every count goes through countText or fileCount, so the locale's digits apply
 * throughout.
 */
#include "messages/RenameMessages.h"

#include "engine/BatchPrediction.h"
#include "engine/BatchRename.h"
#include "engine/RenamePlan.h"
#include "messages/BatchMessages.h"
#include "messages/FailureText.h"
#include "messages/TextParts.h"

#include <QStringBuilder>

void appendPlanLine(QByteArray& utf8, const RenamePlan& plan, const BatchPrediction& prediction,
                    qsizetype slot) {
    const PlanEntry& entry = plan.entry(slot);
    appendShellQuoted(utf8, entry.oldNative);
    utf8 += " -> ";
    // A new name that no file may bear has no bytes, only its text.
    if (entry.newNative.isEmpty())
        utf8 += shellQuotedText(entry.newName).toUtf8();
    else
        appendShellQuoted(utf8, entry.newNative);
    if (prediction.stops() && slot == prediction.slot)
        utf8 += QStringLiteral("  # stops here: %1").arg(failureText(prediction.why)).toUtf8();
    else if (prediction.stops() && slot > prediction.slot)
        utf8 += "  # not tried";
}

QString furtherChangesLine(const RenamePlan& plan) {
    // Empty when no change lies beyond the plan.
    if (plan.furtherChanges() == 0)
        return {};
    return QStringLiteral("# %1 Once it is done, the same command renames %2.")
        .arg(furtherChangesText(plan), byCount(plan.furtherChanges(), u"it", u"them"));
}

QString leftOutText(const LeftOut& left, bool foreseen) {
    QByteArray names;
    appendShellQuoted(names, left.entry.oldNative);
    names += " -> ";
    if (left.entry.newNative.isEmpty())
        names += shellQuotedText(left.entry.newName).toUtf8();
    else
        appendShellQuoted(names, left.entry.newNative);
    // `foreseen` picks the conditional wording; the reason comes from the same failureText as the
    // plan lines use.
    return QStringLiteral("%1 %2: %3")
        .arg(foreseen ? u"would be left" : u"left", QString::fromUtf8(names),
             failureText(left.why));
}

QString nothingToRenameText(const QString& folder) {
    return QStringLiteral("No name in %1 would change: there is nothing to rename.")
        .arg(quotedPath(folder));
}

QString noTerminalText() {
    return QStringLiteral("Nothing was renamed: there is no terminal to ask on. Add --yes to "
                          "rename without asking, or --dry-run to see the plan only.");
}

QString notConfirmedText() {
    return QStringLiteral("Nothing was renamed.");
}

QString planNotWrittenText() {
    return QStringLiteral("Nothing was renamed: the plan could not be written to standard "
                          "output.");
}

QString nothingRenamedText(const Failure& why) {
    return QStringLiteral("Nothing was renamed: %1.").arg(failureText(why));
}

QString listNotWrittenText(const QString& done) {
    QString text = done;
    // Drops one trailing period so the added clause continues the sentence: "Renamed 3 files in
    // “x”." becomes "Renamed 3 files in “x”; the list could not be written…".
    if (text.endsWith(u'.'))
        text.chop(1);
    return text + QStringLiteral("; the list could not be written to standard output.");
}

QString outputNotWrittenText() {
    return QStringLiteral("What was to be shown could not be written to standard output.");
}

QString renamedText(const BatchReport& report, const QString& folder) {
    // A batch that renamed all it planned reads "Renamed 5 files"; one cut short reads "Renamed 3
    // of 5 files".
    const QString count =
        report.renamed == report.planned
            ? fileCount(report.renamed)
            : QStringLiteral("%1 of %2").arg(countText(report.renamed), fileCount(report.planned));
    return QStringLiteral("Renamed %1 in %2.").arg(count, quotedPath(folder));
}

QString batchProgressText(qsizetype done, qsizetype planned) {
    return QStringLiteral("Renamed %1 of %2 so far; Ctrl+C stops after the rename in progress.")
        .arg(countText(done), fileCount(planned));
}

QString dryRunSummaryText(const RenamePlan& plan, const BatchPrediction& prediction) {
    if (!prediction.stops())
        return QStringLiteral("%1 would be renamed.").arg(fileCount(plan.fileCount()));
    // A batch that would stop renames the files before the stop at most, and only where they
    // are asked for: the plan's lines are no count of renames.
    const PlanEntry& entry = plan.entry(prediction.slot);
    // The slot counts from 1, so it serves both as the line number shown and as the index into the
    // plan.
    const QString stop = QStringLiteral("The batch would stop at line %1, renaming %2 to %3: %4.")
                             .arg(countText(prediction.slot), quotedName(entry.oldName),
                                  quotedName(entry.newName), failureText(prediction.why));
    if (prediction.slot == 1)
        return stop + QStringLiteral(" No file would be renamed.");
    // Example: a stop at slot 4 of a 10-entry plan gives before = 3, so the text reads "rename the
    // 3 files before it; 7 files would not be renamed". The 7 include the line that stops.
    const qsizetype before = prediction.slot - 1;
    return stop + QStringLiteral(" --up-to-stop would rename the %1 before it; %2 would not be "
                                 "renamed.")
                      .arg(fileCount(before), fileCount(plan.entryCount() - before));
}

QString stopForeseenNothingRenamedText(const RenamePlan& plan, const BatchPrediction& prediction) {
    // The predicted stop text begins a sentence of its own; its first letter is lowered so that it
    // can follow "Nothing was renamed: ".
    QString stop = predictedStopText(plan, prediction);
    if (!stop.isEmpty())
        stop[0] = stop[0].toLower();
    // Before the first line there is nothing that --up-to-stop could rename.
    if (prediction.slot == 1)
        return QStringLiteral("Nothing was renamed: %1").arg(stop);
    return QStringLiteral("Nothing was renamed: %1 --up-to-stop renames the files before the "
                          "stop.")
        .arg(stop);
}
