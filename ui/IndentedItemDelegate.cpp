/*
 * Moves each line's left edge right by its depth and widens its size hint by the same amount, so
 * the base delegate draws within the narrower rectangle.
 */
#include "ui/IndentedItemDelegate.h"

// For example, depth 3 in a font whose two spaces are 8 pixels wide gives 24 pixels; a missing
// depth reads as 0.
int IndentedItemDelegate::indentOf(const QStyleOptionViewItem& option, const QModelIndex& index) {
    // Each level steps in by the width of two spaces.
    return index.data(DepthRole).toInt() *
           option.fontMetrics.horizontalAdvance(QStringLiteral("  "));
}

void IndentedItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    QStyleOptionViewItem indented(option);
    indented.rect.setLeft(option.rect.left() + indentOf(option, index));
    QStyledItemDelegate::paint(painter, indented, index);
}

QSize IndentedItemDelegate::sizeHint(const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
    return QStyledItemDelegate::sizeHint(option, index) + QSize(indentOf(option, index), 0);
}
