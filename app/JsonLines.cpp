#include "app/JsonLines.h"

#include "engine/BatchPrediction.h"
#include "engine/RenamePlan.h"
#include "engine/RenameSession.h"
#include "messages/FailureText.h"
#include "platform/FileNameEncoding.h"
#include "platform/NativePath.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QJsonValue jsonNumber(qsizetype value) {
    return static_cast<qint64>(value);
}

// A name under `key`, and its bytes under `key`_base64 where the text does not give them back.
void putName(QJsonObject& object, const QString& key, QByteArrayView native) {
    bool exact = true;
    object.insert(key, decodeFileName(native, &exact));
    if (!exact)
        object.insert(key + QStringLiteral("_base64"),
                      QString::fromLatin1(native.toByteArray().toBase64()));
}

QJsonObject lineObject(const char* type, const RenamePlan& plan, qsizetype slot) {
    const PlanEntry& entry = plan.entry(slot);
    QJsonObject object{{QStringLiteral("type"), QString::fromLatin1(type)},
                       {QStringLiteral("line"), jsonNumber(slot)}};
    putName(object, QStringLiteral("old"), entry.oldNative);
    // A new name that no file may bear has no bytes, only its text.
    if (entry.newNative.isEmpty())
        object.insert(QStringLiteral("new"), entry.newName);
    else
        putName(object, QStringLiteral("new"), entry.newNative);
    return object;
}

void appendJsonLine(QByteArray& lines, const QJsonObject& object) {
    lines += QJsonDocument(object).toJson(QJsonDocument::Compact);
    lines += '\n';
}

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
        if (!prediction.stops() || slot < prediction.slot) {
            object.insert(QStringLiteral("state"), QStringLiteral("rename"));
        } else if (slot == prediction.slot) {
            object.insert(QStringLiteral("state"), QStringLiteral("stop"));
            object.insert(QStringLiteral("reason"), failureText(prediction.why));
        } else {
            object.insert(QStringLiteral("state"), QStringLiteral("not-tried"));
        }
        appendJsonLine(lines, object);
    }
    QJsonObject end{{QStringLiteral("type"), QStringLiteral("plan-end")},
                    {QStringLiteral("lines"), jsonNumber(plan.entryCount())},
                    {QStringLiteral("further"), jsonNumber(plan.furtherChanges())},
                    {QStringLiteral("stop_line"), jsonNumber(prediction.slot)}};
    putName(end, QStringLiteral("folder"),
            nativePath(plan.directoryPath()).value_or(plan.directoryPath().toUtf8()));
    if (prediction.stops())
        end.insert(QStringLiteral("reason"), failureText(prediction.why));
    appendJsonLine(lines, end);
    return lines;
}

QByteArray batchJsonLines(const RenamePlan& plan, const ExecutedPlan& executed, bool undoable) {
    const BatchReport& report = executed.report;
    const qsizetype refusedLine = report.refusal ? report.refusal->slot : 0;
    QByteArray lines;
    for (qsizetype slot = 1; slot <= plan.entryCount(); ++slot) {
        QJsonObject object = lineObject("batch", plan, slot);
        if (slot <= report.renamed) {
            object.insert(QStringLiteral("state"), QStringLiteral("renamed"));
        } else if (slot == refusedLine) {
            object.insert(QStringLiteral("state"), QStringLiteral("refused"));
            object.insert(QStringLiteral("reason"), failureText(report.refusal->why));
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
        end.insert(QStringLiteral("reason"), failureText(report.refusal->why));
    if (!executed.discrepancies.empty()) {
        QJsonArray disk;
        for (const DiskDiscrepancy& discrepancy : executed.discrepancies) {
            disk.append(QJsonObject{{QStringLiteral("problem"), problemName(discrepancy.kind)},
                                    {QStringLiteral("old"), discrepancy.oldName},
                                    {QStringLiteral("new"), discrepancy.newName}});
        }
        end.insert(QStringLiteral("disk"), disk);
    }
    appendJsonLine(lines, end);
    return lines;
}
