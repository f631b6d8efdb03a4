#include "app/UndoCommand.h"

#include "app/TerminalConversation.h"
#include "conversation/UndoLastBatch.h"
#include "messages/RenameMessages.h"

int undoWithoutWindow(UndoJournal journal, bool json) {
    TerminalConversation terminal(std::move(journal), json);
    UndoLastBatch undo(terminal, terminal, UndoKey::Command, terminal.control());
    const int status = terminal.drive(undo);
    terminal.output().tellIfLost(outputNotWrittenText());
    return terminal.allWritten() ? status : 1;
}

int foreseeUndoWithoutWindow(UndoJournal journal, bool json) {
    TerminalConversation terminal(std::move(journal), json);
    const int status = foreseeUndoOfLastBatch(terminal.session(), terminal);
    terminal.output().tellIfLost(outputNotWrittenText());
    return terminal.allWritten() ? status : 1;
}
