#pragma once

#include "Failure.h"

#include <QString>

// The one setting the program keeps: the folder that was open at the last End. It lives in the
// per-user settings store under organisation and application "Tolvane", group "Directories",
// key "Source", as the path text, stored verbatim.

// The stored folder, or empty text when nothing is stored or the store cannot be read.
QString readSourceDirectory();

// Stores the folder; fails with a reason when the store cannot be written.
Status writeSourceDirectory(const QString& directory);
