#include "messages/TextParts.h"

#include "messages/Quoted.h"
#include "platform/FileNameEncoding.h"
#include "platform/NativePath.h"

#include <QLocale>
#include <algorithm>
#include <array>
#include <vector>

namespace {

enum class Surrogates { StrayBytes, Text };

// Unicode's default ignorable code points that are not format characters: shown as nothing, or
// as a blank that looks like no character at all (the Hangul fillers, variation selectors).
bool isIgnorableNotFormat(char32_t c) {
    struct Range {
        char32_t first;
        char32_t last;
    };
    static constexpr std::array Ranges = {Range{0x034F, 0x034F}, Range{0x115F, 0x1160},
                                          Range{0x17B4, 0x17B5}, Range{0x180B, 0x180F},
                                          Range{0x3164, 0x3164}, Range{0xFE00, 0xFE0F},
                                          Range{0xFFA0, 0xFFA0}, Range{0xE0100, 0xE01EF}};
    return std::any_of(Ranges.begin(), Ranges.end(),
                       [c](const Range& range) { return c >= range.first && c <= range.last; });
}

// Characters that show as nothing or as a plain space where they are not one: format characters,
// separators other than the space, and the other default ignorable code points.
bool isInvisible(char32_t c) {
    if (c >= 0x80 && c <= 0x9F)
        return true;
    switch (QChar::category(c)) {
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    case QChar::Separator_Space:
        return c != u' ';
    default:
        return isIgnorableNotFormat(c);
    }
}

// Characters a terminal shows wrongly or not at all, or that only an escape makes visible.
bool needsEscape(char32_t c) {
    if (c < 0x20 || c == 0x7F || isInvisible(c))
        return true;
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Surrogate:
    case QChar::Other_NotAssigned:
        return true;
    default:
        return false;
    }
}

// Characters that a shell takes as part of a word, needing no quotes.
bool isPlain(char32_t c) {
    if (c < 0x80) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
               QByteArrayView("%+,-./:=@_").contains(static_cast<char>(c));
    }
    return !needsEscape(c) && QChar::category(c) != QChar::Separator_Space;
}

QString hex(char32_t value, int digits) {
    return QString::number(value, 16).toUpper().rightJustified(digits, u'0');
}

QString escaped(char32_t c, Surrogates surrogates) {
    switch (c) {
    case u'\\':
        return QStringLiteral("\\\\");
    case u'\'':
        return QStringLiteral("\\'");
    case u'\a':
        return QStringLiteral("\\a");
    case u'\b':
        return QStringLiteral("\\b");
    case u'\t':
        return QStringLiteral("\\t");
    case u'\n':
        return QStringLiteral("\\n");
    case u'\v':
        return QStringLiteral("\\v");
    case u'\f':
        return QStringLiteral("\\f");
    case u'\r':
        return QStringLiteral("\\r");
    case 0x1B:
        return QStringLiteral("\\e");
    default:
        break;
    }
    if (c < 0x80)
        return QStringLiteral("\\x") + hex(c, 2);
    // Paths keep a byte that is not UTF-8 as U+DC00 plus the byte.
    if (surrogates == Surrogates::StrayBytes && c >= 0xDC80 && c <= 0xDCFF)
        return QStringLiteral("\\x") + hex(c - 0xDC00, 2);
    // A surrogate standing alone has no bytes; no file can bear it.
    if (QChar::isSurrogate(c))
        return QStringLiteral("\\u") + hex(c, 4);
    // The character's UTF-8 bytes, which a shell reads back in any locale: \u takes the
    // shell's locale, and gives nothing or a question mark in the C locale.
    std::array<char32_t, 4> utf8{};
    int length = 0;
    if (c < 0x800) {
        utf8 = {0xC0 | (c >> 6), 0x80 | (c & 0x3F)};
        length = 2;
    } else if (c < 0x10000) {
        utf8 = {0xE0 | (c >> 12), 0x80 | ((c >> 6) & 0x3F), 0x80 | (c & 0x3F)};
        length = 3;
    } else {
        utf8 = {0xF0 | (c >> 18), 0x80 | ((c >> 12) & 0x3F), 0x80 | ((c >> 6) & 0x3F),
                0x80 | (c & 0x3F)};
        length = 4;
    }
    QString bytes;
    for (int i = 0; i < length; ++i)
        bytes += QStringLiteral("\\x") + hex(utf8[static_cast<size_t>(i)], 2);
    return bytes;
}

