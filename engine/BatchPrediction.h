#pragma once

#include "DirectoryNames.h"
#include "RenamePlan.h"

#include <QString>

// Where the batch would stop, foreseen before it runs: the batch renames in plan order and never
// replaces a file, so the first entry whose new name is not allowed, too long, or borne at that
// moment by some entry of the directory (one not yet renamed away, or one an earlier rename
// created) stops it. Folders and hidden entries count; so does the file system's way of
// comparing names. Nothing here changes what the batch does.
struct BatchPrediction {
    enum class Stop { None, NotAllowed, NameTooLong, AlreadyExists, SameNameTwice };

    Stop stop = Stop::None;
    qsizetype slot = 0;        // the entry that would be refused, from 1
    qsizetype earlierSlot = 0; // for SameNameTwice: the entry that takes the name first
    QString reason;            // why, in plain words

    bool stops() const { return stop != Stop::None; }
};

BatchPrediction predictBatch(const RenamePlan& plan, const DirectoryNames& directory);
