#pragma once

#include <QByteArray>
#include <optional>

// Where the program keeps the state it needs between runs that is not a setting: the folder
// "Tolvane" in $XDG_STATE_HOME, or in ~/.local/state where that variable is unset, empty or not
// an absolute path, as the XDG base directory rules say. Nothing when HOME is not set either.
// The path is the exact bytes of the environment; the folder may not exist yet.
std::optional<QByteArray> userStateFolder();
