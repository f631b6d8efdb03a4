/*
 * Describes the drive list to screen readers as a combo box whose value is the line shown and
 * whose one child is the popup list view. The show-menu and press actions both toggle that popup.
 */
#include "ui/DriveListAccessible.h"

#include "ui/AccessibleFactory.h"
#include "ui/DriveList.h"

#include <QAbstractItemView>

DriveListAccessible::DriveListAccessible(DriveList* list)
    : QAccessibleWidget(list, QAccessible::ComboBox) {}

DriveList* DriveListAccessible::list() const {
    return static_cast<DriveList*>(widget());
}

QString DriveListAccessible::text(QAccessible::Text kind) const {
    if (kind == QAccessible::Value)
        return list()->currentText();
    return QAccessibleWidget::text(kind);
}

int DriveListAccessible::childCount() const {
    // The popup view, when present, is the only child, at index 0; child() and indexOfChild() keep
    // to the same numbering.
    return list()->view() ? 1 : 0;
}

QAccessibleInterface* DriveListAccessible::child(int index) const {
    if (index != 0 || !list()->view())
        return nullptr;
    return QAccessible::queryAccessibleInterface(list()->view());
}

int DriveListAccessible::indexOfChild(const QAccessibleInterface* child) const {
    return child && child->object() == list()->view() ? 0 : -1;
}

QStringList DriveListAccessible::actionNames() const {
    return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
}

void DriveListAccessible::doAction(const QString& action) {
    if (action != showMenuAction() && action != pressAction()) {
        QAccessibleWidget::doAction(action);
        return;
    }
    // Both actions toggle: an open popup closes, and a closed one opens through showPopup(), which
    // also reads the drives again.
    if (list()->view()->isVisible())
        list()->hidePopup();
    else
        list()->showPopup();
}

void DriveListAccessible::install() {
    installAccessibleInterface<DriveList, DriveListAccessible>();
}
