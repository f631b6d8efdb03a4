/*
 * Decodes file name bytes as UTF-8 into UTF-16 text. Each byte that starts no valid sequence
 * becomes U+FFFD, which marks the result inexact, and the decoder can record where each code
 * unit's bytes begin. Encoding back refuses text with a lone surrogate. The remaining functions
 * judge a proposed name before it reaches the disk, make control characters visible for display,
 * and join a folder path with a name.
 */
#include "platform/FileNameEncoding.h"

#include <algorithm>

namespace {

// Continuation bytes have the bit form 10xxxxxx.
bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The valid UTF-8 sequence at `at`: its length and code point, or a length of 0 where the byte
// there does not start one.
struct Sequence {
    qsizetype length = 0;
    char32_t code = 0;
};

// Rejects what strict UTF-8 forbids: continuation bytes or C0, C1 and F5 and above as leads,
// sequences cut off by the end, overlong forms, surrogates and code points past U+10FFFF. For E0
// 80 80 the lead passes, but the value 0 falls below 0x800, so it is refused.
Sequence validSequenceAt(QByteArrayView bytes, qsizetype at) {
    const auto byte = [&bytes](qsizetype i) {
        return static_cast<unsigned char>(bytes[i]);
    };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return {1, lead};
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
        return {};
    }
    if (at + length > bytes.size())
        return {};
    // 0x7F >> length masks the lead's payload bits: for a three-byte lead 1110xxxx the mask is
    // 0x0F, its four low bits.
    char32_t code = lead & (0x7F >> length);
    for (qsizetype i = 1; i < length; ++i) {
        if (!isContinuation(byte(at + i)))
            return {};
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    if (code < lowest || surrogate || code > 0x10FFFF)
        return {};
    return {length, code};
}

// Where the bytes of each code unit that the sequence at `at` reads as begin.
void addOffsets(std::vector<qsizetype>& byteAt, qsizetype at, const Sequence& sequence) {
    // Adds one entry per code unit. A four-byte character makes a surrogate pair, and its second
    // unit is given the offset just past the sequence.
    byteAt.push_back(at);
    if (sequence.length == 4)
        byteAt.push_back(at + 4);
}

} // namespace

DecodedName decodeName(QByteArrayView native, ByteOffsets offsets) {
    DecodedName decoded;
    const qsizetype size = native.size();
    // Valid UTF-8 never gives more UTF-16 units than bytes, and each bad byte gives exactly one
    // unit, so this size always suffices; the excess is cut off at the end.
    decoded.text.resize(size); // never more code units than bytes
    QChar* const begin = decoded.text.data();
    QChar* out = begin;
    bool keep = offsets == ByteOffsets::Always;
    if (keep)
        decoded.byteAt.reserve(static_cast<size_t>(size + 1));
    qsizetype at = 0;
    while (at < size) {
        const Sequence sequence = validSequenceAt(native, at);
        if (sequence.length == 0) {
            // When offsets were not asked for, they are built only once a bad byte shows up. The
            // bytes before it are all valid, so the rescan always advances. For "a\xFFb" the text
            // becomes a, U+FFFD, b, with offsets 0, 1, 2, 3.
            if (!keep) {
                // The first byte that is not UTF-8: the offsets of what came before it.
                keep = true;
                decoded.byteAt.reserve(static_cast<size_t>(size + 1));
                for (qsizetype from = 0; from < at;) {
                    const Sequence earlier = validSequenceAt(native, from);
                    addOffsets(decoded.byteAt, from, earlier);
                    from += earlier.length;
                }
            }
            decoded.exact = false;
            decoded.byteAt.push_back(at);
            *out++ = QChar::ReplacementCharacter;
            ++at;
            continue;
        }
        if (keep)
            addOffsets(decoded.byteAt, at, sequence);
        // Each character as it stands: a byte-order mark that begins a name is a character of it,
        // not a note on its encoding.
        if (QChar::requiresSurrogates(sequence.code)) {
            *out++ = QChar(QChar::highSurrogate(sequence.code));
            *out++ = QChar(QChar::lowSurrogate(sequence.code));
        } else {
            *out++ = QChar(static_cast<char16_t>(sequence.code));
        }
        at += sequence.length;
    }
    // The closing entry marks the end of the last unit, so byteAt holds one more entry than the
    // text has units.
    if (keep)
        decoded.byteAt.push_back(size);
    decoded.text.truncate(out - begin);
    return decoded;
}

QString decodeFileName(QByteArrayView native, bool* exact) {
    DecodedName decoded = decodeName(native);
    // exact may be null where the caller needs only the text.
    if (exact)
        *exact = decoded.exact;
    return std::move(decoded.text);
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

// A lone surrogate has no UTF-8 form, so such text is refused here and never encoded.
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

// A separator ends the scan at once, while NUL and half characters are only recorded, so "a\0b/c"
// is reported as NameHasSeparator.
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
    // The bytes are not checked as UTF-8 here; only the empty name, the folder references, '/' and
    // NUL are refused.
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
    // A name without control characters is returned as it stands, and no altered copy is made.
    if (std::none_of(name.cbegin(), name.cend(), isControl))
        return name;
    QString shown = name;
    for (QChar& c : shown) {
        // Codes below 0x20 map to U+2400 plus the code, so a tab becomes U+2409, and DEL maps to
        // U+2421; each stays a single visible unit.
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
