#include "app/UndoCommand.h"

#include "app/TerminalConversation.h"
#include "conversation/UndoLastBatch.h"
#include "messages/RenameMessages.h"

int undoWithoutWindow(UndoJournal journal, OutputFormat format) {
    TerminalConversation terminal(std::move(journal), format);
    UndoLastBatch undo(terminal, terminal, UndoKey::Command, terminal.control());
    const int status = terminal.drive(undo);
    terminal.output().tellIfLost(outputNotWrittenText());
    return terminal.allWritten() ? status : 1;
}

int foreseeUndoWithoutWindow(UndoJournal journal, OutputFormat format) {
    TerminalConversation terminal(std::move(journal), format);
    const int status = foreseeUndoOfLastBatch(terminal.session(), terminal);
    terminal.output().tellIfLost(outputNotWrittenText());
    return terminal.allWritten() ? status : 1;
}
