/*
 * Maps each FailureKind to a phrase with no capital and no full stop, so callers can set it inside
 * their own sentences. Most kinds map to fixed text. Some fill in failure.subject, which may be a
 * name, a path, a tag or a line number, and some read failure.code as an errno value or a signal
 * number. The kinds that wrap an earlier system error rebuild a Failure from that code with
 * failureFromErrno and describe it by calling failureText again. That way the inner reason is
 * worded exactly as it would be on its own.
 */
#include "messages/FailureText.h"

#include "messages/Quoted.h"
#include "messages/TextParts.h"
#include "platform/Failure.h"

#include <cstring>

namespace {

// "SIGTERM", as kill(1) and the manuals name a signal.
QString signalName(int signal) {
    // sigabbrev_np, a GNU C library extension, returns the abbreviation without its SIG prefix
    // ("TERM" for SIGTERM), or null for a number that names no signal. The prefix is added back
    // here.
    if (const char* abbreviation = ::sigabbrev_np(signal))
        return QStringLiteral("SIG") + QString::fromLatin1(abbreviation);
    // A number with no abbreviation is still shown, formatted by countText, so the message always
    // carries the value.
    return QStringLiteral("number %1").arg(countText(signal));
}

} // namespace

QString failureText(const Failure& failure) {
    // Every case returns, so none falls through to the next. A kind with no case here gets the
    // generic text after the switch.
    switch (failure.kind) {
    case FailureKind::NoLongerExists:
        return QStringLiteral("the file or folder no longer exists");
    case FailureKind::AlreadyExists:
        return QStringLiteral("a file with that name already exists");
    case FailureKind::PermissionDenied:
        return QStringLiteral("permission denied");
    case FailureKind::NameTooLong:
        return QStringLiteral("the name is too long for the file system");
    case FailureKind::NameRejected:
        return QStringLiteral("the file system does not accept this name");
    case FailureKind::ReadOnly:
        return QStringLiteral("the file system is read-only");
    case FailureKind::DiskFull:
        return QStringLiteral("the disk is full");
    case FailureKind::NotAFolder:
        return QStringLiteral("a part of the path is not a folder");
    case FailureKind::FolderExists:
        return QStringLiteral("a folder with that name already exists");
    case FailureKind::LinkExists:
        return QStringLiteral("a symbolic link with that name already exists");
    case FailureKind::SpecialFileExists:
        return QStringLiteral(
            "a special file (a named pipe, a socket or a device) with that name already exists");
    case FailureKind::OtherFileSystem:
        return QStringLiteral("the file would have to move to another file system");
    case FailureKind::Busy:
        return QStringLiteral("the file is in use by the system");
    case FailureKind::InputOutput:
        return QStringLiteral("an input/output error occurred on the device");
    case FailureKind::NoMedium:
        return QStringLiteral("there is no medium in the drive");
    case FailureKind::LinkLoop:
        return QStringLiteral("too many levels of symbolic links");
    case FailureKind::TooManyOpen:
        return QStringLiteral("too many files are open");
    // Here code is an errno value. strerrordesc_np, a GNU C library extension, gives the system's
    // English description, or null for a number it does not know.
    case FailureKind::OtherSystemError:
        // toLower keeps the phrase without a capital, as the header asks: a description such as
        // "Stale file handle" becomes "stale file handle".
        if (const char* text = strerrordesc_np(failure.code))
            return QString::fromUtf8(text).toLower();
        // Without a description the bare number is shown, so the reason is never empty.
        return QStringLiteral("system error %1").arg(failure.code);
    case FailureKind::NameEmpty:
        return QStringLiteral("not allowed: the new name is empty");
    // The subject is the name that was refused, passed through quoted.
    case FailureKind::NameIsFolderReference:
        return QStringLiteral("not allowed: %1 names a folder, not a file")
            .arg(quoted(failure.subject));
    case FailureKind::NameHasSeparator:
        return QStringLiteral("not allowed: a name cannot contain \u201c/\u201d");
    case FailureKind::NameHasNul:
        return QStringLiteral("not allowed: a name cannot contain the NUL character");
    case FailureKind::NameHasHalfCharacter:
        return QStringLiteral(
            "not allowed: the new name holds half of a character and cannot be written");
    case FailureKind::NameBytesNotExact:
        return QStringLiteral("the present name is not valid UTF-8, and this change cannot be "
                              "made to its bytes exactly");
    case FailureKind::PatternGaveUp:
        return QStringLiteral("the pattern gave up on this name");
    case FailureKind::FileNotAnImage:
        return QStringLiteral("{taken} asks for the date a photo was taken, and this file is no "
                              "image whose metadata can be read");
    case FailureKind::FileLacksDateTaken:
        return QStringLiteral("{taken} asks for the date a photo was taken, and this image holds "
                              "none (no EXIF DateTimeOriginal)");
    // Both %1 take failure.subject, because arg replaces every occurrence of the lowest-numbered
    // placeholder. A subject of "artist" reads "{artist} asks for the file's artist tag, and it
    // has none".
    case FailureKind::FileLacksTag:
        return QStringLiteral("{%1} asks for the file's %1 tag, and it has none")
            .arg(failure.subject);
    // As with the tag, the subject fills both places: inside the braces and as the group that
    // holds no number.
    case FailureKind::GroupNotANumber:
        return QStringLiteral("{%1:...} pads a number, and %1 holds none in this name")
            .arg(failure.subject);
    case FailureKind::NameHasForbiddenCharacter:
        return QStringLiteral("not allowed on this file system: a name cannot contain %1")
            .arg(quoted(failure.subject));
    case FailureKind::NameNotAscii:
        return QStringLiteral(
            "not allowed on this file system: a name can hold only unaccented Latin letters, "
            "digits and punctuation");
    case FailureKind::NameEndsWithDot:
        return QStringLiteral("not allowed on this file system: a name cannot end with a dot");
    case FailureKind::NameEndsWithSpace:
        return QStringLiteral("not allowed on this file system: a name cannot end with a space");
    case FailureKind::NameIsDeviceName:
        return QStringLiteral("not allowed on this file system: %1 is the name of a device")
            .arg(quoted(failure.subject));
    // Here code is the errno value of the step that failed and subject is the temporary name the
    // file kept. The nested reason comes first, then the quoted name the file was left under.
    case FailureKind::LeftUnderTemporaryName:
        return QStringLiteral("%1; the file was left as %2")
            .arg(failureText(failureFromErrno(failure.code)), quoted(failure.subject));
    // The same nested reason as above, followed by the state in which both names exist. No subject
    // is used.
    case FailureKind::LeftUnderBothNames:
        return QStringLiteral("%1; the file now bears both names, the old and the new")
            .arg(failureText(failureFromErrno(failure.code)));
    case FailureKind::PathNotEncodable:
        return QStringLiteral("the folder path cannot be written as a file name");
    case FailureKind::FolderReplaced:
        return QStringLiteral(
            "the folder is no longer where its files were listed (moved, removed or replaced)");
    case FailureKind::VolumeRemoved:
        return QStringLiteral("the volume was removed");
    case FailureKind::VolumeGone:
        return QStringLiteral(
            "the volume is no longer there (it was taken out, or its driver stopped)");
    case FailureKind::StoppedByUser:
        return QStringLiteral("stopped by you");
    case FailureKind::StoppedBySignal:
        // The signal number is worded by signalName, so a known signal reads by its SIG name and
        // any other by its number.
        return QStringLiteral("stopped by the signal %1").arg(signalName(failure.code));
    case FailureKind::TakenByEarlierLine:
        return QStringLiteral("two files would get this name; line %1 takes it first")
            .arg(countText(failure.subject.toLongLong()));
    case FailureKind::SettingsDamaged:
        return QStringLiteral("the settings file %1 is damaged").arg(failure.subject);
    case FailureKind::SettingsNotWritable:
        return QStringLiteral("the settings file %1 cannot be written").arg(failure.subject);
    case FailureKind::SettingsNotSaved:
        return QStringLiteral("the settings could not be saved");
    case FailureKind::SettingsNotRegularFile:
        return QStringLiteral("the settings file %1 is not a regular file, and was left as it is")
            .arg(failure.subject);
    case FailureKind::JournalNowhere:
        return QStringLiteral("there is no folder for the undo journal: neither XDG_STATE_HOME "
                              "nor HOME is set");
    case FailureKind::JournalNotWritable:
        // The two-argument arg fills %1 and %2 in one pass. A folder path that itself contains
        // "%2" therefore stays as it is and does not take in the reason.
        return QStringLiteral("the undo journal in %1 cannot be written: %2")
            .arg(quoted(failure.subject), failureText(failureFromErrno(failure.code)));
    case FailureKind::JournalFolderUnreadable:
        return QStringLiteral("the undo journal in %1 cannot be read: %2")
            .arg(quoted(failure.subject), failureText(failureFromErrno(failure.code)));
    case FailureKind::JournalFolderNotPrivate:
        return QStringLiteral("the undo journal folder %1 is not yours alone, so it was not used: "
                              "it must be a folder of yours, not a link, that no one else may "
                              "write to")
            .arg(quoted(failure.subject));
    // Only the subject is filled in here; the code is not read for this kind.
    case FailureKind::JournalNotRegularFile:
        return QStringLiteral("the undo journal file %1 is not a regular file of yours, and was "
                              "left as it is")
            .arg(quoted(failure.subject));
    case FailureKind::JournalUnreadable:
        return QStringLiteral("the undo journal file %1 cannot be read: %2")
            .arg(quoted(failure.subject), failureText(failureFromErrno(failure.code)));
    case FailureKind::JournalForeign:
        return QStringLiteral("the file %1 in the undo journal was not written by Tolvane")
            .arg(quoted(failure.subject));
    case FailureKind::JournalNewerVersion:
        return QStringLiteral("the undo journal file %1 was written by a newer version of Tolvane")
            .arg(quoted(failure.subject));
    case FailureKind::JournalIncomplete:
        return QStringLiteral("the undo journal file %1 is incomplete: its end is missing")
            .arg(quoted(failure.subject));
    case FailureKind::JournalDamaged:
        return QStringLiteral("the undo journal file %1 is damaged").arg(quoted(failure.subject));
    case FailureKind::JournalBusy:
        return QStringLiteral("another Tolvane is renaming in that batch right now");
    // Like the journal cases, the quoted folder comes first and the nested errno reason, worded by
    // failureText, follows after the colon.
    case FailureKind::BatchFolderUnreachable:
        return QStringLiteral("the folder %1 cannot be opened: %2")
            .arg(quoted(failure.subject), failureText(failureFromErrno(failure.code)));
    case FailureKind::BatchFolderReplaced:
        return QStringLiteral("the folder %1 is not the one the batch renamed in: it was moved or "
                              "replaced since")
            .arg(quoted(failure.subject));
    case FailureKind::BatchFolderMadeAgain:
        return QStringLiteral("the folder %1 is not the one the batch renamed in: it was removed "
                              "and made again since")
            .arg(quoted(failure.subject));
    case FailureKind::BatchFolderOtherVolume:
        return QStringLiteral("the folder %1 is not the one the batch renamed in: it is on "
                              "another volume (another memory card or disk)")
            .arg(quoted(failure.subject));
    case FailureKind::BatchUndoneElsewhere:
        return QStringLiteral("another Tolvane gave this batch's names back first");
    case FailureKind::NameNowFolder:
        return QStringLiteral("a folder bears that name now, not the file the batch renamed");
    case FailureKind::NameNowLink:
        return QStringLiteral(
            "a symbolic link bears that name now, not the file the batch renamed");
    case FailureKind::NameNowOtherFile:
        return QStringLiteral("another file bears that name now, not the one the batch renamed");
    case FailureKind::NameNowFileMadeAgain:
        return QStringLiteral("another file bears that name now, not the one the batch renamed: "
                              "it was made at another time");
    // The quoted subject names the folder whose listing changed.
    case FailureKind::BatchProgressUnknown:
        return QStringLiteral("the names in %1 have changed since, so how far the batch got "
                              "cannot be told")
            .arg(quoted(failure.subject));
    }
    // Every case returns, so this line is reached only for a kind value that no case names.
    return QStringLiteral("an unknown error occurred");
}
