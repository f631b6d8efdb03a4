#pragma once

#include <QAccessible>
#include <QObject>
#include <QString>

// Makes the toolkit describe every widget of class `Widget` to a screen reader by `Interface`, in
// place of what it would say of the class the widget derives from. Call before the first such
// widget is read; a second call does nothing.
template <typename Widget, typename Interface> void installAccessibleInterface() {
    static const bool installed = [] {
        QAccessible::installFactory([](const QString& className, QObject* object) {
            const bool ours = className == QLatin1StringView(Widget::staticMetaObject.className());
            return ours && object && object->isWidgetType()
                       ? static_cast<QAccessibleInterface*>(
                             new Interface(static_cast<Widget*>(object)))
                       : nullptr;
        });
        return true;
    }();
    static_cast<void>(installed);
}
