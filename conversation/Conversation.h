#pragma once

#include "messages/ProgressMessages.h"
#include "platform/Failure.h"

#include <QString>
#include <QStringList>
#include <functional>

class BatchControl;
class RenamePlan;
class RenameSession;
struct ExecutedPlan;
struct UndoLines;
struct UndoOffer;
enum class UndoStage;

// How a rename or an undo talks to its user: in a terminal or in boxes. The steps are the same, and
// so are the words but for how each place asks and gives names back (its UndoKey); a conversation
// says where they are shown, whether the user is asked first, and how the session's work runs
// while it is shown.
class Conversation {
public:
    Conversation() = default;
    Conversation(const Conversation&) = delete;
    Conversation& operator=(const Conversation&) = delete;
    Conversation(Conversation&&) = delete;
    Conversation& operator=(Conversation&&) = delete;
    virtual ~Conversation() = default;

    // Whether to go on, with what the user is to know before answering (`notes`): a box shows
    // them under the question, a terminal writes them before it. A terminal's command is its own
    // answer unless it was told to ask.
    virtual bool confirm(const QString& question, const QStringList& notes) = 0;
    bool confirm(const QString& question) { return confirm(question, {}); }
    // What was found or done.
    virtual void tell(const QString& text) = 0;
    // Why something was not done, or went otherwise than asked.
    virtual void warn(const QString& text) = 0;
    // What the work gave back, and where it stopped when it stopped (empty where it did not).
    virtual void finished(const QString& done, const QString& stop) = 0;

    // Runs `work` on the session and returns once it has run.
    using SessionWork = std::function<void(RenameSession& session)>;
    virtual void onSession(const SessionWork& work) = 0;
    // Hands `work` to the session, whose end no one waits for: a window goes on taking input.
    virtual void handOver(const SessionWork& work) { onSession(work); }
    // Runs a batch or an undo of `total` lines on the session, showing how far it got once it
    // lasts; its control stops it after the rename in flight. `nameOfLine` gives the name that
    // line `line` (from 1) renames.
    using BatchWork = std::function<void(RenameSession& session, BatchControl& control)>;
    virtual void withProgress(ProgressKind kind, qsizetype total,
                              std::function<QString(qsizetype line)> nameOfLine,
                              const BatchWork& work) = 0;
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
