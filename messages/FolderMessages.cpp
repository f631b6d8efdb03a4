/*
 * Builds full sentences, capital and full stop included, around failureText's phrase: one for a
 * folder that cannot be opened, one for a folder setting that cannot be saved.
 */
#include "messages/FolderMessages.h"

#include "messages/FailureText.h"
#include "messages/TextParts.h"
#include "platform/Failure.h"

QString folderFailureText(const QString& path, const Failure& why) {
    // The path goes through quotedPath, and the reason follows the colon as a lowercase phrase.
    return QStringLiteral("The folder %1 cannot be opened: %2.")
        .arg(quotedPath(path), failureText(why));
}

QString saveFailureText(const Failure& why) {
    return QStringLiteral("The folder could not be remembered for the next start: %1.")
        .arg(failureText(why));
}
