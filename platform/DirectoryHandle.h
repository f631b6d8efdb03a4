#pragma once

#include "platform/BirthTime.h"
#include "platform/DirectoryNames.h"
#include "platform/Failure.h"
#include "platform/OwnNames.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <sys/stat.h>
#include <sys/types.h>

// How a folder's file system lets a file take a new name without replacing another. Atomic and
// Link are one step each: no file that appears meanwhile is ever replaced. Reservation creates the
// new name exclusively first and moves the file onto that empty file of the program's own: a
// program that creates its files exclusively never loses one, but another that writes a file
// without that care in the moment before the move could see it replaced.
enum class NoReplaceForm { Atomic, Link, Reservation };

// Whether opening a folder by its path follows a symbolic link in its last component.
enum class LastLink { Follow, Refuse };

// An open folder. Every rename through it happens inside that folder, whatever the names hold,
// so no rename can move a file elsewhere; and it stays the folder that was opened even when
// its path comes to name another. Its descriptor can be closed while nothing is to be done there
// (a held descriptor keeps a volume from being unmounted): reopen(), called before the next use,
// opens the folder by its path again and takes it only where it is the same folder, on the same
// volume. Nothing else opens it again: a use of a closed handle fails as the system fails a
// closed descriptor. Closes its descriptor when it goes away.
class DirectoryHandle {
public:
    static Result<DirectoryHandle> open(const QString& path);
    // The same by the exact bytes of the path, for paths kept as the system gave them. Where a
    // link is refused, a path whose last component is one fails with ELOOP.
    static Result<DirectoryHandle> openNative(const QByteArray& path,
                                              LastLink lastLink = LastLink::Follow);

    DirectoryHandle(DirectoryHandle&& other) noexcept;
    DirectoryHandle& operator=(DirectoryHandle&& other) noexcept;
    DirectoryHandle(const DirectoryHandle&) = delete;
    DirectoryHandle& operator=(const DirectoryHandle&) = delete;
    ~DirectoryHandle();

    // The descriptor as it is: -1 while it is closed. Whoever may hold a handle closed since it
    // was last used calls reopen() first, and tells its failure.
    int fd() const { return m_fd; }
    // Closes the descriptor until it is needed again; learns the volume's identity first.
    void closeUntilNeeded() const;
    // Opens the folder by its path again where the descriptor was closed; nothing to do where it
    // is open. Refused, as FolderReplaced or VolumeRemoved, where the path now leads to another
    // folder (another device, inode or birth time, or another volume's identity) or nowhere.
    [[nodiscard]] Status reopen() const;
    // The path it was opened by, as text, and as the exact bytes the system was given.
    const QString& path() const { return m_path; }
    const QByteArray& pathBytes() const { return m_pathBytes; }

    // Which folder it is, whatever path it was opened by.
    dev_t device() const { return m_device; }
    ino_t inode() const { return m_inode; }
    // When it was made; nothing where the file system does not say.
    const std::optional<BirthTime>& birth() const { return m_birth; }

    // Whether both are the same folder, whatever paths they were opened by.
    bool isSameFolder(const DirectoryHandle& other) const {
        return m_device == other.m_device && m_inode == other.m_inode;
    }

    // Whether the path it was opened by still leads to this folder: a folder removed or moved
    // away, or another put in its place, is a failure, VolumeRemoved where its volume is no
    // longer mounted.
    Status checkStillAtPath() const;

    // Makes what was renamed in the folder last through a power cut: flushes the folder, or where
    // its file system cannot flush one folder, the whole file system.
    Status flushToDisk() const;

    // Renames the entry `from` to `to`, never replacing another entry, in the strongest form the
    // file system has. A change of case alone works where the file system ignores case; where
    // the folder is known to ignore case, it always takes two steps through the temporary name
    // of `line` among `names` (see OwnNames), or among names of its own where none are given. A
    // failure that leaves the file under the temporary name is LeftUnderTemporaryName. A new name
    // borne already is refused by what bears it: AlreadyExists for a file, FolderExists,
    // LinkExists or SpecialFileExists (see takenBy()). A volume gone meanwhile is VolumeGone. The
    // names are handed to the system as they are, ended by the NUL every QByteArray keeps after its
    // bytes: a batch renames thousands, and a copy of each would cost more than the check.
    Status renameNoReplace(const QByteArray& from, const QByteArray& to,
                           NameComparison comparison = NameComparison::Exact,
                           const OwnNames* names = nullptr, qsizetype line = 1) const;

    // The form renames take in this folder, found by trying them on the hidden probe files of
    // `names`, made and removed again; nothing where that file cannot be made. Found once per
    // handle; from then on renames go straight to that form.
    std::optional<NoReplaceForm> probeNoReplaceForm(const OwnNames& names) const;

private:
    DirectoryHandle(int fd, QString path, QByteArray pathBytes, LastLink lastLink, dev_t device,
                    ino_t inode, std::optional<BirthTime> birth)
        : m_fd(fd)
        , m_path(std::move(path))
        , m_pathBytes(std::move(pathBytes))
        , m_lastLink(lastLink)
        , m_device(device)
        , m_inode(inode)
        , m_birth(birth) {}

    // Why the path no longer leads to this folder.
    Failure goneFromPath() const;

    Status moveWithoutReplacing(const QByteArray& from, const QByteArray& to) const;
    Status moveByLink(const QByteArray& from, const QByteArray& to) const;
    Status moveOntoReservation(const QByteArray& from, const QByteArray& to) const;
    void removeIfStill(const QByteArray& name, const struct stat& reserved) const;
    bool sameEntry(const QByteArray& a, const QByteArray& b) const;
    Status moveThroughTemporaryName(const QByteArray& from, const QByteArray& to,
                                    const QByteArray& temporary) const;

    // Closed and opened again on the thread that uses the folder; the identity never changes.
    mutable int m_fd = -1;
    QString m_path;
    QByteArray m_pathBytes;
    LastLink m_lastLink = LastLink::Follow;
    // The volume's identity, learnt before the descriptor is first closed; empty where it has none.
    mutable std::optional<QByteArray> m_volume;
    // What the probe found; a cache, so a const handle may learn it.
    mutable std::optional<NoReplaceForm> m_probedForm;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    std::optional<BirthTime> m_birth;
};
