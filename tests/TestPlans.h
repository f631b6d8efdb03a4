#pragma once

// Plans built the way the window builds them: the folder listed by the file list, then planned.

#include "engine/RenamePlan.h"
#include "platform/FileList.h"

#include <QtGlobal>

namespace testplans {

// The plan for a real folder; it keeps the folder open, so a batch can carry it out.
inline RenamePlan planFor(const QString& directory, const QString& find, const QString& replace,
                          MatchMode mode = MatchMode::AllOccurrences) {
    FileList files;
    if (!files.setPath(directory).ok())
        qFatal("cannot list %s", qPrintable(directory));
    RenamePlan plan;
    plan.build(files, {find, replace, mode});
    return plan;
}

} // namespace testplans
