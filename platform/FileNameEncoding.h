#pragma once

#include "platform/Failure.h"

#include <QByteArray>
#include <QString>
#include <optional>

// On this platform a file name is a string of bytes, which we read as UTF-8. These helpers
// convert between that native form and the 16-bit text the rules work on, and say which new
// names may never reach the file system.

// The text of a native name; *exact is set to whether encoding it again gives the same bytes
// (false when the bytes are not valid UTF-8 and were shown with replacement characters).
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
