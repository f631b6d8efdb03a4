#include "WindowMessages.h"

#include "BatchPrediction.h"
#include "BatchRename.h"
#include "FileNameEncoding.h"
#include "RenamePlan.h"

namespace {

QString files(qsizetype count) {
    return count == 1 ? QStringLiteral("1 file") : QStringLiteral("%1 files").arg(count);
}

} // namespace

QString confirmationText(const RenamePlan& plan) {
    QString text = QStringLiteral("OK to rename %1 files?").arg(plan.ChangeCount() - 1);
    if (plan.furtherChanges() > 0) {
        text += QStringLiteral("\n%1 more would change as well; they are not in this batch.")
                    .arg(files(plan.furtherChanges()));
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

QString folderFailureText(const QString& path, const Failure& why) {
    return QStringLiteral("The folder \u201c%1\u201d cannot be opened: %2.")
        .arg(path, failureText(why));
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