// The code points of the text; an unpaired surrogate stands for itself.
std::vector<char32_t> codePoints(QStringView text) {
    std::vector<char32_t> points;
    points.reserve(static_cast<size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            points.push_back(QChar::surrogateToUcs4(unit, text[i + 1].unicode()));
            ++i;
        } else {
            points.push_back(unit);
        }
    }
    return points;
}

bool beginsPlain(QStringView name) {
    return !name.isEmpty() && !name.startsWith(u'-') && !name.startsWith(u'~');
}

QString shellQuoted(QStringView name, Surrogates surrogates) {
    if (name.isEmpty())
        return QStringLiteral("''");
    bool plain = beginsPlain(name);
    bool escapes = false;
    const std::vector<char32_t> points = codePoints(name);
    for (const char32_t c : points) {
        plain = plain && isPlain(c);
        escapes = escapes || needsEscape(c) || c == u'\'';
    }
    if (plain)
        return name.toString();
    if (!escapes)
        return u'\'' + name.toString() + u'\'';
    QString text = QStringLiteral("$'");
    for (const char32_t c : points) {
        if (needsEscape(c) || c == u'\\' || c == u'\'')
            text += escaped(c, surrogates);
        else
            text += QChar::fromUcs4(c);
    }
    return text + u'\'';
}

} // namespace

namespace {

// Most names are plain ASCII: those need no decoding, and go as they are.
bool plainAscii(QByteArrayView nativeName) {
    const auto plain = [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x80 && isPlain(byte);
    };
    return !nativeName.isEmpty() && nativeName.front() != '-' && nativeName.front() != '~' &&
           std::all_of(nativeName.begin(), nativeName.end(), plain);
}

} // namespace

QString shellQuoted(QByteArrayView nativeName) {
    if (plainAscii(nativeName))
        return QString::fromLatin1(nativeName);
    return shellQuoted(pathFromNative(nativeName), Surrogates::StrayBytes);
}

void appendShellQuoted(QByteArray& utf8, QByteArrayView nativeName) {
    if (plainAscii(nativeName))
        utf8 += nativeName;
    else
        utf8 += shellQuoted(pathFromNative(nativeName), Surrogates::StrayBytes).toUtf8();
}

QString shellQuotedText(QStringView name) {
    return shellQuoted(name, Surrogates::Text);
}

QString quotedName(const QString& name) {
    // A name with a character that shows as nothing, or as a space where there is none, is
    // given as the shell reads it back, where each such character is an escape.
    const std::vector<char32_t> points = codePoints(name);
    if (std::any_of(points.begin(), points.end(), isInvisible))
        return shellQuoted(name, Surrogates::StrayBytes);
    return quoted(displayName(name));
}

QString quotedFolder(const QByteArray& nativePath) {
    return quotedName(decodeFileName(nativePath));
}

QString quotedPath(const QString& path) {
    return quoted(displayPath(path));
}

namespace {

// Whether numbers are written as the C library's C or POSIX locale writes them: the locale for
// numbers is LC_ALL, else LC_NUMERIC, else LANG, and none at all is the C locale.
bool numbersInCLocale() {
    QByteArray name;
    for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        name = qgetenv(variable);
        if (!name.isEmpty())
            break;
    }
    return name.isEmpty() || name == "C" || name == "POSIX" || name.startsWith("C.");
}

} // namespace

QString countText(qsizetype count) {
    QLocale locale;
    // Qt's system locale takes its separator from LC_NUMERIC, but its name from LANG, and groups
    // digits in the C locale (C.UTF-8 too), which groups none. A locale set for the program
    // decides by itself.
    const bool system = locale == QLocale::system();
    if ((system && numbersInCLocale()) || (!system && locale.language() == QLocale::C)) {
        locale = QLocale::c();
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
    }
    return locale.toString(count);
}

QString byCount(qsizetype count, QStringView one, QStringView other) {
    return (count == 1 ? one : other).toString();
}

QString counted(qsizetype count, QStringView one, QStringView other) {
    return countText(count) + u' ' + byCount(count, one, other);
}

QString fileCount(qsizetype count) {
    return counted(count, u"file", u"files");
}

QString theirNames(qsizetype count) {
    return byCount(count, u"its name", u"their names");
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
    case UndoKey::DesktopAction:
        return QStringLiteral("\u201cUndo Last Batch\u201d");
    }
    return {};
}
