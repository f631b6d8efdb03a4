#pragma once

#include <QAccessibleWidget>

class DriveList;

// What a screen reader learns of the drive list: its own name ("Drive"), with the drive shown as
// its value, and the list of drives it opens. The toolkit's own combo box gives its value as its
// name on this platform, and looks for a name in a label beside it, which this window has not.
class DriveListAccessible : public QAccessibleWidget {
public:
    explicit DriveListAccessible(DriveList* list);

    QString text(QAccessible::Text kind) const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QStringList actionNames() const override;
    void doAction(const QString& action) override;

    // Makes the toolkit describe every drive list this way; call before the first one is read.
    static void install();

private:
    DriveList* list() const;
};
