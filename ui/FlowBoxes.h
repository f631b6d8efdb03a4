#pragma once

#include "conversation/Flow.h"
#include "ui/MessageBox.h"

#include <QObject>
#include <QPointer>
#include <optional>

class ProgressBox;
class QWidget;

// Shows a flow in boxes over `window`, or with no window behind them: its question, with the notes
// on lines of their own, in a modal box whose answer goes to the flow, and which closes unanswered
// where the flow moves on without it (stopped, or its volume gone); while the work runs, the box
// with its progress and Stop, which goes once the renames are over. It lives as long as the flow,
// whose child it is, and waits for nothing.
class FlowBoxes : public QObject {
public:
    FlowBoxes(QWidget* window, Flow& flow);
    ~FlowBoxes() override;
    FlowBoxes(const FlowBoxes&) = delete;
    FlowBoxes& operator=(const FlowBoxes&) = delete;

private:
    void follow(Flow::Stage stage);
    void runEnded();

    QPointer<QWidget> m_window;
    Flow& m_flow;
    std::optional<MessageBox::Asked> m_question;
    QPointer<ProgressBox> m_progress;
};
