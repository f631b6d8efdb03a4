#pragma once

#include <QAccessibleWidget>

class ClickableLabel;

// What a screen reader learns of a clickable label: a button named by its text that it can press.
// The toolkit reads every label as static text with no action, so a label that acts on a click
// would be out of reach of anyone who cannot use the mouse.
class ClickableLabelAccessible : public QAccessibleWidget {
public:
    explicit ClickableLabelAccessible(ClickableLabel* label);

    QString text(QAccessible::Text kind) const override;
    QStringList actionNames() const override;
    void doAction(const QString& action) override;

    // Makes the toolkit describe every clickable label this way; call before the first is read.
    static void install();

private:
    ClickableLabel* label() const;
};
