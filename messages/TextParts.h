#pragma once

// The pieces the program's messages are made of, so that every message names a file, a folder,
// a count and a time alike.

#include <QByteArray>
#include <QDateTime>
#include <QString>

// A file's name in quotation marks, its control characters made visible; a name that holds a
// character shown as nothing or as a blank that is not a space (a format character such as
// U+200B, a separator other than the space, a Hangul filler, a variation selector) is given as
// shellQuoted() gives it, where each such character is an escape.
QString quotedName(const QString& name);
// A folder's path in quotation marks, as the user reads it: from the exact bytes kept in the
// journal, or from the text of a path (stray bytes shown as replacement characters).
QString quotedFolder(const QByteArray& nativePath);
QString quotedPath(const QString& path);
// A file's name as a shell reads it back and a terminal shows it, from its exact bytes: as it is
// where it holds only letters, digits, characters of other scripts and "%+,-./:=@_" and begins
// with none of "-" and "~"; else between single quotes, where it holds only printable characters
// and no single quote; else in the form $'...', where a backslash and a single quote are
// escaped, controls are written \t, \n, \e and so on or \xHH, bytes that are not UTF-8 \xHH, and
// invisible or unassigned characters (format characters, separators other than the space, the
// other default ignorable code points) as their UTF-8 bytes, \xHH each. Pasted into bash in any
// locale, the C locale too, each form gives back the very bytes.
QString shellQuoted(QByteArrayView nativeName);
// The same, appended to `utf8` in UTF-8; a plain name goes as its bytes.
void appendShellQuoted(QByteArray& utf8, QByteArrayView nativeName);
// The same for a name that exists only as text, such as a new name no file may bear: its
// unpaired surrogates, which have no bytes, are written \uHHHH.
QString shellQuotedText(QStringView name);
// A number as the user's locale writes it: "1,234" in English, "1.234" in German, "1234" in the
// C locale. Every count and line number in a message is written so, in the window and in a
// terminal alike.
QString countText(qsizetype count);
// The one rule for every count: the first form for exactly one, the second for any other number,
// none included ("0 files").
QString byCount(qsizetype count, QStringView one, QStringView other);
// The count, then the noun by that rule: "1 file", "1,234 files", "2 minutes".
QString counted(qsizetype count, QStringView one, QStringView other);
// "1 file", "2 files".
QString fileCount(qsizetype count);
// "its name" or "their names", after how many files they are.
QString theirNames(qsizetype count);
// A time kept by the journal, as the user reads it: local time, to the minute.
QString timeText(const QDateTime& time);

// How the user asks for an undo where the message is read: Ctrl+Z in the window, the command in
// a terminal, the desktop menu's action in the boxes that action shows.
enum class UndoKey { CtrlZ, Command, DesktopAction };
QString undoKeyText(UndoKey key);
