#pragma once

#include "DirectoryHandle.h"
#include "Failure.h"

#include <QByteArrayView>

// Whether the open folder has an entry of that exact name, of any kind, as its file system
// compares names. Links are not followed: a dangling link is an entry too.
Result<bool> hasEntry(const DirectoryHandle& folder, QByteArrayView name);
