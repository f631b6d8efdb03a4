#pragma once

#include "messages/UndoMessages.h"

class Conversation;

// The undo of the last batch, told by `conversation`: batches found cut short, the offer of the
// newest batch not yet undone, its names given back with progress, and what was done; `key` is
// how the user asks for an undo there. Returns the exit status: 0 when every line got its name
// back, nothing was left to undo, another program gave them back first or the offer was
// declined; 1 when the undo stopped or could not start.
int undoLastBatch(Conversation& conversation, UndoKey key);

// The same undo looked at first: the newest batch not yet undone found as the undo finds it, and
// its lines shown as the undo would give them back, by its own checks, with where it would stop
// and why. Nothing is renamed and the journal is left as it is: batches cut short are neither
// settled nor told. Returns the exit status: 0 when every line would get its name back or nothing
// is left to undo; 1 when the undo would stop or could not start.
int foreseeUndoOfLastBatch(Conversation& conversation);
