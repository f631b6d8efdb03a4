#pragma once

#include "engine/undo/UndoJournal.h"

// "tolvane --undo": what Ctrl+Z does in the window, without one and without asking, since the
// command is the request. Tells of batches found cut short, gives the files of the newest batch
// not yet undone their names back, and prints what it did. Returns the exit status: 0 when
// every line got its name back, or nothing was left to undo; 1 when the undo stopped at a
// refusal or could not start, the reason on standard error, or when what it printed could not
// be written.
int undoWithoutWindow(UndoJournal journal);
