#pragma once

#include "conversation/Flow.h"
#include "messages/UndoMessages.h"

// The undo of the last batch: batches found cut short are told, the newest batch not yet undone
// is offered, its names given back with progress, and what was done is told; `key` is how the
// user asks for an undo there. Its exit status is 0 when every line got its name back, nothing
// was left to undo, another program gave them back first or the offer was declined; 1 when the
// undo stopped or could not start.
class UndoLastBatch : public Flow {
    Q_OBJECT

public:
    UndoLastBatch(SessionRunner& session, Conversation& conversation, UndoKey key,
                  std::shared_ptr<BatchControl> control = std::make_shared<BatchControl>());

    void start() override;

protected:
    void answered(Answer answer) override;

private:
    struct Found;

    void found();
    void ran();

    UndoKey m_key;
    std::shared_ptr<Found> m_found;
};

// The same undo looked at first: the newest batch not yet undone found as the undo finds it, and
// its lines shown as the undo would give them back, by its own checks, with where it would stop
// and why. Nothing is renamed and the journal is left as it is: batches cut short are neither
// settled nor told. Returns the exit status: 0 when every line would get its name back or nothing
// is left to undo; 1 when the undo would stop or could not start.
int foreseeUndoOfLastBatch(RenameSession& session, Conversation& conversation);
