#pragma once

struct RenameRequest;
class UndoJournal;

// "tolvane --find TEXT --replace TEXT": the window's plan, prediction, batch, journal and disk
// check, in a terminal or a script. Prints the plan on standard output, as lines or as JSON lines;
// without --dry-run, asks on the terminal (or takes --yes), journals the batch in `journal` and
// carries it out, showing its progress on standard error where that is a terminal; Ctrl+C stops
// it after the rename in flight. The plan is written, and on a pipe read, in full before the
// first rename: a reader that goes before, or a signal, leaves everything as it was; once renames
// have begun a lost output changes none of them, and standard error says what was renamed.
// Returns the exit status: 0 when everything was done (or nothing
// was to be renamed); 1 when the batch stopped, the dry run foresees a stop, the question was not
// answered yes, the folder shows something else than the batch did after it, or what was to be
// printed could not be written; 2 when no terminal can be asked, or the folder cannot be listed.
int renameWithoutWindow(const RenameRequest& request, UndoJournal journal);
