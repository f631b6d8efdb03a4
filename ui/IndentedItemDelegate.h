#pragma once

#include <QStyledItemDelegate>

// Draws each line of a list indented by its depth, which the model gives under DepthRole, so the
// line's text holds the name alone: typing its first letters finds it, and a screen reader
// reads no run of spaces.
class IndentedItemDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int DepthRole = Qt::UserRole + 1;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    static int indentOf(const QStyleOptionViewItem& option, const QModelIndex& index);
};
