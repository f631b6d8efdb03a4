/*
 * Turns a system error number into one of the program's failure kinds and keeps the number beside
 * it. It also gives each kind's spelling as a token, read from Qt's meta-object data for the enum.
 */
#include "platform/Failure.h"

#include <QMetaEnum>
#include <cerrno>

Failure failureFromErrno(int code) {
    const auto kindOf = [](int error) {
        switch (error) {
        case ENOENT:
            return FailureKind::NoLongerExists;
        // ENOTEMPTY joins EEXIST because renaming onto a folder that is not empty may report
        // either.
        case EEXIST:
        case ENOTEMPTY:
            return FailureKind::AlreadyExists;
        case EACCES:
        case EPERM:
            return FailureKind::PermissionDenied;
        case ENAMETOOLONG:
            return FailureKind::NameTooLong;
        case EINVAL:
            return FailureKind::NameRejected;
        case EROFS:
            return FailureKind::ReadOnly;
        case ENOSPC:
        case EDQUOT:
            return FailureKind::DiskFull;
        case ENOTDIR:
            return FailureKind::NotAFolder;
        case EISDIR:
            return FailureKind::FolderExists;
        case EXDEV:
            return FailureKind::OtherFileSystem;
        case EBUSY:
            return FailureKind::Busy;
        case EIO:
            return FailureKind::InputOutput;
        case ENOMEDIUM:
            return FailureKind::NoMedium;
        // What a folder answers once its volume's driver has stopped (a FUSE daemon killed, or
        // gone with its card) or its device has gone.
        case ENOTCONN:
        case ECONNABORTED:
        case ENODEV:
            return FailureKind::VolumeGone;
        case ELOOP:
            return FailureKind::LinkLoop;
        case EMFILE:
        case ENFILE:
            return FailureKind::TooManyOpen;
        // Any error number not listed here falls to OtherSystemError, and the Failure still
        // carries the number itself.
        default:
            return FailureKind::OtherSystemError;
        }
    };
    // The subject stays empty; callers give one with Failure::as, which keeps this code.
    return Failure{kindOf(code), code, {}};
}

QLatin1StringView failureKindName(FailureKind kind) {
    // This works only because Failure.h registers the enum with Q_ENUM_NS; the token is the
    // enumerator's own spelling.
    return QLatin1StringView(QMetaEnum::fromType<FailureKind>().valueToKey(static_cast<int>(kind)));
}
