#pragma once

// What the program says of a folder it cannot open, and of the setting it cannot save.

#include <QString>

struct Failure;

// A folder that could not be opened or listed, and why.
QString folderFailureText(const QString& path, const Failure& why);

// The folder could not be saved for the next start, and why.
QString saveFailureText(const Failure& why);
