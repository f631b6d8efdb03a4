#pragma once

#include "platform/DirectoryNames.h"
#include "platform/Failure.h"

#include <QByteArray>
#include <QString>
#include <optional>

class DirectoryHandle;
struct MountEntry;

// What is known for certain of the names a folder's file system takes: the longest, counted in
// its own unit, and the characters and endings it refuses or silently strips. A rule that is not
// known for certain is left out, so that nothing is refused that the file system would take.
struct FileSystemRules {
    enum class LengthUnit { Bytes, Utf16Units };

    QByteArray kind; // the file system as the system reports it: "ext4", "vfat", "exfat"...
    LengthUnit unit = LengthUnit::Bytes;
    qsizetype maxLength = 0;               // 0 where the limit is not known for certain
    bool refusesWindowsCharacters = false; // control characters and " * : < > ? \ |
    bool refusesDelete = false;            // the character DEL
    bool refusesNonAscii = false;
    bool refusesTrailingDot = false;   // refused, or stripped without a word
    bool refusesTrailingSpace = false; // refused, or stripped without a word
    bool refusesDeviceNames = false;   // CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9
    // How the file system compares names, where its kind tells; a folder's own names tell better.
    std::optional<NameComparison> comparison;
    // Whether a file keeps its inode number for as long as it lives, renames included, so that
    // the number tells the file again later. FAT and exFAT make numbers up whenever a file is
    // looked up again, and their FUSE drivers give none in a listing.
    bool lastingInodes = false;

    // Why the file system would refuse or change this new name, whose bytes number `nativeSize`.
    std::optional<Failure> whyRefused(QStringView name, qsizetype nativeSize) const;
};

// The rules of the file system that holds the open folder.
FileSystemRules fileSystemRulesOf(const DirectoryHandle& folder);

// The rules of a mount, given the type of the file system on its device where the mount type
// does not tell it ("fuseblk"), whether the driver that serves it refuses Windows names where
// that is known, and the longest name in bytes the folder reports.
FileSystemRules rulesForMount(const MountEntry& mount, const QByteArray& deviceType,
                              std::optional<bool> driverWindowsNames, qsizetype folderNameMax);
