#include "ui/PlanListModel.h"

#include "engine/RenameSession.h"
#include "messages/BatchMessages.h"
#include "platform/FileNameEncoding.h"

#include <QColor>

namespace {

const QColor WarningBackground(255, 214, 214);
const QColor WarningText(150, 0, 0);
const QColor DimmedText(150, 150, 150);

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
    const qsizetype slot = index.row() + 1;
    if (role == Qt::DisplayRole) {
        const PlanEntry& entry = m_session.plan().entry(slot);
        return displayName(m_side == Side::OldNames ? entry.oldName : entry.newName);
    }
    const BatchPrediction& prediction = m_session.prediction();
    if (!prediction.stops() || slot < prediction.slot)
        return {};
    const bool refused = slot == prediction.slot;
    switch (role) {
    case Qt::BackgroundRole:
        return refused ? QVariant(WarningBackground) : QVariant();
    case Qt::ForegroundRole:
        return refused ? WarningText : DimmedText;
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole:
        return predictionToolTip(prediction, slot);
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
