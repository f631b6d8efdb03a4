#include "app/UndoCommand.h"

#include "app/TerminalConversation.h"
#include "conversation/UndoLastBatch.h"

int undoWithoutWindow(UndoJournal journal) {
    TerminalConversation terminal(std::move(journal));
    const int status = undoLastBatch(terminal, UndoKey::Command);
    return terminal.allWritten() ? status : 1;
}
