#pragma once

// The pieces the program's messages are made of, so that every message names a file, a folder,
// a count and a time alike.

#include <QByteArray>
#include <QDateTime>
#include <QString>

// A file's name in quotation marks, its control characters made visible.
QString quotedName(const QString& name);
// A folder's path in quotation marks, as the user reads it: from the exact bytes kept in the
// journal, or from the text of a path (stray bytes shown as replacement characters).
QString quotedFolder(const QByteArray& nativePath);
QString quotedPath(const QString& path);
// "1 file", "2 files".
QString fileCount(qsizetype count);
// "its name" or "their names", after how many files they are.
QString theirNames(qsizetype count);
// A time kept by the journal, as the user reads it: local time, to the minute.
QString timeText(const QDateTime& time);

// How the user asks for an undo where the message is read: Ctrl+Z in the window, the command in
// a terminal.
enum class UndoKey { CtrlZ, Command };
QString undoKeyText(UndoKey key);
