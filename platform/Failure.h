#pragma once

#include <QLatin1StringView>
#include <QObject>
#include <QString>
#include <utility>
#include <variant>

// The one error style of the program. A failure says what kind of thing went wrong, the system's
// error number where the system gave one, and a subject where the words need one (a name, a
// file, a line). The kinds are data that every layer shares; their words for the user are made
// in messages/ only.
namespace failures {
Q_NAMESPACE
enum class Kind {
    // Answers of the system, by error number.
    NoLongerExists,
    AlreadyExists,
    PermissionDenied,
    NameTooLong,
    NameRejected,
    ReadOnly,
    DiskFull,
    NotAFolder,
    FolderExists,
    // The new name is borne by a symbolic link, or by a pipe, a socket or a device: the system
    // answers EEXIST for these as for a file, and a look at the name tells them apart.
    LinkExists,
    SpecialFileExists,
    OtherFileSystem,
    Busy,
    InputOutput,
    NoMedium,
    LinkLoop,
    TooManyOpen,
    OtherSystemError,
    // New names that no rename may give, refused before anything touches the disk.
    NameEmpty,
    NameIsFolderReference, // subject: "." or ".."
    NameHasSeparator,
    NameHasNul,
    NameHasHalfCharacter,
    NameBytesNotExact,
    PatternGaveUp, // the pattern of --regex hit its limits on the present name
    // The file lacks what the replacement asks of it.
    FileNotAnImage,     // {taken}: no image whose metadata can be read
    FileLacksDateTaken, // {taken}: an image without the date it was taken
    FileLacksTag,       // subject: the tag ("artist", "track", ...)
    GroupNotANumber,    // {$1:3}: subject: the group ("$1"), which holds no number
    // New names that the folder's file system refuses, or would change without a word.
    NameHasForbiddenCharacter, // subject: the character
    NameNotAscii,
    NameEndsWithDot,
    NameEndsWithSpace,
    NameIsDeviceName, // subject: the name without its extension
    // What a rename left behind when it failed half-way; code: the error that stopped it.
    LeftUnderTemporaryName, // subject: the temporary name
    LeftUnderBothNames,
    // The folder of a plan, and of the program's own files.
    PathNotEncodable,
    FolderReplaced, // moved away, removed or replaced since it was listed
    VolumeRemoved,  // its volume is no longer mounted
    VolumeGone,     // its volume stopped answering: its driver stopped, or its device went
    // The user asked a running batch or undo to stop; the line was not tried.
    StoppedByUser,
    // A signal from elsewhere (SIGTERM, SIGHUP) stopped it; code: the signal's number.
    StoppedBySignal,
    // Foreseen by the prediction only: an earlier line of the same batch takes the name.
    TakenByEarlierLine, // subject: that line's number
    // The settings store; subject: its file.
    SettingsDamaged,
    SettingsNotWritable,
    SettingsNotSaved,
    SettingsNotRegularFile,
    // The undo journal. Subject: its folder for these three, with the system's error in code.
    JournalNowhere,
    JournalNotWritable,
    JournalFolderUnreadable,
    // Subject: the folder, which is a link, or another user's, or open to others' writing.
    JournalFolderNotPrivate,
    // Subject: the journal file; code: the system's error where it could not be read.
    JournalUnreadable,
    JournalNotRegularFile, // a link, a folder, a FIFO, or another user's file
    JournalForeign,
    JournalNewerVersion,
    JournalIncomplete,
    JournalDamaged,
    // Another process is carrying out or undoing that batch now.
    JournalBusy,
    // The folder a journaled batch renamed in; subject: its path; code: the system's error.
    BatchFolderUnreachable,
    BatchFolderReplaced,
    BatchFolderMadeAgain,   // removed and made again at the same path, with the same numbers
    BatchFolderOtherVolume, // the same path and numbers on another volume
    BatchProgressUnknown,
    // Another process gave every name of the batch back between the offer and the undo.
    BatchUndoneElsewhere,
    // What bears a batch's new name now is not the file the batch renamed.
    NameNowFolder,
    NameNowLink,
    NameNowOtherFile,
    NameNowFileMadeAgain, // the same type and inode number, but made at another time
};
Q_ENUM_NS(Kind)
} // namespace failures
using FailureKind = failures::Kind;

struct Failure {
    FailureKind kind = FailureKind::OtherSystemError;
    int code = 0; // errno, or 0 where the system gave none
    QString subject;

    // The same failure told as another kind, of another subject; the system's error stays.
    Failure as(FailureKind otherKind, QString otherSubject) const {
        return Failure{otherKind, code, std::move(otherSubject)};
    }
};

// The failure the system reports with this error number.
Failure failureFromErrno(int code);

// The kind's name as the code spells it ("FolderReplaced"): a stable token for a record that keeps
// a failure, never shown to the user.
QLatin1StringView failureKindName(FailureKind kind);

// Either a value or the failure that prevented it.
template <typename T> class [[nodiscard]] Result {
public:
    Result(T value)
        : m_state(std::move(value)) {}
    Result(Failure failure)
        : m_state(std::move(failure)) {}

    bool ok() const { return std::holds_alternative<T>(m_state); }
    const T& value() const& { return std::get<T>(m_state); }
    T& value() & { return std::get<T>(m_state); }
    T&& value() && { return std::get<T>(std::move(m_state)); }
    const Failure& error() const { return std::get<Failure>(m_state); }

private:
    std::variant<T, Failure> m_state;
};

// Success, or the failure of an operation that gives no value.
class [[nodiscard]] Status {
public:
    Status() = default;
    Status(Failure failure)
        : m_error(std::move(failure))
        , m_failed(true) {}

    bool ok() const { return !m_failed; }
    const Failure& error() const { return m_error; }

private:
    Failure m_error;
    bool m_failed = false;
};

// Passing a failure upward is the commonest step of the program; these say it in one statement,
// in standard C++ (no statement expressions).
// A name declared cannot stand in parentheses.
// NOLINTBEGIN(bugprone-macro-parentheses)
// Declares `name` as the Result of `expr`, and returns its failure where it failed.
#define TRY(name, expr)                                                                            \
    auto name = (expr);                                                                            \
    if (!(name).ok())                                                                              \
    return (name).error()
// The same, returning `failure` in its place: an expression that may read `name.error()`.
#define TRY_OR(name, expr, failure)                                                                \
    auto name = (expr);                                                                            \
    if (!(name).ok())                                                                              \
    return (failure)
// NOLINTEND(bugprone-macro-parentheses)
// Returns the failure of the Status `expr`, where it failed.
#define TRY_STATUS(expr)                                                                           \
    if (Status tryStatus_ = (expr); !tryStatus_.ok())                                              \
    return tryStatus_.error()
