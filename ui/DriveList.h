#pragma once

#include <QComboBox>

// The drive list: the volumes a user would pick, named by their root paths. It starts on the
// drive of the working directory and emits changed() when the user picks another one.
class DriveList : public QComboBox {
    Q_OBJECT

public:
    explicit DriveList(QWidget* parent);

    QString driveText() const { return currentText(); }

Q_SIGNALS:
    void changed();
};
