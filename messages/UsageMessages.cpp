#include "messages/UsageMessages.h"

#include "messages/FailureText.h"
#include "messages/TextParts.h"
#include "platform/Failure.h"

QString findWithoutReplaceText(RenameOption given) {
    switch (given) {
    case RenameOption::Find:
        return QStringLiteral("--find needs --replace as well (--replace '' removes what is "
                              "found).");
    case RenameOption::Replace:
        return QStringLiteral("--replace needs --find as well (--find '' puts the replacement in "
                              "front of every name).");
    }
    return {};
}

QString optionNeedsFindText(const QString& option) {
    return QStringLiteral("--%1 goes only with --find and --replace.").arg(option);
}

QString optionGivenTwiceText(const QString& option) {
    return QStringLiteral("--%1 was given more than once.").arg(option);
}

QString dryRunWithYesText() {
    return QStringLiteral("--dry-run and --yes cannot go together: a dry run renames nothing.");
}

QString undoWithFindText() {
    return QStringLiteral("--undo cannot go with --find: it undoes the last batch, and renames "
                          "nothing else.");
}

QString bothUndosText() {
    return QStringLiteral("--undo and --undo-in-window cannot go together: both undo the last "
                          "batch, one in a terminal, the other in boxes.");
}

QString windowProgramUsageText() {
    return QStringLiteral("tolvane-window takes a FOLDER or --undo-in-window, and no more: tolvane "
                          "answers every other command line.");
}

QString windowNotStartedText(const QString& program, const Failure& why) {
    return QStringLiteral("The window cannot be started: its program %1 cannot be run: %2.")
        .arg(quotedPath(program), failureText(why));
}
