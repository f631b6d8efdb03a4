#pragma once

#include <QAbstractListModel>

class SessionView;

// One side of the plan as a list: the present names or the new names, line k for entry k.
// It reads the plan on show in place, so a plan of thousands of entries costs no copies. The
// line where the batch would stop is drawn as a warning and the lines after it dimmed, each with
// a tooltip that says why, which a screen reader reads as the line's description; once the batch
// was carried out, the lines it renamed are drawn as done, the line where it stopped as a warning
// and those it did not try dimmed. The texts stay as they are.
class PlanListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum class Side { OldNames, NewNames };

    PlanListModel(const SessionView& session, Side side, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // Call after the plan changed.
    void planChanged();
    // Call after only the line where the batch would stop changed: the lines stay where they are.
    void marksChanged();

private:
    const SessionView& m_session;
    Side m_side;
};
