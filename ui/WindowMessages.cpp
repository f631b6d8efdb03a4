#include "WindowMessages.h"

#include "BatchPrediction.h"
#include "BatchRename.h"
#include "DiskCheck.h"
#include "FileNameEncoding.h"
#include "NativePath.h"
#include "RenamePlan.h"

namespace {

QString files(qsizetype count) {
    return count == 1 ? QStringLiteral("1 file") : QStringLiteral("%1 files").arg(count);
}

} // namespace

QString confirmationText(const RenamePlan& plan, bool mayReplaceNewFiles) {
    QString text = QStringLiteral("OK to rename %1 files?").arg(plan.ChangeCount() - 1);
    if (plan.furtherChanges() > 0) {
        text += QStringLiteral("\n%1 more would change as well; they are not in this batch.")
                    .arg(files(plan.furtherChanges()));
    }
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
    return QStringLiteral("\u201c%1\u201d could not be renamed to \u201c%2\u201d: %3.\n"
                          "%4 renamed before it; %5 not tried.")
        .arg(displayName(refusal.oldName), displayName(refusal.newName), failureText(refusal.why),
             files(report.renamed), files(report.notTried()));
}

QString discrepancyText(const std::vector<DiskDiscrepancy>& discrepancies) {
    constexpr qsizetype Shown = 10;
    QString text = QStringLiteral("The folder, listed again, does not show what the batch did:");
    for (qsizetype i = 0; i < qsizetype(discrepancies.size()) && i < Shown; ++i) {
        const DiskDiscrepancy& discrepancy = discrepancies[static_cast<size_t>(i)];
        const QString oldName = displayName(discrepancy.oldName);
        const QString newName = displayName(discrepancy.newName);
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
    if (slot == prediction.slot) {
        return QStringLiteral("This rename would be refused, and the batch would stop here: %1.")
            .arg(failureText(prediction.why));
    }
    return QStringLiteral("Not tried: the batch would stop at line %1.").arg(prediction.slot);
}

QString predictedStopLine(const RenamePlan& plan, const BatchPrediction& prediction) {
    if (!prediction.stops())
        return {};
    const PlanEntry& entry = plan.entry(prediction.slot);
    return QStringLiteral(
               "\nThe batch would stop at renaming \u201c%1\u201d to \u201c%2\u201d: %3. "
               "%4 would be renamed before it.")
        .arg(displayName(entry.oldName), displayName(entry.newName), failureText(prediction.why),
             files(prediction.slot - 1));
}
