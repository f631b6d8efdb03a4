#include "DriveList.h"

#include "Drives.h"

#include <QDir>

DriveList::DriveList(QWidget* parent)
    : QComboBox(parent) {
    addItems(listDrives());
    setCurrentIndex(findText(driveOf(QDir::currentPath())));
    connect(this, &QComboBox::currentIndexChanged, this, &DriveList::changed);
}
