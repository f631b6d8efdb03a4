#include "PlanListModel.h"

#include "FileNameEncoding.h"
#include "RenamePlan.h"

PlanListModel::PlanListModel(const RenamePlan& plan, Side side, QObject* parent)
    : QAbstractListModel(parent)
    , m_plan(plan)
    , m_side(side) {}

int PlanListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_plan.entryCount());
}

QVariant PlanListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    const PlanEntry& entry = m_plan.entry(index.row() + 1);
    return displayName(m_side == Side::OldNames ? entry.oldName : entry.newName);
}

void PlanListModel::planChanged() {
    beginResetModel();
    endResetModel();
}
