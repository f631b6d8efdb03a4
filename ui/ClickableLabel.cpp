/*
 * A label that emits clicked() on a left-button release inside itself.
 */
#include "ui/ClickableLabel.h"

#include "ui/ClickableLabelAccessible.h"

#include <QMouseEvent>

ClickableLabel::ClickableLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent) {
    ClickableLabelAccessible::install();
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event) {
    // A release outside the label, after the press was dragged away, is no click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    QLabel::mouseReleaseEvent(event);
}
