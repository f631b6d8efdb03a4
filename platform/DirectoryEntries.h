#pragma once

#include "SystemError.h"

#include <QByteArray>
#include <QString>

// Which entries of a directory a view shows: files (regular files and symbolic links to them) or
// folders (directories and symbolic links to them). Hidden names, those that begin with ".",
// are never shown.
enum class EntryKind { File, Folder };

// The names of the entries of that kind, in directory order, each followed by a NUL.
Result<QByteArray> readEntryNames(const QString& path, EntryKind kind);

// Every entry but "." and "..", in directory order: a tag, ShownFileTag for a file the view
// shows and OtherEntryTag for anything else, then the name and a NUL.
Result<QByteArray> readTaggedEntries(const QString& path);
inline constexpr char ShownFileTag = 'f';
inline constexpr char OtherEntryTag = '-';
