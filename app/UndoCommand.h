#pragma once

#include "app/TerminalOutput.h"
#include "engine/undo/UndoJournal.h"

// "tolvane --undo": what Ctrl+Z does in the window, without one and without asking, since the
// command is the request. Tells of batches found cut short, gives the files of the newest batch
// not yet undone their names back, and prints what it did. Returns the exit status: 0 when
// every line got its name back, or nothing was left to undo; 1 when the undo stopped at a
// refusal or could not start, the reason on standard error, or when what it printed could not
// be written. With JsonLines, the lines given back are printed as JSON lines (see JsonLines.h).
int undoWithoutWindow(UndoJournal journal, OutputFormat format = OutputFormat::Lines);

// "tolvane --undo --dry-run": the lines the undo would give back, "NOW -> BACK" in the order it
// would rename them, or as JSON lines, with where it would stop and why, and a summary on standard
// error; nothing is renamed and the journal is left as it is. Returns the exit status: 0 when every
// line would get its name back, or nothing is left to undo; 1 when the undo would stop or could
// not start, or when what it printed could not be written.
int foreseeUndoWithoutWindow(UndoJournal journal, OutputFormat format = OutputFormat::Lines);
