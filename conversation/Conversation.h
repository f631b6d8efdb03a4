#pragma once

#include "platform/Failure.h"

#include <QString>

class RenamePlan;
struct ExecutedPlan;
struct UndoLines;
struct UndoOffer;
enum class UndoStage;

// Where a rename or an undo tells its user what happened: a terminal or boxes. The words are the
// same but for how each place gives names back (its UndoKey); a conversation says where they are
// shown. The question and the progress are stages of the flow (Flow.h), which each place watches
// its own way.
class Conversation {
public:
    Conversation() = default;
    Conversation(const Conversation&) = delete;
    Conversation& operator=(const Conversation&) = delete;
    Conversation(Conversation&&) = delete;
    Conversation& operator=(Conversation&&) = delete;
    virtual ~Conversation() = default;

    // What was found or done.
    virtual void tell(const QString& text) = 0;
    // Why something was not done, or went otherwise than asked.
    virtual void warn(const QString& text) = 0;
    // What the work gave back, and where it stopped when it stopped (empty where it did not).
    virtual void finished(const QString& done, const QString& stop) = 0;
    // What a batch of `plan` did, `undoable` where it was journaled. A view of the folder shows it
    // in its lists already; only a place without one has it to tell.
    virtual void showOutcome(const RenamePlan& /*plan*/, const ExecutedPlan& /*executed*/,
                             bool /*undoable*/) {}
    // The session listed the folder shown again after the work, or could not. Only a view of the
    // folder has anything to show of it.
    virtual void relisted(const Status& /*status*/) {}
    // The lines of an undo, given back or, foreseen, to be given back: shown by a conversation
    // that tells them one by one. The window's boxes tell the sum alone.
    virtual void undoLines(const UndoOffer& /*offer*/, const UndoLines& /*lines*/,
                           UndoStage /*stage*/) {}
};
