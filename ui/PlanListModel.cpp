#include "PlanListModel.h"

#include "BatchPrediction.h"
#include "FileNameEncoding.h"
#include "RenamePlan.h"

#include <QColor>

namespace {

const QColor WarningBackground(255, 214, 214);
const QColor WarningText(150, 0, 0);
const QColor DimmedText(150, 150, 150);

} // namespace

PlanListModel::PlanListModel(const RenamePlan& plan, const BatchPrediction& prediction, Side side,
                             QObject* parent)
    : QAbstractListModel(parent)
    , m_plan(plan)
    , m_prediction(prediction)
    , m_side(side) {}

int PlanListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_plan.entryCount());
}

QVariant PlanListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const qsizetype slot = index.row() + 1;
    if (role == Qt::DisplayRole) {
        const PlanEntry& entry = m_plan.entry(slot);
        return displayName(m_side == Side::OldNames ? entry.oldName : entry.newName);
    }
    if (!m_prediction.stops() || slot < m_prediction.slot)
        return {};
    const bool refused = slot == m_prediction.slot;
    switch (role) {
    case Qt::BackgroundRole:
        return refused ? QVariant(WarningBackground) : QVariant();
    case Qt::ForegroundRole:
        return refused ? WarningText : DimmedText;
    case Qt::ToolTipRole:
        return refused ? QStringLiteral("This rename would be refused, and the batch would stop "
                                        "here: %1.")
                             .arg(m_prediction.reason)
                       : QStringLiteral("Not tried: the batch would stop at line %1.")
                             .arg(m_prediction.slot);
    default:
        return {};
    }
}

void PlanListModel::planChanged() {
    beginResetModel();
    endResetModel();
}
