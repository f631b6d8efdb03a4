#include "ui/ClickableLabelAccessible.h"

#include "ui/ClickableLabel.h"

namespace {

QAccessibleInterface* describeClickableLabel(const QString& className, QObject* object) {
    if (className == u"ClickableLabel" && object && object->isWidgetType())
        return new ClickableLabelAccessible(static_cast<ClickableLabel*>(object));
    return nullptr;
}

} // namespace

ClickableLabelAccessible::ClickableLabelAccessible(ClickableLabel* label)
    : QAccessibleWidget(label, QAccessible::Button) {}

ClickableLabel* ClickableLabelAccessible::label() const {
    return static_cast<ClickableLabel*>(widget());
}

QString ClickableLabelAccessible::text(QAccessible::Text kind) const {
    if (kind == QAccessible::Name && label()->accessibleName().isEmpty())
        return label()->text();
    return QAccessibleWidget::text(kind);
}

QStringList ClickableLabelAccessible::actionNames() const {
    return QStringList{pressAction()} + QAccessibleWidget::actionNames();
}

void ClickableLabelAccessible::doAction(const QString& action) {
    if (action == pressAction())
        Q_EMIT label()->clicked();
    else
        QAccessibleWidget::doAction(action);
}

void ClickableLabelAccessible::install() {
    static const bool installed = [] {
        QAccessible::installFactory(describeClickableLabel);
        return true;
    }();
    static_cast<void>(installed);
}
