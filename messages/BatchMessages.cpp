/*
 * Builds the user-facing text around a rename batch: the questions asked before it runs, the
 * predicted stop, tool tips for each line, and the reports after it stopped or when the folder
 * disagrees with what it did. Each function reads a RenamePlan, a BatchPrediction or a BatchReport
 * and only formats; the line numbers shown are the 1-based slots those carry. Counts go through
 * countText, fileCount and byCount, names through quotedName and reasons through failureText, so
 * the wording of those pieces lives in the shared helpers. The functions keep no state and can be
 * called in any order.
 */
#include "messages/BatchMessages.h"

#include "engine/BatchPrediction.h"
#include "engine/BatchRename.h"
#include "engine/DiskCheck.h"
#include "engine/RenamePlan.h"
#include "messages/FailureText.h"
#include "messages/TextParts.h"

QString confirmationQuestion(const RenamePlan& plan) {
    // The question's wording and its plain digits are fixed, whatever the count and the locale.
    return QStringLiteral("OK to rename %1 files?").arg(plan.ChangeCount() - 1);
}

// Empty when nothing else would change, which lets batchQuestion skip the extra line.
QString furtherChangesText(const RenamePlan& plan) {
    if (plan.furtherChanges() == 0)
        return {};
    const qsizetype further = plan.furtherChanges();
    return byCount(further, u"%1 more file would change as well; it is not in this batch.",
                   u"%1 more files would change as well; they are not in this batch.")
        .arg(countText(further));
}

QString batchQuestion(const RenamePlan& plan, UndoKey key) {
    return batchQuestion(plan, BatchPrediction{}, key);
}

QString batchQuestion(const RenamePlan& plan, const BatchPrediction& prediction, UndoKey key) {
    // The terminal asks a y/N question with the count; every other key gets the confirmation
    // question, whatever the prediction says.
    if (key == UndoKey::Command) {
        // The terminal's question is its own: it asks for what yes does.
        if (!prediction.stops()) {
            const qsizetype count = plan.fileCount();
            return byCount(count, u"OK to rename %1 file? [y/N] ", u"OK to rename %1 files? [y/N] ")
                .arg(countText(count));
        }
        // The stop's slot is 1-based, so the lines before it number slot - 1: a stop at slot 4 of
        // 10 entries offers 3 and leaves 7 unrenamed.
        const qsizetype before = prediction.slot - 1;
        return QStringLiteral("Rename the %1 before line %2? %3 would not be renamed. [y/N] ")
            .arg(fileCount(before), countText(prediction.slot),
                 fileCount(plan.entryCount() - before));
    }
    QString text = confirmationQuestion(plan);
    if (plan.furtherChanges() > 0)
        text += u'\n' + furtherChangesText(plan);
    return text;
}

QString mayReplaceNewFilesText() {
    return QStringLiteral("This folder's file system cannot keep a rename from replacing a file by "
                          "itself. A file that another program writes here under one of the new "
                          "names while the batch runs could be lost: let copies, downloads and "
                          "syncs into this folder finish first.");
}

QString predictedStopText(const RenamePlan& plan, const BatchPrediction& prediction) {
    if (!prediction.stops())
        return {};
    const PlanEntry& entry = plan.entry(prediction.slot);
    const QString stop =
        QStringLiteral("The batch would stop at renaming %1 to %2: %3.")
            .arg(quotedName(entry.oldName), quotedName(entry.newName), failureText(prediction.why));
    // A stop at the first line leaves nothing renamed before it; any later slot s counts s - 1
    // files, so a stop at 5 reports 4.
    if (prediction.slot == 1)
        return stop + QStringLiteral(" No file would be renamed.");
    return stop +
           QStringLiteral(" %1 would be renamed before it.").arg(fileCount(prediction.slot - 1));
}

QString predictionToolTip(const BatchPrediction& prediction, qsizetype slot) {
    // Only the predicted slot gets the refusal text; every other slot passed in gets the not-tried
    // text naming the stop's line.
    if (slot == prediction.slot) {
        return QStringLiteral("This rename would be refused, and the batch would stop here: %1.")
            .arg(failureText(prediction.why));
    }
    return QStringLiteral("Not tried: the batch would stop at line %1.")
        .arg(countText(prediction.slot));
}

