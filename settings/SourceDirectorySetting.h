#pragma once

#include "platform/Failure.h"

#include <QString>

// The one setting the program keeps: the folder that was open at the last End. It lives in the
// per-user settings store of organisation and application "Tolvane" ($XDG_CONFIG_HOME/Tolvane/
// Tolvane.conf), group "Directories", key "Source", as the path text, stored verbatim; a path that
// is not valid UTF-8 is stored as its bytes.

// The stored folder, or empty text when nothing is stored or the store cannot be read (also where
// the settings file is not a regular file).
QString readSourceDirectory();

// Stores the folder; fails with a reason when the store cannot be written.
Status writeSourceDirectory(const QString& directory);
