#pragma once

#include "platform/volumes/Drives.h"

#include <QComboBox>
#include <vector>

// The drive list: the volumes a user would pick, each shown by its label and its root path, or by
// its root path alone where it has no label. It starts on the drive of the working directory and
// emits changed() when the user picks another one. It reads the drives again whenever it opens
// and whenever something is mounted or unmounted. A line too long for the box is shown with "…"
// in its middle, so that the label and the end of the path both stay in sight; the open list is
// as wide as its longest line.
class DriveList : public QComboBox {
    Q_OBJECT

public:
    explicit DriveList(QWidget* parent);

    // The root path of the drive picked, whatever its line shows: what the folder is set from.
    QString driveText() const { return currentData().toString(); }

    // Reads the drives again. The drive picked stays picked while it is mounted; where it has
    // gone, the nearest listed drive above its root path is picked. changed() is not emitted:
    // nothing is opened.
    void refresh();

    void showPopup() override;

    // The drive picked as the box shows it: its whole line, or the line cut in the middle to fit.
    QString shownText() const;

Q_SIGNALS:
    void changed();
    // Something was mounted or unmounted, and the list has been read again.
    void drivesChanged();

protected:
    void initStyleOption(QStyleOptionComboBox* option) const override;

private:
    std::vector<Drive> m_drives;
};

// The line that shows a drive: "label — root path", or the root path alone. The label comes
// first, as file managers name volumes by it and the start of a line is what stays in sight
// and what typing a letter finds.
QString driveLineText(const Drive& drive);
