#include "FileNameEncoding.h"

#include <algorithm>

QString decodeFileName(QByteArrayView native, bool* exact) {
    QString text = QString::fromUtf8(native);
    if (exact) {
        // A replacement character is either in the name itself or stands for bytes that did not
        // decode; only the second kind fails the round trip.
        *exact = !text.contains(QChar::ReplacementCharacter) || text.toUtf8() == native;
    }
    return text;
}

static bool hasUnpairedSurrogate(QStringView text) {
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate()) {
            if (i + 1 == size || !text[i + 1].isLowSurrogate())
                return true;
            ++i;
        } else if (c.isLowSurrogate()) {
            return true;
        }
    }
    return false;
}

std::optional<QByteArray> encodeFileName(QStringView name) {
    if (hasUnpairedSurrogate(name))
        return std::nullopt;
    return name.toUtf8();
}

std::optional<QString> whyNameNotAllowed(QStringView name) {
    if (name.isEmpty())
        return QStringLiteral("not allowed: the new name is empty");
    if (name == u"." || name == u"..")
        return QStringLiteral("not allowed: \u201c%1\u201d names a folder, not a file").arg(name);
    if (name.contains(PathSeparator))
        return QStringLiteral("not allowed: a name cannot contain \u201c/\u201d");
    if (name.contains(QChar::Null))
        return QStringLiteral("not allowed: a name cannot contain the NUL character");
    if (hasUnpairedSurrogate(name))
        return QStringLiteral(
            "not allowed: the new name holds half of a character and cannot be written");
    return std::nullopt;
}

std::optional<QString> whyNativeNameNotAllowed(QByteArrayView native) {
    if (native.isEmpty())
        return QStringLiteral("not allowed: the new name is empty");
    if (native == ".")
        return QStringLiteral("not allowed: \u201c.\u201d names a folder, not a file");
    if (native == "..")
        return QStringLiteral("not allowed: \u201c..\u201d names a folder, not a file");
    if (native.contains('/'))
        return QStringLiteral("not allowed: a name cannot contain \u201c/\u201d");
    if (native.contains('\0'))
        return QStringLiteral("not allowed: a name cannot contain the NUL character");
    return std::nullopt;
}

QString displayName(const QString& name) {
    const auto isControl = [](QChar c) {
        return c.unicode() < 0x20 || c.unicode() == 0x7F;
    };
    if (std::none_of(name.cbegin(), name.cend(), isControl))
        return name;
    QString shown = name;
    for (QChar& c : shown) {
        if (c.unicode() < 0x20)
            c = QChar(0x2400 + c.unicode());
        else if (c.unicode() == 0x7F)
            c = QChar(0x2421);
    }
    return shown;
}

QString joinPath(const QString& directory, QStringView name) {
    QString path;
    path.reserve(directory.size() + 1 + name.size());
    path.append(directory);
    path.append(QChar(PathSeparator));
    path.append(name);
    return path;
}
