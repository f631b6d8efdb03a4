#pragma once

#include "platform/Failure.h"

#include <QtGlobal>
#include <dirent.h>

// What an entry of a folder is, as far as renaming goes. The program renames files: regular
// files and symbolic links to them, as the file view lists them and as FILE arguments name them.
// Every other entry is told apart, so that one named to be renamed is refused with what it is.
struct EntryNature {
    // What the entry is, or for a symbolic link, what it leads to.
    enum class Kind : quint8 {
        File, // a regular file
        Folder,
        Fifo,
        Socket,
        Device,      // a character or block device
        Other,       // a type the system has no name for here
        Nothing,     // a link that leads to nothing there: a dangling link
        Unreachable, // a link whose target cannot be looked at: `error` tells why
    };
    Kind kind = Kind::Nothing;
    bool link = false; // a symbolic link to what `kind` tells
    int error = 0;     // the errno of an Unreachable link's target

    // A file the program renames: a regular file, or a link to one.
    bool isFile() const { return kind == Kind::File; }
    // A folder or a link to one: what the folder view lists.
    bool isFolder() const { return kind == Kind::Folder; }
};

// What the entry `name` of the folder open at `folderFd` is; AT_FDCWD and a path look at the
// path. `listed` is the type the folder's listing gave (DT_UNKNOWN where it gave none), which
// spares a look where it tells enough: only a link, or an entry of no type given, is looked at.
// Nothing is opened, so a FIFO never blocks. Fails only where the entry itself cannot be looked at
// (it is gone, say); a link whose target cannot be is Nothing or Unreachable.
Result<EntryNature> entryNature(int folderFd, const char* name, unsigned char listed = DT_UNKNOWN);
