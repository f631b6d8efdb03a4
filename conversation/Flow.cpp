/*
 * Drives a flow's stages: ask(), run() and finish() are called by the subclass, while answer() and
 * stop() come from whoever shows the flow. Every move goes through enter(), so each one reaches
 * stageChanged(). Session work goes through the SessionRunner, and its continuation is dropped if
 * the flow is destroyed first.
 */
#include "conversation/Flow.h"

#include <QPointer>

Flow::Flow(SessionRunner& session, Conversation& conversation,
           std::shared_ptr<BatchControl> control)
    : m_session(session)
    , m_conversation(conversation)
    , m_control(std::move(control)) {}

void Flow::answer(Answer answer) {
    // An answer outside Asking does nothing, so a second answer, or one after stop() has declined,
    // is lost.
    if (m_stage != Stage::Asking)
        return;
    if (answer == Answer::No)
        decline();
    else
        answered(Answer::Yes);
}

void Flow::stop(const QString& reason) {
    // Only the first stop counts and keeps its reason.
    if (m_stage == Stage::Done || m_stopped)
        return;
    m_stopped = true;
    m_stopReason = reason;
    switch (m_stage) {
    case Stage::Starting: // the offer, once made, is declined
        break;
    case Stage::Asking:
        decline();
        break;
    case Stage::Running:
        m_control->requestStop();
        break;
    case Stage::Ending:
    case Stage::Done:
        break;
    }
}

// Ending is entered before answered(No), so an answer arriving meanwhile is ignored.
void Flow::decline() {
    enter(Stage::Ending);
    answered(Answer::No);
}

void Flow::onSession(Work work, std::function<void()> next) {
    // The flow may be gone by the time the work is done: a window closed meanwhile.
    m_session.perform(std::move(work), [flow = QPointer<Flow>(this), next = std::move(next)] {
        // The QPointer turns null once the flow is deleted, so `next` never runs on a dead flow.
        if (flow)
            next();
    });
}

void Flow::ask(const QString& question, const QStringList& notes) {
    m_question = question;
    m_notes = notes;
    enter(Stage::Asking);
}

void Flow::run(ProgressKind kind, qsizetype lines, std::function<QString(qsizetype)> nameOfLine,
               RunWork work, std::function<void()> next) {
    m_kind = kind;
    m_lines = lines;
    m_nameOfLine = std::move(nameOfLine);
    // A stop that came before the run still ends it before its first rename.
    if (m_stopped)
        m_control->requestStop();
    enter(Stage::Running);
    // The work and its continuation share this slot: the work fills it on the session's side and
    // the continuation moves it into the flow afterwards.
    auto viewAfter = std::make_shared<std::optional<SessionView>>();
    onSession(
        [work = std::move(work), control = m_control, viewAfter](RenameSession& session) {
            work(session, *control);
            viewAfter->emplace(session.view());
        },
        [this, viewAfter, next = std::move(next)] {
            m_viewAfterRun = std::move(*viewAfter);
            // Marks that a run took place, so folderNeedsListing() turns false because the run
            // lists the folder itself.
            m_ran = true;
            Q_EMIT runEnded();
            next();
        });
}

void Flow::finish(int exitStatus) {
    m_exitStatus = exitStatus;
    enter(Stage::Done);
}

void Flow::enter(Stage stage) {
    m_stage = stage;
    Q_EMIT stageChanged(stage);
}
