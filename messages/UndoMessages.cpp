/*
 * Builds the undo messages from the offer, report, forecast and interrupted-batch records. The
 * offer gives the folder, the time and the line count. The report's planned, renamed and foundBack
 * counts and its optional refusal decide how far an undo got and where it stopped. In a forecast,
 * renamed doubles as the 0-based index of the refused line. The UndoKey is passed through, so one
 * sentence can name Ctrl+Z, the command or the desktop action, and cut-short batches are told one
 * paragraph each.
 */
#include "messages/UndoMessages.h"

#include "engine/BatchRename.h"
#include "engine/undo/InterruptedBatches.h"
#include "engine/undo/UndoBatch.h"
#include "messages/FailureText.h"
#include "messages/TextParts.h"
#include "platform/FileNameEncoding.h"

#include <QStringBuilder>
#include <QStringList>

namespace {

// One paragraph for a batch or an undo cut short. It opens with when and where, then gives either
// why its progress is unknown or how many files were renamed, any file found under a temporary
// name, how to give names back, and each doubtful empty file.
QString interruptedBatchText(const InterruptedBatch& batch, UndoKey key) {
    const QString what =
        batch.duringUndo
            ? QStringLiteral("Giving back the names of the batch of %1 in %2 did not finish")
            : QStringLiteral("The batch of %1 in %2 did not finish");
    const QString start = what.arg(timeText(batch.time), quotedFolder(batch.folderPath));
    // With no count of renames, the paragraph can only give the reason and say that nothing was
    // renamed. A missing reason falls back to a default-built Failure.
    if (!batch.renamed) {
        const Failure why = batch.whyUnknown.value_or(Failure{});
        // That reason says itself that how far the batch got cannot be told.
        const QString sentence = why.kind == FailureKind::BatchProgressUnknown
                                     ? QStringLiteral("%1, and %2. Nothing was renamed.")
                                     : QStringLiteral("%1, and how far it got cannot be told: %2. "
                                                      "Nothing was renamed.");
        return sentence.arg(start, failureText(why));
    }
    // byCount picks the singular or plural wording from the renamed count. The chosen text still
    // holds %1 and %2 for the count and the total, filled in on the next statement: 1 of 3 gives
    // "1 of 3 files was renamed".
    const QString count =
        batch.duringUndo
            ? byCount(*batch.renamed, u"%1 of %2 still bears its new name",
                      u"%1 of %2 still bear their new names")
            : byCount(*batch.renamed, u"%1 of %2 was renamed", u"%1 of %2 were renamed");
    QString text = QStringLiteral("%1: %2.").arg(
        start, count.arg(countText(*batch.renamed), fileCount(batch.lines)));
    // A non-empty temporary name means one file was found set aside. It counts as one more to give
    // back, so a batch with 0 renamed and a file aside still offers the undo: toGiveBack = 0 + 1 =
    // 1, "gives it its name back".
    const bool aside = !batch.temporaryName.isEmpty();
    if (aside) {
        text += QStringLiteral(" %1 was found under the name %2.")
                    .arg(quotedName(decodeFileName(batch.oldName)),
                         quotedName(decodeFileName(batch.temporaryName)));
    }
    const qsizetype toGiveBack = *batch.renamed + (aside ? 1 : 0);
    // With nothing renamed and nothing set aside, there is no undo hint.
    if (toGiveBack > 0) {
        text +=
            QStringLiteral(" %1 gives %2 back.")
                .arg(undoKeyText(key), byCount(toGiveBack, u"it its name", u"them their names"));
    }
    // Adds one sentence per doubtful name, in the order the batch lists them.
    for (const QByteArray& name : batch.doubtful) {
        text += QStringLiteral(" The empty file %1 may have been left by Tolvane, but that cannot "
                               "be told for certain, so it was left as it is.")
                    .arg(quotedName(decodeFileName(name)));
    }
    return text;
}

} // namespace

QString undoConfirmationText(const UndoOffer& offer) {
    // The question and the batch it comes from go on two lines; "It was" or "They were" follows
    // the line count.
    const QString text =
        QStringLiteral("OK to give %1 in %2 %3 back?\n%4 renamed by the batch of %5")
            .arg(fileCount(offer.lines), quotedFolder(offer.folderPath), theirNames(offer.lines),
                 byCount(offer.lines, u"It was", u"They were"), timeText(offer.time));
    // A batch that was cut short says so at the end of the second line.
    return text +
           (offer.cutShort ? QStringLiteral(", which did not finish.") : QStringLiteral("."));
}

