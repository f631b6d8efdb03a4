#pragma once

#include "platform/Failure.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

// On this platform a file name is a string of bytes, which we read as UTF-8. These helpers
// convert between that native form and the 16-bit text the rules work on, and say which new
// names may never reach the file system.

// A name's text, read once from its bytes as UTF-8: the one reading of a name that the listing,
// paths and the rules share. A byte that belongs to no valid UTF-8 sequence reads as U+FFFD, one
// for each such byte. Where the bytes are not all UTF-8 (or where asked), `byteAt` says where the
// bytes of each code unit begin, with one more entry for the end, so that any part of the text
// gives back the exact bytes it was read from (the second half of a surrogate pair begins where
// its character ends).
struct DecodedName {
    QString text;
    std::vector<qsizetype> byteAt; // empty where not kept
    bool exact = true;             // all UTF-8: encoding the text again gives the bytes back

    // Whether the code unit at `unit` stands for one byte that is not UTF-8, not for a U+FFFD in
    // the name itself. Only where byteAt is kept.
    bool isStrayByte(qsizetype unit) const {
        const auto at = static_cast<size_t>(unit);
        return text[unit] == QChar::ReplacementCharacter && byteAt[at + 1] - byteAt[at] == 1;
    }
};

// Whether decodeName keeps the bytes of each code unit for every name or only for the names that
// are not UTF-8, the ones whose text does not give their bytes back.
enum class ByteOffsets { WhereNotUtf8, Always };

DecodedName decodeName(QByteArrayView native, ByteOffsets offsets = ByteOffsets::WhereNotUtf8);

// The text of a native name, as decodeName reads it; *exact is set to whether encoding it again
// gives the same bytes.
QString decodeFileName(QByteArrayView native, bool* exact = nullptr);

// The native form of a name, or nothing when the text holds half of a character (an unpaired
// surrogate), which has no encoding.
std::optional<QByteArray> encodeFileName(QStringView name);

// Why a new name may not be given to a file in its directory, or nothing when it may: empty,
// "." or "..", a separator or NUL, or a name that cannot be encoded.
std::optional<Failure> whyNameNotAllowed(QStringView name);

// The same test on a native name; it guards the rename call itself.
std::optional<Failure> whyNativeNameNotAllowed(QByteArrayView native);

// The name as a list shows it on one line: control characters (a newline, a tab) become their
// visible symbols. For display only; the name itself is never changed.
QString displayName(const QString& name);

// The directory path, the separator and the name. The separator is appended whatever the path
// ends with; a doubled separator at a root means one.
QString joinPath(const QString& directory, QStringView name);

inline constexpr char16_t PathSeparator = u'/';
