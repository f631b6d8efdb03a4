#include "messages/TextParts.h"

#include "platform/FileNameEncoding.h"
#include "platform/NativePath.h"
#include "platform/Quoted.h"

QString quotedName(const QString& name) {
    return quoted(displayName(name));
}

QString quotedFolder(const QByteArray& nativePath) {
    return quotedName(decodeFileName(nativePath));
}

QString quotedPath(const QString& path) {
    return quoted(displayPath(path));
}

QString fileCount(qsizetype count) {
    return count == 1 ? QStringLiteral("1 file") : QStringLiteral("%1 files").arg(count);
}

QString theirNames(qsizetype count) {
    return count == 1 ? QStringLiteral("its name") : QStringLiteral("their names");
}

QString timeText(const QDateTime& time) {
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString undoKeyText(UndoKey key) {
    switch (key) {
    case UndoKey::CtrlZ:
        return QStringLiteral("Ctrl+Z");
    case UndoKey::Command:
        return QStringLiteral("tolvane --undo");
    }
    return {};
}
