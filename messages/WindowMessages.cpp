/*
 * Maps each WindowText value to its fixed English caption, and gives the program's title and the
 * stop button's caption. The functions keep no state and return a new string on each call, so they
 * may be called in any order.
 */
#include "messages/WindowMessages.h"

QString programTitleText() {
    return QStringLiteral("Tolvane");
}

// Each enumerator returns its own literal; adding an enumerator without a case here makes it fall
// through to the empty string below.
QString windowText(WindowText text) {
    switch (text) {
    case WindowText::Drive:
        return QStringLiteral("Drive");
    case WindowText::Folders:
        return QStringLiteral("Folders");
    case WindowText::Files:
        return QStringLiteral("Files");
    case WindowText::SelectedFiles:
        return QStringLiteral("Selected Files");
    case WindowText::NewFileNames:
        return QStringLiteral("New File Names");
    case WindowText::Help:
        return QStringLiteral("Help");
    case WindowText::HelpButton:
        return QStringLiteral("HELP");
    case WindowText::FindString:
        return QStringLiteral("Find String");
    case WindowText::ReplaceString:
        return QStringLiteral("Replace String");
    case WindowText::PrefixNote:
        return QStringLiteral(
            "Note that, if Find String is empty, replace string will be prefixed.");
    case WindowText::FirstOccurrence:
        return QStringLiteral("First Occurrence only");
    case WindowText::AllOccurrences:
        return QStringLiteral("All Occurrences");
    case WindowText::FirstRadio:
        return QStringLiteral("Option1");
    case WindowText::AllRadio:
        return QStringLiteral("Option2");
    case WindowText::OK:
        return QStringLiteral("OK");
    case WindowText::Cancel:
        return QStringLiteral("Cancel");
    case WindowText::End:
        return QStringLiteral("End");
    }
    // Reached only for a value outside the enumeration, and then yields an empty string.
    return {};
}

QString stopButtonText() {
    return QStringLiteral("Stop");
}
