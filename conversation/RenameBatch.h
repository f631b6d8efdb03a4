#pragma once

#include "messages/TextParts.h"

class Conversation;

// The batch of the plan the session holds, told by `conversation`: it is journaled for undo, the
// user confirms it knowing where it would stop, whether a file written meanwhile could be lost and
// whether it could not be undone; it runs with progress; then what it did, why it stopped and
// where the folder shows otherwise are told. `key` is how the user gives the names back there.
// Returns the exit status: 0 when every line was renamed and the folder shows it; 1 when the
// batch was declined, stopped, or the folder shows something else.
int renameBatch(Conversation& conversation, UndoKey key);
