#pragma once

#include "engine/undo/UndoBatch.h"
#include "messages/UndoMessages.h"

#include <QString>
#include <functional>

class BatchControl;
class UndoJournal;

// How an undo of the last batch talks to the user: in a terminal or in boxes. The steps and the
// words are the same; only where they are shown, and whether the user is asked first, differ.
class UndoConversation {
public:
    UndoConversation() = default;
    UndoConversation(const UndoConversation&) = delete;
    UndoConversation& operator=(const UndoConversation&) = delete;
    virtual ~UndoConversation() = default;

    // Whether to go on; a terminal's command is its own answer.
    virtual bool confirm(const QString& question) = 0;
    // What was found or done.
    virtual void tell(const QString& text) = 0;
    // Why something was not done.
    virtual void warn(const QString& text) = 0;
    // The undo of an offer, run with the control it tells how far it got (none where that is not
    // shown).
    using GiveBack = std::function<Result<BatchReport>(BatchControl* control)>;
    // Runs `undo`, the undo of `offer`; a conversation that shows how far it got gives it a
    // control and shows that while it runs.
    virtual Result<BatchReport> giveBack(const UndoOffer& /*offer*/, const GiveBack& undo) {
        return undo(nullptr);
    }
    // What the undo gave back, and where it stopped when it stopped.
    virtual void undone(const QString& done, const QString& refusal) = 0;
};

// Tells of batches found cut short, offers the newest batch not yet undone, gives its files their
// names back and says so; `key` is how the user asks for an undo there. Returns the exit status:
// 0 when every line got its name back, nothing was left to undo or the offer was declined; 1 when
// the undo stopped or could not start.
int undoLastBatch(const UndoJournal& journal, UndoConversation& conversation, UndoKey key);
