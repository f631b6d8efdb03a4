#pragma once

#include "conversation/Flow.h"
#include "messages/TextParts.h"

// The batch of the plan the session holds: journaled for undo, offered to the user knowing where
// it would stop, whether a file written meanwhile could be lost and whether it could not be
// undone; run with progress; then what it did, why it stopped and where the folder shows
// otherwise are told. `key` is how the user gives the names back there. Its exit status is 0
// when every line was renamed and the folder shows it; 1 when the batch was declined, stopped, or
// the folder shows something else.
class RenameBatch : public Flow {
    Q_OBJECT

public:
    RenameBatch(SessionRunner& session, Conversation& conversation, UndoKey key,
                std::shared_ptr<BatchControl> control = std::make_shared<BatchControl>());

    void start() override;

protected:
    void answered(Answer answer) override;

private:
    struct Offer;

    void offered();
    void declined();
    void ran();

    UndoKey m_key;
    std::shared_ptr<Offer> m_offer;
};
