#pragma once

class UndoJournal;

// "tolvane --undo-in-window", the desktop menu's Undo Last Batch: the undo of `tolvane --undo`,
// started where no terminal shows what it says, so it asks first, as Ctrl+Z does, and tells the
// result, in boxes. Returns the exit status of `tolvane --undo`, and 0 when the offer is declined.
int undoInWindow(const UndoJournal& journal);
