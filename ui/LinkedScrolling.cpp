#include "ui/LinkedScrolling.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QScopedValueRollback>
#include <QScrollBar>

namespace {

// Carries each move of one list over to the other. A move it makes itself is not carried back:
// where the other list cannot follow exactly (one line more or less in sight), neither holds
// the first one back.
class ScrollLink : public QObject {
public:
    ScrollLink(QAbstractItemView* first, QAbstractItemView* second)
        : QObject(first) {
        follow(first, second);
        follow(second, first);
    }

private:
    void follow(QAbstractItemView* leader, QAbstractItemView* follower) {
        connect(leader->verticalScrollBar(), &QScrollBar::valueChanged, this,
                [this, follower](int value) {
                    carry([&] { follower->verticalScrollBar()->setValue(value); });
                });
        connect(leader->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this, follower](const QModelIndex& current) {
                    carry([&] {
                        follower->setCurrentIndex(
                            follower->model()->index(current.row(), current.column()));
                    });
                });
    }

    template <typename Move> void carry(Move&& move) {
        if (m_carrying)
            return;
        const QScopedValueRollback carrying(m_carrying, true);
        std::forward<Move>(move)();
    }

    bool m_carrying = false;
};

} // namespace

void linkScrolling(QAbstractItemView* first, QAbstractItemView* second) {
    new ScrollLink(first, second);
}
