#include "ui/DriveList.h"

#include "platform/NativePath.h"
#include "platform/volumes/MountTableWatcher.h"
#include "ui/DriveListAccessible.h"

#include <QSignalBlocker>

namespace {

// The listed root path that is `root` or the longest that lies above it.
QString nearestListed(const QString& root, const std::vector<Drive>& drives) {
    QString nearest = QStringLiteral("/");
    for (const Drive& drive : drives) {
        const QString& listed = drive.rootPath;
        const bool holds = listed == root || listed == u"/" || root.startsWith(listed + u'/');
        if (holds && listed.size() > nearest.size())
            nearest = listed;
    }
    return nearest;
}

} // namespace

QString driveLineText(const Drive& drive) {
    if (drive.label.isEmpty())
        return displayPath(drive.rootPath);
    return drive.label + QStringLiteral(" \u2014 ") + displayPath(drive.rootPath);
}

DriveList::DriveList(QWidget* parent)
    : QComboBox(parent) {
    DriveListAccessible::install();
    refresh();
    setCurrentIndex(findData(driveOf(currentDirectory())));
    connect(this, &QComboBox::currentIndexChanged, this, &DriveList::changed);
    auto* watcher = new MountTableWatcher(this);
    connect(watcher, &MountTableWatcher::changed, this, [this] {
        refresh();
        Q_EMIT drivesChanged();
    });
}

void DriveList::refresh() {
    std::vector<Drive> drives = listDrives();
    if (drives == m_drives)
        return;
    const QString picked = driveText();
    const QSignalBlocker quiet(this);
    clear();
    for (const Drive& drive : drives) {
        addItem(driveLineText(drive), drive.rootPath);
        setItemData(count() - 1, displayPath(drive.rootPath), Qt::ToolTipRole);
    }
    m_drives = std::move(drives);
    setCurrentIndex(findData(nearestListed(picked, m_drives)));
}

void DriveList::showPopup() {
    refresh();
    QComboBox::showPopup();
}
