#pragma once

#include "platform/Failure.h"

#include <QStringList>

// The folders inside `path` that the directory view offers to open: directories and links to
// them, without hidden names, in natural order. Names keep their exact bytes (see NativePath.h).
Result<QStringList> listFolders(const QString& path);
