#pragma once

#include <QByteArray>
#include <QString>

// Which occurrences of the find string a rename replaces.
enum class MatchMode { FirstOccurrence, AllOccurrences };

// The new name of one file. An empty find string puts the replace string in front of the name;
// otherwise the first or every occurrence of the find string is replaced, scanning left to right
// without overlap and never searching inserted text again. Matching is exact, code unit by code
// unit: case matters and no locale is consulted. The extension is part of the name.
QString MakeNewName(QStringView name, QStringView find, QStringView replace, MatchMode mode);

// The same rules on bytes, for names whose bytes are not valid UTF-8: they can only be renamed
// exactly by working on the bytes themselves.
QByteArray MakeNewName(QByteArrayView name, QByteArrayView find, QByteArrayView replace,
                       MatchMode mode);

// Whether MakeNewName gives a name different from `name`, in either mode, without building it:
// a replacement that differs from what it replaces always changes the name.
bool nameWouldChange(QStringView name, QStringView find, QStringView replace);
