#include "Appearance.h"

#include <QApplication>
#include <QFont>
#include <QIcon>

void applyAppearance(QApplication& application) {
    const QString face = QStringLiteral("Liberation Sans");
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), face);
    QFont font(face);
    font.setPointSize(8);
    font.setStyleHint(QFont::SansSerif);
    QApplication::setFont(font);
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/tolvane-16.png"), QSize(16, 16));
    icon.addFile(QStringLiteral(":/icons/tolvane-32.png"), QSize(32, 32));
    QApplication::setWindowIcon(icon);
    application.setApplicationName(QStringLiteral("Tolvane"));
    application.setOrganizationName(QStringLiteral("Tolvane"));
}