QString undoneText(const UndoOffer& offer, const BatchReport& report) {
    // "Gave 5 files" when every planned file got its name back, else "Gave 3 of 5 files".
    const QString given =
        report.renamed == report.planned
            ? fileCount(report.renamed)
            : QStringLiteral("%1 of %2").arg(countText(report.renamed), fileCount(report.planned));
    QString text = QStringLiteral("Gave %1 in %2 %3 back (the batch of %4).")
                       .arg(given, quotedFolder(offer.folderPath), theirNames(report.planned),
                            timeText(offer.time));
    // Files that already bore their old names get a line of their own, and only when there is at
    // least one.
    if (report.foundBack > 0)
        text += QStringLiteral("\n%1 already had %2: the batch's last renames never reached the "
                               "disk.")
                    .arg(fileCount(report.foundBack),
                         byCount(report.foundBack, u"its old name", u"their old names"));
    return text;
}

QString undoRefusalText(const BatchReport& report, UndoKey key) {
    // Empty when the report holds no refusal.
    if (!report.refusal)
        return {};
    const BatchRefusal& refusal = *report.refusal;
    // Files the undo did not reach keep their new names: with 10 planned and 4 renamed, "4 files
    // got their names back; 6 files kept their new names".
    const qsizetype kept = report.planned - report.renamed;
    return QStringLiteral("%1 could not get its name %2 back: %3.\n%4 got %5 back; %6 kept %7. "
                          "Once the cause is gone, %8 goes on from there.")
        .arg(quotedName(refusal.oldName), quotedName(refusal.newName), failureText(refusal.why),
             fileCount(report.renamed), theirNames(report.renamed), fileCount(kept),
             byCount(kept, u"its new name", u"their new names"), undoKeyText(key));
}

QString undoStoppedText(const BatchReport& report, UndoKey key) {
    // Only a stop by the user gets this wording. Any other refusal, or none, goes to
    // undoRefusalText, which gives an empty text when there is none.
    if (!report.refusal || report.refusal->why.kind != FailureKind::StoppedByUser)
        return undoRefusalText(report, key);
    const BatchRefusal& refusal = *report.refusal;
    const qsizetype kept = report.planned - report.renamed;
    return QStringLiteral("You stopped giving the names back before %1 got its name %2 back.\n%3 "
                          "got %4 back; %5 kept %6. %7 goes on from there.")
        .arg(quotedName(refusal.oldName), quotedName(refusal.newName), fileCount(report.renamed),
             theirNames(report.renamed), fileCount(kept),
             byCount(kept, u"its new name", u"their new names"), undoKeyText(key));
}

QString undoForecastLineText(const UndoLines& forecast, qsizetype index) {
    // `index` must lie within forecast.steps.
    const UndoStep& step = forecast.steps[static_cast<size_t>(index)];
    const BatchReport& report = forecast.report;
    // Both names are quoted from their bytes with shellQuoted, the same form the rename plan's
    // lines use.
    QString line = shellQuoted(step.from) % u" -> " % shellQuoted(step.to);
    if (index < report.foundBack)
        return line % u"  # has it already";
    if (report.refusal && index == report.renamed)
        return line % QStringLiteral("  # stops here: %1").arg(failureText(report.refusal->why));
    if (report.refusal && index > report.renamed)
        return line % u"  # not tried";
    return line;
}

QString undoDryRunSummaryText(const UndoOffer& offer, const UndoLines& forecast) {
    const BatchReport& report = forecast.report;
    const QString text = QStringLiteral("%1 in %2 would get %3 back (the batch of %4)")
                             .arg(fileCount(report.planned), quotedFolder(offer.folderPath),
                                  theirNames(report.planned), timeText(offer.time));
    // With no refusal, the undo would reach every line, and the sentence simply closes.
    if (!report.refusal)
        return text + u'.';
    const BatchRefusal& refusal = *report.refusal;
    // The renamed count is the number of files that would get their names back before the refused
    // line.
    return text + QStringLiteral("; the undo would stop at %1, which would not get its name %2 "
                                 "back: %3. %4 would get %5 back before it.")
                      .arg(quotedName(refusal.oldName), quotedName(refusal.newName),
                           failureText(refusal.why), fileCount(report.renamed),
                           theirNames(report.renamed));
}

QString undoFailureText(const Failure& why) {
    return QStringLiteral("Nothing was renamed: %1.").arg(failureText(why));
}

QString nothingToUndoText() {
    return QStringLiteral("There is no batch to undo.");
}

// An empty vector gives an empty text; each paragraph is separated from the next by a blank line.
QString interruptedBatchesText(const std::vector<InterruptedBatch>& batches, UndoKey key) {
    QStringList paragraphs;
    for (const InterruptedBatch& batch : batches)
        paragraphs << interruptedBatchText(batch, key);
    return paragraphs.join(QStringLiteral("\n\n"));
}
