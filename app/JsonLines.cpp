/*
 * Writes a rename plan, the result of a batch and an undo as JSON lines: one compact JSON object
 * per line, ended by a newline, a line object per plan entry or undo step and then a closing
 * "-end" object with the counts and the reason for any stop. Names go through putName from their
 * native bytes, free texts through putText; either adds a `key`_base64 field with the bytes where
 * the text alone would not give them back. Plan lines are numbered by slot, from 1.
 */
#include "app/JsonLines.h"

#include "engine/BatchPrediction.h"
#include "engine/RenamePlan.h"
#include "engine/RenameSession.h"
#include "engine/undo/UndoBatch.h"
#include "messages/FailureText.h"
#include "platform/FileNameEncoding.h"
#include "platform/NativePath.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The cast picks QJsonValue's qint64 constructor for a qsizetype count.
QJsonValue jsonNumber(qsizetype value) {
    return static_cast<qint64>(value);
}

// A name under `key`, and its bytes under `key`_base64 where the text does not give them back.
void putName(QJsonObject& object, const QString& key, QByteArrayView native) {
    // decodeFileName reports through `exact` whether the text gives the bytes back; only where it
    // does not are the raw bytes added, base64-encoded.
    bool exact = true;
    object.insert(key, decodeFileName(native, &exact));
    if (!exact)
        object.insert(key + QStringLiteral("_base64"),
                      QString::fromLatin1(native.toByteArray().toBase64()));
}

// A text under `key`. Where it holds half a character (a byte that is not UTF-8, kept as its
// stand-in), which JSON cannot carry, the text shows U+FFFD there and `key`_base64 holds its
// bytes.
void putText(QJsonObject& object, const QString& key, const QString& text) {
    const std::optional<QByteArray> native = nativePath(text);
    // The text is written as it stands only when it has native bytes and encodes as a file name.
    if (native && encodeFileName(text)) {
        object.insert(key, text);
        return;
    }
    QString shown = text;
    // Every surrogate unit becomes U+FFFD, paired or not, so a text that fails the check above
    // shows a character outside the basic plane as two U+FFFD.
    for (QChar& unit : shown) {
        if (unit.isSurrogate())
            unit = QChar::ReplacementCharacter;
    }
    object.insert(key, shown);
    // Without native bytes there is nothing to encode, and only the shown text is written.
    if (native)
        object.insert(key + QStringLiteral("_base64"), QString::fromLatin1(native->toBase64()));
}

QJsonObject lineObject(const char* type, const RenamePlan& plan, qsizetype slot) {
    const PlanEntry& entry = plan.entry(slot);
    // The line's number is its plan slot.
    QJsonObject object{{QStringLiteral("type"), QString::fromLatin1(type)},
                       {QStringLiteral("line"), jsonNumber(slot)}};
    putName(object, QStringLiteral("old"), entry.oldNative);
    // A new name that no file may bear has no bytes, only its text.
    if (entry.newNative.isEmpty())
        putText(object, QStringLiteral("new"), entry.newName);
    else
        putName(object, QStringLiteral("new"), entry.newNative);
    return object;
}

void appendJsonLine(QByteArray& lines, const QJsonObject& object) {
    // Compact output holds no newline, so each object stays on one line.
    lines += QJsonDocument(object).toJson(QJsonDocument::Compact);
    lines += '\n';
}

// An unknown kind gives an empty problem name.
QString problemName(DiskDiscrepancy::Kind kind) {
    switch (kind) {
    case DiskDiscrepancy::Kind::NewNameMissing:
        return QStringLiteral("new-name-missing");
    case DiskDiscrepancy::Kind::OldNameStillThere:
        return QStringLiteral("old-name-still-there");
    case DiskDiscrepancy::Kind::VanishedOnRefusal:
        return QStringLiteral("vanished-on-refusal");
    }
    return {};
}

} // namespace

QByteArray planJsonLines(const RenamePlan& plan, const BatchPrediction& prediction) {
    QByteArray lines;
    for (qsizetype slot = 1; slot <= plan.entryCount(); ++slot) {
        QJsonObject object = lineObject("plan", plan, slot);
        // With a stop foreseen at slot s, slots before it are "rename", s is "stop" with its
        // reason, and the rest "not-tried": five lines stopping at 3 give rename, rename, stop,
        // not-tried, not-tried.
        if (!prediction.stops() || slot < prediction.slot) {
            object.insert(QStringLiteral("state"), QStringLiteral("rename"));
        } else if (slot == prediction.slot) {
            object.insert(QStringLiteral("state"), QStringLiteral("stop"));
            putText(object, QStringLiteral("reason"), failureText(prediction.why));
        } else {
            object.insert(QStringLiteral("state"), QStringLiteral("not-tried"));
        }
        appendJsonLine(lines, object);
    }
    QJsonObject end{{QStringLiteral("type"), QStringLiteral("plan-end")},
                    {QStringLiteral("lines"), jsonNumber(plan.entryCount())},
                    {QStringLiteral("further"), jsonNumber(plan.furtherChanges())},
                    {QStringLiteral("stop_line"), jsonNumber(prediction.slot)}};
    // The folder's native bytes, or its UTF-8 where nativePath gives none.
    putName(end, QStringLiteral("folder"),
            nativePath(plan.directoryPath()).value_or(plan.directoryPath().toUtf8()));
    if (prediction.stops())
        putText(end, QStringLiteral("reason"), failureText(prediction.why));
    appendJsonLine(lines, end);
    return lines;
}

