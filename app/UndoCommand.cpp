#include "app/UndoCommand.h"

#include "engine/undo/InterruptedBatches.h"
#include "engine/undo/UndoBatch.h"
#include "platform/FileNameEncoding.h"

#include <QString>
#include <cstdio>

namespace {

constexpr int ExitRefused = 1;

void print(std::FILE* stream, const QString& text) {
    const QByteArray bytes = (text + u'\n').toLocal8Bit();
    static_cast<void>(std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream));
    static_cast<void>(std::fflush(stream));
}

QString quoted(const QString& text) {
    return u'\u201c' + displayName(text) + u'\u201d';
}

QString folderText(const QByteArray& path) {
    return quoted(decodeFileName(path));
}

QString files(qsizetype count) {
    return count == 1 ? QStringLiteral("1 file") : QStringLiteral("%1 files").arg(count);
}

QString interruptedText(const InterruptedBatch& batch) {
    const QString what = batch.duringUndo
                             ? QStringLiteral("Giving back the names of the batch of %1 in %2")
                             : QStringLiteral("The batch of %1 in %2");
    const QString start = what.arg(journalTimeText(batch.time), folderText(batch.folderPath));
    if (!batch.renamed) {
        const Failure why = batch.whyUnknown.value_or(Failure{});
        const QString sentence =
            why.kind == FailureKind::BatchProgressUnknown
                ? QStringLiteral("%1 did not finish, and %2.")
                : QStringLiteral("%1 did not finish, and how far it got cannot be told: %2.");
        return sentence.arg(start, failureText(why));
    }
    return QStringLiteral("%1 did not finish: %2 of %3 bore new names.")
        .arg(start)
        .arg(*batch.renamed)
        .arg(files(batch.lines));
}

} // namespace

int undoWithoutWindow(const UndoJournal& journal) {
    for (const InterruptedBatch& batch : settleInterruptedBatches(journal))
        print(stdout, interruptedText(batch));

    const Result<std::optional<UndoOffer>> found = findBatchToUndo(journal);
    if (!found.ok()) {
        print(stderr,
              QStringLiteral("tolvane: nothing was renamed: %1.").arg(failureText(found.error())));
        return ExitRefused;
    }
    if (!found.value()) {
        print(stdout, QStringLiteral("There is no batch to undo."));
        return 0;
    }
    const UndoOffer& offer = *found.value();
    const Result<BatchReport> undone = undoBatch(journal, offer);
    if (!undone.ok()) {
        print(stderr,
              QStringLiteral("tolvane: nothing was renamed: %1.").arg(failureText(undone.error())));
        return ExitRefused;
    }
    const BatchReport& report = undone.value();
    const QString given =
        report.renamed == report.planned
            ? files(report.renamed)
            : QStringLiteral("%1 of %2").arg(report.renamed).arg(files(report.planned));
    print(stdout,
          QStringLiteral("Gave %1 in %2 %3 back (the batch of %4).")
              .arg(given, folderText(offer.folderPath),
                   report.planned == 1 ? QStringLiteral("its name") : QStringLiteral("their names"),
                   journalTimeText(offer.time)));
    if (!report.refusal)
        return 0;
    const BatchRefusal& refusal = *report.refusal;
    const qsizetype kept = report.planned - report.renamed;
    print(stderr,
          QStringLiteral("tolvane: %1 could not get its name %2 back: %3. %4 kept %5; "
                         "once the cause is gone, tolvane --undo goes on from there.")
              .arg(quoted(refusal.oldName), quoted(refusal.newName), failureText(refusal.why),
                   files(kept),
                   kept == 1 ? QStringLiteral("its new name") : QStringLiteral("their new names")));
    return ExitRefused;
}
