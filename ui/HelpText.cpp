/*
 * Builds the help panel's text as a fixed list, in which each empty QString is a blank line of the
 * panel.
 */
#include "ui/HelpText.h"

QStringList helpLines() {
    // There are sixteen entries in all, the last of them blank.
    return {
        QStringLiteral("Tolvane Help"),
        QString(),
        QStringLiteral("Select the folder in which you want to change file names using the Disk"),
        QStringLiteral(" and folder list/drop-down boxes."),
        QStringLiteral("Enter the string you want to change in Find String."),
        QStringLiteral("Enter the string you want to change it to in Replace String."),
        QStringLiteral("During the above the new filenames will display as you make changes."),
        QStringLiteral("Hit OK to change the filenames or Cancel to - Cancel!"),
        QString(),
        QStringLiteral("Note that it may be useful to have a specific Folder to use for renaming."),
        QString(),
        QString(),
        QStringLiteral("When you have done all the changes hit End or just close the window."),
        QString(),
        QStringLiteral("Click HERE to close Help"),
        QString(),
    };
}
