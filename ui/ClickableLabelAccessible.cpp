/*
 * Describes a clickable label to screen readers as a button. Its press action emits the label's
 * clicked(), just as a mouse click does.
 */
#include "ui/ClickableLabelAccessible.h"

#include "ui/AccessibleFactory.h"
#include "ui/ClickableLabel.h"

ClickableLabelAccessible::ClickableLabelAccessible(ClickableLabel* label)
    : QAccessibleWidget(label, QAccessible::Button) {}

ClickableLabel* ClickableLabelAccessible::label() const {
    return static_cast<ClickableLabel*>(widget());
}

QString ClickableLabelAccessible::text(QAccessible::Text kind) const {
    // An accessible name set explicitly wins; otherwise the visible text names the button.
    if (kind == QAccessible::Name && label()->accessibleName().isEmpty())
        return label()->text();
    return QAccessibleWidget::text(kind);
}

QStringList ClickableLabelAccessible::actionNames() const {
    // Press comes first, ahead of whatever actions the base widget offers.
    return QStringList{pressAction()} + QAccessibleWidget::actionNames();
}

void ClickableLabelAccessible::doAction(const QString& action) {
    if (action == pressAction())
        Q_EMIT label()->clicked();
    else
        QAccessibleWidget::doAction(action);
}

void ClickableLabelAccessible::install() {
    installAccessibleInterface<ClickableLabel, ClickableLabelAccessible>();
}
