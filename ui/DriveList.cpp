#include "ui/DriveList.h"

#include "platform/NativePath.h"
#include "platform/volumes/MountTableWatcher.h"
#include "ui/DriveListAccessible.h"

#include <QAbstractItemView>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionComboBox>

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
    // The toolkit opens the list no wider than the box, and cuts longer lines at their end.
    QAbstractItemView* lines = view();
    int width = lines->sizeHintForColumn(0) + 2 * lines->frameWidth();
    if (count() > maxVisibleItems())
        width += style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, lines);
    lines->setMinimumWidth(width);
    QComboBox::showPopup();
}

void DriveList::initStyleOption(QStyleOptionComboBox* option) const {
    QComboBox::initStyleOption(option);
    // The style draws the line as it comes, clipped at the box's edge: cut it to fit instead.
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, option, QStyle::SC_ComboBoxEditField, this);
    // The style draws the text a pixel inside the field on each side.
    option->currentText =
        option->fontMetrics.elidedText(option->currentText, Qt::ElideMiddle, field.width() - 2);
}

QString DriveList::shownText() const {
    QStyleOptionComboBox option;
    initStyleOption(&option);
    return option.currentText;
}
