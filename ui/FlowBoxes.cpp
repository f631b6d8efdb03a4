/*
 * Turns a flow's stages into boxes: a question box while the flow asks, whose answer goes back to
 * the flow, and a progress box while it runs, removed when the run ends. As a child of the flow,
 * it is deleted along with it.
 */
#include "ui/FlowBoxes.h"

#include "ui/ProgressBox.h"

#include <QWidget>

FlowBoxes::FlowBoxes(QWidget* window, Flow& flow)
    : QObject(&flow)
    , m_window(window)
    , m_flow(flow) {
    connect(&flow, &Flow::stageChanged, this, &FlowBoxes::follow);
    connect(&flow, &Flow::runEnded, this, &FlowBoxes::runEnded);
}

FlowBoxes::~FlowBoxes() {
    if (m_question)
        MessageBox::withdraw(*m_question);
    delete m_progress;
}

void FlowBoxes::follow(Flow::Stage stage) {
    // Any stage other than asking withdraws a question still open, so a flow that moved on without
    // an answer leaves no stale box.
    if (stage != Flow::Stage::Asking && m_question)
        MessageBox::withdraw(*std::exchange(m_question, std::nullopt));
    switch (stage) {
    case Flow::Stage::Asking: {
        QString text = m_flow.question();
        for (const QString& note : m_flow.notes())
            text += u'\n' + note;
        m_question = MessageBox::ask(m_window, text, [this](MessageBox::Answer answer) {
            // Cleared before answering, because answer() may change the stage, and follow() would
            // then try to withdraw a box already answered.
            m_question.reset();
            m_flow.answer(answer == MessageBox::Answer::Ok ? Flow::Answer::Yes : Flow::Answer::No);
        });
        break;
    }
    case Flow::Stage::Running:
        m_progress = new ProgressBox(m_window, m_flow.progressKind(), m_flow.lines(),
                                     m_flow.control(), m_flow.nameOfLine());
        break;
    case Flow::Stage::Starting:
    case Flow::Stage::Ending:
    case Flow::Stage::Done:
        break;
    }
}

// The box goes, and the window takes the keyboard back, as it would from a modal box.
void FlowBoxes::runEnded() {
    if (!m_progress)
        return;
    const bool active = m_progress->isActiveWindow();
    delete m_progress;
    if (active && m_window)
        m_window->activateWindow();
}
