#include "app/UndoCommand.h"

#include "app/TerminalConversation.h"
#include "conversation/UndoLastBatch.h"

#include <csignal>

int undoWithoutWindow(UndoJournal journal, bool json) {
    // A closed pipe is told by the write that fails, not by a signal that ends the program.
    static_cast<void>(std::signal(SIGPIPE, SIG_IGN));
    TerminalConversation terminal(std::move(journal), json);
    const int status = undoLastBatch(terminal, UndoKey::Command);
    return terminal.allWritten() ? status : 1;
}

int foreseeUndoWithoutWindow(UndoJournal journal, bool json) {
    static_cast<void>(std::signal(SIGPIPE, SIG_IGN));
    TerminalConversation terminal(std::move(journal), json);
    const int status = foreseeUndoOfLastBatch(terminal);
    return terminal.allWritten() ? status : 1;
}
