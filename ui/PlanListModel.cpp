/*
 * Presents one side of the session's plan as a flat list. Row r shows the old or new name of entry
 * r+1. Its colours and tooltip come from a Mark chosen per row: from the batch report once the
 * batch was carried out, otherwise from the prediction of where it would stop. The model keeps
 * only a reference to the SessionView, so every call reads the current plan. planChanged() resets
 * the views when the rows may differ; marksChanged() repaints only colours and tooltips.
 */
#include "ui/PlanListModel.h"

#include "engine/RenameSession.h"
#include "messages/BatchMessages.h"
#include "platform/FileNameEncoding.h"

#include <QColor>

namespace {

const QColor WarningBackground(255, 214, 214);
const QColor WarningText(150, 0, 0);
const QColor DimmedText(150, 150, 150);
const QColor DoneBackground(214, 240, 214);
const QColor DoneText(0, 100, 0);

// How a line looks and what it says, beyond its name.
struct Mark {
    QVariant background;
    QVariant foreground;
    QString says;
};

// After the plan's batch: the lines it renamed, the one it stopped at, those it did not try.
Mark carriedOutMark(const BatchReport& report, qsizetype slot) {
    const QString says = carriedOutToolTip(report, slot);
    if (slot <= report.renamed)
        return {DoneBackground, DoneText, says};
    if (!report.refusal)
        return {};
    if (slot == report.refusal->slot)
        return {WarningBackground, WarningText, says};
    return {{}, DimmedText, says};
}

// Before it: the line where the batch would stop, and those after it.
Mark predictedMark(const BatchPrediction& prediction, qsizetype slot) {
    // Lines before the predicted stop get no mark, and so do all lines when the batch would not
    // stop.
    if (!prediction.stops() || slot < prediction.slot)
        return {};
    const QString says = predictionToolTip(prediction, slot);
    if (slot == prediction.slot)
        return {WarningBackground, WarningText, says};
    return {{}, DimmedText, says};
}

} // namespace

PlanListModel::PlanListModel(const SessionView& session, Side side, QObject* parent)
    : QAbstractListModel(parent)
    , m_session(session)
    , m_side(side) {}

int PlanListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_session.plan().entryCount());
}

QVariant PlanListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    // View rows count from 0, plan entries from 1.
    const qsizetype slot = index.row() + 1;
    if (role == Qt::DisplayRole) {
        const PlanEntry& entry = m_session.plan().entry(slot);
        return displayName(m_side == Side::OldNames ? entry.oldName : entry.newName);
    }
    const std::optional<BatchReport>& carriedOut = m_session.carriedOut();
    const Mark mark = carriedOut ? carriedOutMark(*carriedOut, slot)
                                 : predictedMark(m_session.prediction(), slot);
    switch (role) {
    case Qt::BackgroundRole:
        return mark.background;
    case Qt::ForegroundRole:
        return mark.foreground;
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole:
        // An empty text gives an invalid QVariant, so the line shows no tooltip.
        return mark.says.isEmpty() ? QVariant() : QVariant(mark.says);
    default:
        return {};
    }
}

void PlanListModel::planChanged() {
    beginResetModel();
    endResetModel();
}

void PlanListModel::marksChanged() {
    const int rows = rowCount();
    if (rows > 0) {
        Q_EMIT dataChanged(index(0), index(rows - 1),
                           {Qt::BackgroundRole, Qt::ForegroundRole, Qt::ToolTipRole,
                            Qt::AccessibleDescriptionRole});
    }
}
