/*
 * Builds the English texts the window shows in boxes and tooltips from the engine's plans,
 * reports, predictions and journal records. Each public function formats one message with
 * QString::arg. files() gives a count with the right noun, and folderText() quotes a decoded
 * folder path. interruptedBatchText() makes one paragraph per unfinished batch, which
 * interruptedBatchesText() joins with blank lines. The texts for a refusal or a stop are empty
 * when the report or prediction holds none.
 */
#include "ui/WindowMessages.h"

#include "engine/BatchPrediction.h"
#include "engine/BatchRename.h"
#include "engine/DiskCheck.h"
#include "engine/RenamePlan.h"
#include "engine/undo/InterruptedBatches.h"
#include "engine/undo/UndoBatch.h"
#include "platform/FileNameEncoding.h"
#include "platform/NativePath.h"

#include <QStringList>

namespace {

QString files(qsizetype count) {
    // Only a count of exactly 1 is singular, so 0 gives "0 files".
    return count == 1 ? QStringLiteral("1 file") : QStringLiteral("%1 files").arg(count);
}

QString folderText(const QByteArray& path) {
    // Curly quotes go around the name displayName() gives for the decoded path.
    return u'\u201c' + displayName(decodeFileName(path)) + u'\u201d';
}

QString interruptedBatchText(const InterruptedBatch& batch) {
    const QString what =
        batch.duringUndo
            ? QStringLiteral("Giving back the names of the batch of %1 in %2 did not finish")
            : QStringLiteral("The batch of %1 in %2 did not finish");
    const QString start = what.arg(journalTimeText(batch.time), folderText(batch.folderPath));
    // With no renamed count, the reason comes from whyUnknown, or from a default Failure when that
    // is empty too, and the text ends with "Nothing was renamed."
    if (!batch.renamed) {
        const Failure why = batch.whyUnknown.value_or(Failure{});
        // That reason says itself that how far the batch got cannot be told.
        const QString sentence = why.kind == FailureKind::BatchProgressUnknown
                                     ? QStringLiteral("%1, and %2. Nothing was renamed.")
                                     : QStringLiteral("%1, and how far it got cannot be told: %2. "
                                                      "Nothing was renamed.");
        return sentence.arg(start, failureText(why));
    }
    // The singular is chosen from the renamed count alone, not from lines. For example, "3 of 5
    // files were renamed", or during an undo "3 of 5 files still bear their new names"; the Ctrl+Z
    // pronoun follows the same count.
    const bool one = *batch.renamed == 1;
    const QString count = batch.duringUndo
                              ? (one ? QStringLiteral("%1 of %2 still bears its new name")
                                     : QStringLiteral("%1 of %2 still bear their new names"))
                              : (one ? QStringLiteral("%1 of %2 was renamed")
                                     : QStringLiteral("%1 of %2 were renamed"));
    return QStringLiteral("%1: %2. Ctrl+Z gives %3 back.")
        .arg(start, count.arg(*batch.renamed).arg(files(batch.lines)),
             one ? QStringLiteral("it its name") : QStringLiteral("them their names"));
}

} // namespace

QString confirmationText(const RenamePlan& plan, bool mayReplaceNewFiles) {
    QString text = QStringLiteral("OK to rename %1 files?").arg(plan.ChangeCount() - 1);
    if (plan.furtherChanges() > 0) {
        text += QStringLiteral("\n%1 more would change as well; they are not in this batch.")
                    .arg(files(plan.furtherChanges()));
    }
    // The risk sentence is added whenever the caller passes mayReplaceNewFiles.
    if (mayReplaceNewFiles) {
        text += QStringLiteral("\nThis folder's file system cannot rename without a moment's "
                               "risk: a file that another program creates here during the batch, "
                               "under one of the new names, could be replaced.");
    }
    return text;
}

QString refusalText(const BatchReport& report) {
    if (!report.refusal)
        return {};
    const BatchRefusal& refusal = *report.refusal;
    // Both counts come from the report: with 3 renamed and notTried() giving 6, the second line
    // reads "3 files renamed before it; 6 files not tried."
    return QStringLiteral("\u201c%1\u201d could not be renamed to \u201c%2\u201d: %3.\n"
                          "%4 renamed before it; %5 not tried.")
        .arg(displayName(refusal.oldName), displayName(refusal.newName), failureText(refusal.why),
             files(report.renamed), files(report.notTried()));
}

