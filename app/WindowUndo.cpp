/*
 * Runs the undo of the last batch through message boxes with no window behind them: a confirmation
 * first, then the renames on a worker thread behind a progress box, then a box telling the result
 * or the refusal.
 */
#include "app/WindowUndo.h"

#include "app/UndoConversation.h"
#include "engine/BatchControl.h"
#include "ui/MessageBox.h"
#include "ui/ProgressBox.h"

#include <QEventLoop>
#include <QThread>
#include <memory>
#include <optional>

namespace {

// Boxes with no window behind them: the program shows nothing else.
class BoxConversation : public UndoConversation {
public:
    bool confirm(const QString& question) override {
        return MessageBox::confirm(nullptr, question) == MessageBox::Answer::Ok;
    }
    void tell(const QString& text) override { MessageBox::tell(nullptr, text); }
    // On a thread of its own, so that the progress box that shows once it lasts can take Stop.
    Result<BatchReport> giveBack(const UndoOffer& offer, const GiveBack& undo) override {
        // The same control goes to the progress box and to the undo, so Stop in the box reaches
        // the renames.
        auto control = std::make_shared<BatchControl>();
        const ProgressBox progress(nullptr, ProgressKind::GivingBack, offer.lines, control,
                                   ProgressBox::namesGivenBack(offer));
        std::optional<Result<BatchReport>> undone;
        const std::unique_ptr<QThread> worker(
            QThread::create([&undone, &undo, control] { undone.emplace(undo(control.get())); }));
        QEventLoop ended;
        QObject::connect(worker.get(), &QThread::finished, &ended, &QEventLoop::quit);
        worker->start();
        // The local loop keeps the boxes answering while the worker runs and quits when it
        // finishes; wait() then makes sure the thread has ended before `undone` is read.
        ended.exec();
        worker->wait();
        return std::move(*undone);
    }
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
