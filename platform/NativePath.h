#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Folder paths as text that keeps their exact bytes. On this platform a path is bytes, most often
// UTF-8; where a byte does not belong to valid UTF-8 it stands in the text as the code unit
// U+DC00 plus the byte (U+DC80 to U+DCFF), which decoded UTF-8 never holds on its own. So every
// path opens exactly the folder it was read from, and never a namesake whose name holds a
// replacement character where the other has a stray byte.

// The text of a path as read from the system.
QString pathFromNative(QByteArrayView native);

// The bytes of a path, or nothing where the text holds half a character other than a stray
// byte (it has no bytes).
std::optional<QByteArray> nativePath(QStringView path);

// The path as the user reads it: stray bytes shown as replacement characters.
QString displayPath(const QString& path);

// The process's working directory, exactly; empty where it cannot be read. The first gives its
// bytes, or nothing with errno set. Once the process has left it (below), the folder it was in.
std::optional<QByteArray> nativeCurrentDirectory();
QString currentDirectory();

// Makes the root the process's working directory, so that a long-lived process does not keep
// the volume it was started on busy: a card whose folder a window was started in can then be
// unmounted. The folder it was in stays the answer of the functions above and the base of
// relative paths. Call it before any thread that asks them starts.
void leaveWorkingDirectory();

// `path` made absolute against the working directory, as the system reads it: without "." parts,
// doubled separators or a trailing separator (except for the root itself), and each ".." taken
// for the parent of the folder that the path before it leads to, links followed, as `ls link/..`
// shows; never the text before it cut short. Where that folder cannot be reached, or the working
// directory cannot be read, the path comes back as given or made absolute alone, and opening it
// fails as the system says.
QString absolutePath(const QString& path);

// The folder that holds `path` (the root for the root), and the last part of `path`. Both read
// the text only.
QString parentPath(const QString& path);
QString lastPathPart(const QString& path);

// Whether `path` leads to a folder (links followed).
bool isFolder(const QString& path);
