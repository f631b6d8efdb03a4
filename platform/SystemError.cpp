/*
 * Turns an errno value into a short lower-case reason for the user, and pairs the two in a
 * SystemError.
 */
#include "SystemError.h"

#include <cerrno>
#include <cstring>

QString reasonForErrno(int code) {
    switch (code) {
    case ENOENT:
        return QStringLiteral("the file or folder no longer exists");
    case EEXIST:
    // Renaming over a folder that is not empty can report either code, so both read as a name that
    // is already taken.
    case ENOTEMPTY:
        return QStringLiteral("a file with that name already exists");
    case EACCES:
    case EPERM:
        return QStringLiteral("permission denied");
    case ENAMETOOLONG:
        return QStringLiteral("the name is too long for the file system");
    case EINVAL:
        return QStringLiteral("the file system does not accept this name");
    case EROFS:
        return QStringLiteral("the file system is read-only");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("the disk is full");
    case ENOTDIR:
        return QStringLiteral("a part of the path is not a folder");
    // Renaming a file onto an existing folder reports EISDIR.
    case EISDIR:
        return QStringLiteral("a folder with that name already exists");
    case EXDEV:
        return QStringLiteral("the file would have to move to another file system");
    case EBUSY:
        return QStringLiteral("the file is in use by the system");
    case EIO:
        return QStringLiteral("an input/output error occurred on the device");
    case ENOMEDIUM:
        return QStringLiteral("there is no medium in the drive");
    case ELOOP:
        return QStringLiteral("too many levels of symbolic links");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("too many files are open");
    default:
        // Other codes take the C library's description, lower-cased to match the phrases above. A
        // code the library does not know gives nothing, and the reason falls back to the number,
        // as in "system error 1234".
        if (const char* text = strerrordesc_np(code))
            return QString::fromUtf8(text).toLower();
        return QStringLiteral("system error %1").arg(code);
    }
}

SystemError errorFromErrno(int code) {
    return SystemError{code, reasonForErrno(code)};
}
