#pragma once

#include "platform/DirectoryEntries.h"

#include <QByteArray>
#include <QtGlobal>
#include <optional>

class DirectoryHandle;

// What bears a name of a folder now, as a look up by that name tells, a link not followed: what
// kind of entry it is, which file it is (its inode number on its volume), and what tells an empty
// file of the program's own from a file of the user's.
struct EntryNow {
    EntryType type = EntryType::Unknown; // File, Link, Folder or Other
    quint64 inode = 0;
    quint64 volume = 0; // the device number the system gives its file system
    quint64 links = 0;
    qint64 size = 0;
    bool ownedByUser = false; // by the user the program runs as
    qint64 modifiedSeconds = 0;

    // An empty regular file of the user's: what the program makes to reserve a name or to probe
    // a folder, and what it may remove where a name of its own or the time proves it its own.
    bool isEmptyFileOfUser() const { return type == EntryType::File && size == 0 && ownedByUser; }
    // Whether both names lead to one file, which then has two links at least.
    bool isSameFileAs(const EntryNow& other) const {
        return volume == other.volume && inode == other.inode && links >= 2;
    }
};

// The kind of failure of a rename onto a name that an entry of that type bears already: the words
// name what is there, a file, a folder, a link or a special file.
FailureKind takenBy(EntryType type);

// What bears `name` in the folder now; nothing where no entry does, or it cannot be looked at.
std::optional<EntryNow> entryNow(const DirectoryHandle& folder, const QByteArray& name);
