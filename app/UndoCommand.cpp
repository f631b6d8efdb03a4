/*
 * Both commands run the undo, or its dry run, through a terminal conversation that owns the
 * journal; an answer that failed to reach its stream is told once, and the status becomes 1.
 */
#include "app/UndoCommand.h"

#include "app/TerminalConversation.h"
#include "conversation/UndoLastBatch.h"
#include "messages/RenameMessages.h"

int undoWithoutWindow(UndoJournal journal, OutputFormat format) {
    TerminalConversation terminal(std::move(journal), format);
    const int status = undoLastBatch(terminal, UndoKey::Command);
    terminal.output().tellIfLost(outputNotWrittenText());
    return terminal.allWritten() ? status : 1;
}

int foreseeUndoWithoutWindow(UndoJournal journal, OutputFormat format) {
    TerminalConversation terminal(std::move(journal), format);
    const int status = foreseeUndoOfLastBatch(terminal);
    terminal.output().tellIfLost(outputNotWrittenText());
    return terminal.allWritten() ? status : 1;
}