QString carriedOutToolTip(const BatchReport& report, qsizetype slot) {
    if (slot <= report.renamed)
        return QStringLiteral("Renamed");
    // Without a refusal, a line past the renamed ones gets no tip.
    if (!report.refusal)
        return {};
    if (slot > report.refusal->slot)
        return QStringLiteral("Not tried: the batch stopped at line %1.")
            .arg(countText(report.refusal->slot));
    if (report.refusal->why.kind == FailureKind::StoppedByUser)
        return QStringLiteral("Not tried: you stopped the batch here.");
    return QStringLiteral("This rename was refused, and the batch stopped here: %1.")
        .arg(failureText(report.refusal->why));
}

QString unjournaledBatchText(const Failure& why) {
    return QStringLiteral("This batch could not be undone: %1.").arg(failureText(why));
}

QString refusalText(const BatchReport& report) {
    if (!report.refusal)
        return {};
    const BatchRefusal& refusal = *report.refusal;
    return QStringLiteral("%1 could not be renamed to %2: %3.\n%4 renamed before it; %5 not tried.")
        .arg(quotedName(refusal.oldName), quotedName(refusal.newName), failureText(refusal.why),
             fileCount(report.renamed), fileCount(report.notTried()));
}

// Only a stop by the user, outside the terminal, gets its own wording; any other refusal, and the
// terminal, use the plain refusal text.
QString batchStoppedText(const BatchReport& report, UndoKey key) {
    if (!report.refusal || report.refusal->why.kind != FailureKind::StoppedByUser ||
        key == UndoKey::Command)
        return refusalText(report);
    const BatchRefusal& refusal = *report.refusal;
    // Not tried counts everything planned past the renamed ones: 10 planned with 4 renamed gives
    // 6.
    QString text = QStringLiteral("You stopped the batch before %1 was renamed to %2.\n%3 renamed; "
                                  "%4 not tried.")
                       .arg(quotedName(refusal.oldName), quotedName(refusal.newName),
                            fileCount(report.renamed), fileCount(report.planned - report.renamed));
    // The undo key is offered only when some file was renamed, worded in the singular or the
    // plural by that count.
    if (report.renamed > 0) {
        text += QStringLiteral(" %1 gives %2 back.")
                    .arg(undoKeyText(key),
                         byCount(report.renamed, u"it its name", u"them their names"));
    }
    return text;
}

QString discrepancyText(const std::vector<DiskDiscrepancy>& discrepancies) {
    // At most ten discrepancies are listed, in their given order; the rest are summed, so 13 give
    // ten lines and "and 3 more".
    constexpr size_t Shown = 10;
    QString text = QStringLiteral("The folder, listed again, does not show what the batch did:");
    for (size_t i = 0; i < discrepancies.size() && i < Shown; ++i) {
        const DiskDiscrepancy& discrepancy = discrepancies[i];
        const QString oldName = quotedName(discrepancy.oldName);
        const QString newName = quotedName(discrepancy.newName);
        switch (discrepancy.kind) {
        case DiskDiscrepancy::Kind::NewNameMissing:
            text += QStringLiteral("\n\u2022 %1 was renamed to %2, but no file bears that name "
                                   "now: the file system may have changed it.")
                        .arg(oldName, newName);
            break;
        case DiskDiscrepancy::Kind::OldNameStillThere:
            text += QStringLiteral(
                        "\n\u2022 %1 was renamed to %2, but a file still bears the old name.")
                        .arg(oldName, newName);
            break;
        case DiskDiscrepancy::Kind::VanishedOnRefusal:
            text += QStringLiteral("\n\u2022 %1 was not renamed to %2, and no file bears the old "
                                   "name now: the file system may have lost it.")
                        .arg(oldName, newName);
            break;
        }
    }
    if (discrepancies.size() > Shown)
        text += QStringLiteral("\n\u2022 and %1 more.")
                    .arg(countText(static_cast<qsizetype>(discrepancies.size() - Shown)));
    return text;
}
