#include "platform/NativePath.h"

#include <QDir>
#include <cerrno>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr char16_t StrayByteBase = 0xDC00;

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence at `at`, or 0 where the byte there does not start one.
qsizetype validSequenceAt(QByteArrayView bytes, qsizetype at) {
    const auto byte = [&bytes](qsizetype i) {
        return static_cast<unsigned char>(bytes[i]);
    };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return 1;
    qsizetype length = 0;
    char32_t lowest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        lowest = 0x10000;
    } else {
        return 0;
    }
    if (at + length > bytes.size())
        return 0;
    char32_t code = lead & (0x7F >> length);
    for (qsizetype i = 1; i < length; ++i) {
        if (!isContinuation(byte(at + i)))
            return 0;
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    if (code < lowest || surrogate || code > 0x10FFFF)
        return 0;
    return length;
}

} // namespace

QString pathFromNative(QByteArrayView native) {
    QString text;
    text.reserve(native.size());
    qsizetype at = 0;
    while (at < native.size()) {
        const qsizetype length = validSequenceAt(native, at);
        if (length == 0) {
            text.append(QChar(
                static_cast<char16_t>(StrayByteBase + static_cast<unsigned char>(native[at]))));
            ++at;
            continue;
        }
        text.append(QString::fromUtf8(native.sliced(at, length)));
        at += length;
    }
    return text;
}

std::optional<QByteArray> nativePath(QStringView path) {
    QByteArray native;
    native.reserve(path.size());
    qsizetype runStart = 0;
    const auto flushRun = [&](qsizetype end) {
        native.append(path.sliced(runStart, end - runStart).toUtf8());
    };
    for (qsizetype i = 0; i < path.size(); ++i) {
        const QChar c = path[i];
        if (c.isHighSurrogate() && i + 1 < path.size() && path[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (!c.isSurrogate())
            continue;
        if (c.unicode() < StrayByteBase + 0x80 || c.unicode() > StrayByteBase + 0xFF)
            return std::nullopt;
        flushRun(i);
        native.append(static_cast<char>(c.unicode() - StrayByteBase));
        runStart = i + 1;
    }
    flushRun(path.size());
    return native;
}

QString displayPath(const QString& path) {
    QString shown = path;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (shown[i].isHighSurrogate() && i + 1 < shown.size() && shown[i + 1].isLowSurrogate())
            ++i;
        else if (shown[i].isSurrogate())
            shown[i] = QChar::ReplacementCharacter;
    }
    return shown;
}

QString currentDirectory() {
    std::vector<char> buffer(PATH_MAX);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE)
            return {};
        buffer.resize(buffer.size() * 2);
    }
    return pathFromNative(buffer.data());
}

QString cleanAbsolutePath(const QString& path) {
    if (path.startsWith(u'/'))
        return QDir::cleanPath(path);
    return QDir::cleanPath(currentDirectory() + u'/' + path);
}

QString parentPath(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash <= 0)
        return QStringLiteral("/");
    return path.left(slash);
}

QString lastPathPart(const QString& path) {
    if (path == u"/")
        return path;
    return path.mid(path.lastIndexOf(u'/') + 1);
}

bool isFolder(const QString& path) {
    const std::optional<QByteArray> native = nativePath(path);
    struct stat status {};
    return native && ::stat(native->constData(), &status) == 0 && S_ISDIR(status.st_mode);
}
