/*
 * Sets the application-wide default font, window icon and names, which every window made
 * afterwards shares.
 */
#include "ui/Appearance.h"

#include <QApplication>
#include <QFont>
#include <QIcon>

void applyAppearance() {
    const QString face = QStringLiteral("Liberation Sans");
    // Text that asks for "MS Sans Serif" is drawn in the same face as the default font, so both
    // look alike.
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), face);
    QFont font(face);
    font.setPointSize(8);
    font.setStyleHint(QFont::SansSerif);
    QApplication::setFont(font);
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/tolvane-16.png"), QSize(16, 16));
    icon.addFile(QStringLiteral(":/icons/tolvane-32.png"), QSize(32, 32));
    QApplication::setWindowIcon(icon);
    QApplication::setApplicationName(QStringLiteral("Tolvane"));
    QApplication::setOrganizationName(QStringLiteral("Tolvane"));
}