QByteArray batchJsonLines(const RenamePlan& plan, const ExecutedPlan& executed, bool undoable) {
    const BatchReport& report = executed.report;
    // Slots start at 1, so 0 matches no line when nothing was refused.
    const qsizetype refusedLine = report.refusal ? report.refusal->slot : 0;
    QByteArray lines;
    for (qsizetype slot = 1; slot <= plan.entryCount(); ++slot) {
        QJsonObject object = lineObject("batch", plan, slot);
        // The first `renamed` slots were renamed in order: planned 5, renamed 2 and refused at 3
        // give renamed, renamed, refused, not-tried, not-tried.
        if (slot <= report.renamed) {
            object.insert(QStringLiteral("state"), QStringLiteral("renamed"));
        } else if (slot == refusedLine) {
            object.insert(QStringLiteral("state"), QStringLiteral("refused"));
            putText(object, QStringLiteral("reason"), failureText(report.refusal->why));
        } else {
            object.insert(QStringLiteral("state"), QStringLiteral("not-tried"));
        }
        appendJsonLine(lines, object);
    }
    QJsonObject end{{QStringLiteral("type"), QStringLiteral("batch-end")},
                    {QStringLiteral("planned"), jsonNumber(report.planned)},
                    {QStringLiteral("renamed"), jsonNumber(report.renamed)},
                    {QStringLiteral("refused_line"), jsonNumber(refusedLine)},
                    {QStringLiteral("not_tried"), jsonNumber(report.notTried())},
                    {QStringLiteral("undoable"), undoable}};
    if (report.refusal)
        putText(end, QStringLiteral("reason"), failureText(report.refusal->why));
    // The "disk" array appears only where the disk differed from what the batch reported.
    if (!executed.discrepancies.empty()) {
        QJsonArray disk;
        for (const DiskDiscrepancy& discrepancy : executed.discrepancies) {
            QJsonObject problem{{QStringLiteral("problem"), problemName(discrepancy.kind)}};
            putText(problem, QStringLiteral("old"), discrepancy.oldName);
            putText(problem, QStringLiteral("new"), discrepancy.newName);
            disk.append(problem);
        }
        end.insert(QStringLiteral("disk"), disk);
    }
    appendJsonLine(lines, end);
    return lines;
}

QByteArray undoJsonLines(const UndoOffer& offer, const UndoLines& undo, UndoStage stage) {
    const bool foreseen = stage == UndoStage::Foreseen;
    const BatchReport& report = undo.report;
    // Steps are indexed from 0; the refused step is taken to be the one whose index equals the
    // renamed count.
    const auto refusedIndex = static_cast<size_t>(report.renamed);
    QByteArray lines;
    for (size_t index = 0; index < undo.steps.size(); ++index) {
        const UndoStep& step = undo.steps[index];
        QJsonObject object{{QStringLiteral("type"),
                            foreseen ? QStringLiteral("undo-plan") : QStringLiteral("undo")},
                           {QStringLiteral("line"), jsonNumber(step.line)}};
        putName(object, QStringLiteral("old"), step.from);
        putName(object, QStringLiteral("new"), step.to);
        QString state;
        // With foundBack 1, renamed 3 and a refusal, index 0 is already-back, 1 and 2 renamed, 3
        // refused and the rest not-tried.
        if (index < static_cast<size_t>(report.foundBack)) {
            state = QStringLiteral("already-back");
        } else if (report.refusal && index == refusedIndex) {
            // A foreseen undo writes "stop", "rename" and "undo-plan" where a carried-out one
            // writes "refused", "renamed" and "undo".
            state = foreseen ? QStringLiteral("stop") : QStringLiteral("refused");
            putText(object, QStringLiteral("reason"), failureText(report.refusal->why));
        } else if (report.refusal && index > refusedIndex) {
            state = QStringLiteral("not-tried");
        } else {
            state = foreseen ? QStringLiteral("rename") : QStringLiteral("renamed");
        }
        object.insert(QStringLiteral("state"), state);
        appendJsonLine(lines, object);
    }
    const qsizetype refusedLine = report.refusal ? report.refusal->slot : 0;
    QJsonObject end{{QStringLiteral("type"),
                     foreseen ? QStringLiteral("undo-plan-end") : QStringLiteral("undo-end")},
                    {QStringLiteral("batch_time"), offer.time.toUTC().toString(Qt::ISODate)}};
    putName(end, QStringLiteral("folder"), offer.folderPath);
    // A foreseen undo ends with the line count and the stop line, a carried-out one with all four
    // counts.
    if (foreseen) {
        end.insert(QStringLiteral("lines"), jsonNumber(report.planned));
        end.insert(QStringLiteral("stop_line"), jsonNumber(refusedLine));
    } else {
        end.insert(QStringLiteral("planned"), jsonNumber(report.planned));
        end.insert(QStringLiteral("renamed"), jsonNumber(report.renamed));
        end.insert(QStringLiteral("refused_line"), jsonNumber(refusedLine));
        end.insert(QStringLiteral("not_tried"), jsonNumber(report.notTried()));
    }
    if (report.refusal)
        putText(end, QStringLiteral("reason"), failureText(report.refusal->why));
    appendJsonLine(lines, end);
    return lines;
}
