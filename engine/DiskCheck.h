#pragma once

#include "engine/BatchRename.h"
#include "engine/RenamePlan.h"
#include "platform/DirectoryEntries.h"

#include <QString>
#include <vector>

// Where the folder, listed again after a batch, does not show what the batch did: the disk is the
// judge. A driver may take a name and store another (one without its trailing dot, say), keep the
// old name beside the new, or lose a file whose rename it refused.
struct DiskDiscrepancy {
    enum class Kind {
        NewNameMissing,    // renamed, but no entry bears the new name
        OldNameStillThere, // renamed, but an entry still bears the old name
        VanishedOnRefusal, // the rename was refused, and the file is gone
    };

    Kind kind;
    QString oldName;
    QString newName;
};

std::vector<DiskDiscrepancy> compareWithDisk(const RenamePlan& plan, const BatchReport& report,
                                             const std::vector<DirectoryEntry>& listed);
