#include "app/WindowUndo.h"

#include "app/UndoConversation.h"
#include "ui/MessageBox.h"

namespace {

// Boxes with no window behind them: the program shows nothing else.
class BoxConversation : public UndoConversation {
public:
    bool confirm(const QString& question) override {
        return MessageBox::confirm(nullptr, question) == MessageBox::Answer::Ok;
    }
    void tell(const QString& text) override { MessageBox::tell(nullptr, text); }
    void warn(const QString& text) override { MessageBox::warn(nullptr, text); }
    void undone(const QString& done, const QString& refusal) override {
        if (refusal.isEmpty())
            tell(done);
        else
            warn(refusal);
    }
};

} // namespace

int undoInWindow(const UndoJournal& journal) {
    BoxConversation boxes;
    return undoLastBatch(journal, boxes, UndoKey::DesktopAction);
}