QString discrepancyText(const std::vector<DiskDiscrepancy>& discrepancies) {
    // At most 10 discrepancies get a bullet of their own; with 13, ten bullets are followed by
    // "and 3 more."
    constexpr qsizetype Shown = 10;
    QString text = QStringLiteral("The folder, listed again, does not show what the batch did:");
    for (qsizetype i = 0; i < qsizetype(discrepancies.size()) && i < Shown; ++i) {
        const DiskDiscrepancy& discrepancy = discrepancies[static_cast<size_t>(i)];
        const QString oldName = displayName(discrepancy.oldName);
        const QString newName = displayName(discrepancy.newName);
        // The switch has no default, so a kind without a case adds no bullet but still counts
        // toward the total.
        switch (discrepancy.kind) {
        case DiskDiscrepancy::Kind::NewNameMissing:
            text += QStringLiteral("\n\u2022 \u201c%1\u201d was renamed to \u201c%2\u201d, but "
                                   "no file bears that name now: the file system may have "
                                   "changed it.")
                        .arg(oldName, newName);
            break;
        case DiskDiscrepancy::Kind::OldNameStillThere:
            text += QStringLiteral("\n\u2022 \u201c%1\u201d was renamed to \u201c%2\u201d, but "
                                   "a file still bears the old name.")
                        .arg(oldName, newName);
            break;
        case DiskDiscrepancy::Kind::VanishedOnRefusal:
            text += QStringLiteral("\n\u2022 \u201c%1\u201d was not renamed to \u201c%2\u201d, "
                                   "and no file bears the old name now: the file system may "
                                   "have lost it.")
                        .arg(oldName, newName);
            break;
        }
    }
    if (qsizetype(discrepancies.size()) > Shown) {
        text +=
            QStringLiteral("\n\u2022 and %1 more.").arg(qsizetype(discrepancies.size()) - Shown);
    }
    return text;
}

QString folderFailureText(const QString& path, const Failure& why) {
    return QStringLiteral("The folder \u201c%1\u201d cannot be opened: %2.")
        .arg(displayPath(path), failureText(why));
}

QString saveFailureText(const Failure& why) {
    return QStringLiteral("The folder could not be remembered for the next start: %1.")
        .arg(failureText(why));
}

QString predictionToolTip(const BatchPrediction& prediction, qsizetype slot) {
    // The stopping line itself gives the reason; later lines only point back to it by its slot
    // number, which counts from 1 like the list's lines.
    if (slot == prediction.slot) {
        return QStringLiteral("This rename would be refused, and the batch would stop here: %1.")
            .arg(failureText(prediction.why));
    }
    return QStringLiteral("Not tried: the batch would stop at line %1.").arg(prediction.slot);
}

// Starts with a newline, like predictedStopLine().
QString unjournaledBatchLine(const Failure& why) {
    return QStringLiteral("\nThis batch could not be undone: %1.").arg(failureText(why));
}

QString undoConfirmationText(const UndoOffer& offer) {
    // The pronoun follows the offer's line count; cutShort only changes how the last sentence
    // ends.
    const QString whose =
        offer.lines == 1 ? QStringLiteral("its name") : QStringLiteral("their names");
    QString text =
        QStringLiteral("OK to give %1 in %2 %3 back?\nThey were renamed by the batch of %4")
            .arg(files(offer.lines), folderText(offer.folderPath), whose,
                 journalTimeText(offer.time));
    return text +
           (offer.cutShort ? QStringLiteral(", which did not finish.") : QStringLiteral("."));
}

QString undoRefusalText(const BatchReport& report) {
    if (!report.refusal)
        return {};
    const BatchRefusal& refusal = *report.refusal;
    // Counts the planned renames not undone, the refused one included: 8 planned and 5 renamed
    // give "3 files kept their new names".
    const qsizetype kept = report.planned - report.renamed;
    return QStringLiteral("\u201c%1\u201d could not get its name \u201c%2\u201d back: %3.\n"
                          "%4 got %5 back; %6 kept %7 new %8. Once the cause is gone, Ctrl+Z "
                          "goes on from there.")
        .arg(displayName(refusal.oldName), displayName(refusal.newName), failureText(refusal.why),
             files(report.renamed),
             report.renamed == 1 ? QStringLiteral("its name") : QStringLiteral("their names"),
             files(kept), kept == 1 ? QStringLiteral("its") : QStringLiteral("their"),
             kept == 1 ? QStringLiteral("name") : QStringLiteral("names"));
}

QString undoFailureText(const Failure& why) {
    return QStringLiteral("Nothing was renamed: %1.").arg(failureText(why));
}

QString nothingToUndoText() {
    return QStringLiteral("There is no batch to undo.");
}

QString interruptedBatchesText(const std::vector<InterruptedBatch>& batches) {
    QStringList paragraphs;
    // One paragraph per batch, in the order given; an empty vector gives an empty string.
    for (const InterruptedBatch& batch : batches)
        paragraphs << interruptedBatchText(batch);
    return paragraphs.join(QStringLiteral("\n\n"));
}

QString predictedStopLine(const RenamePlan& plan, const BatchPrediction& prediction) {
    // With no stop the text is empty. Otherwise it starts with a newline and counts slot - 1 files
    // before the stop, so a stop at slot 4 gives "3 files".
    if (!prediction.stops())
        return {};
    const PlanEntry& entry = plan.entry(prediction.slot);
    return QStringLiteral(
               "\nThe batch would stop at renaming \u201c%1\u201d to \u201c%2\u201d: %3. "
               "%4 would be renamed before it.")
        .arg(displayName(entry.oldName), displayName(entry.newName), failureText(prediction.why),
             files(prediction.slot - 1));
}
