#include "platform/FileNameEncoding.h"

#include <QStringDecoder>
#include <algorithm>

QString decodeFileName(QByteArrayView native, bool* exact) {
    // A byte-order mark that begins a name is a character of it, not a note on its encoding.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                       QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(native);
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

namespace {

Failure notAllowed(FailureKind kind, QString subject = {}) {
    return Failure{kind, 0, std::move(subject)};
}

} // namespace

std::optional<Failure> whyNameNotAllowed(QStringView name) {
    if (name.isEmpty())
        return notAllowed(FailureKind::NameEmpty);
    if (name == u"." || name == u"..")
        return notAllowed(FailureKind::NameIsFolderReference, name.toString());
    // One look at each code unit; a separator is told before a NUL, a NUL before half a
    // character.
    bool nul = false;
    bool halfCharacter = false;
    const qsizetype size = name.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = name[i];
        if (c == PathSeparator)
            return notAllowed(FailureKind::NameHasSeparator);
        if (c.isNull()) {
            nul = true;
        } else if (c.isHighSurrogate()) {
            if (i + 1 < size && name[i + 1].isLowSurrogate())
                ++i;
            else
                halfCharacter = true;
        } else if (c.isLowSurrogate()) {
            halfCharacter = true;
        }
    }
    if (nul)
        return notAllowed(FailureKind::NameHasNul);
    if (halfCharacter)
        return notAllowed(FailureKind::NameHasHalfCharacter);
    return std::nullopt;
}

std::optional<Failure> whyNativeNameNotAllowed(QByteArrayView native) {
    if (native.isEmpty())
        return notAllowed(FailureKind::NameEmpty);
    if (native == "." || native == "..")
        return notAllowed(FailureKind::NameIsFolderReference, QString::fromLatin1(native));
    if (native.contains('/'))
        return notAllowed(FailureKind::NameHasSeparator);
    if (native.contains('\0'))
        return notAllowed(FailureKind::NameHasNul);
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
