#pragma once

#include "engine/BatchControl.h"
#include "engine/RenameSession.h"
#include "messages/ProgressMessages.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class Conversation;

// How a flow's work reaches the session: the window hands it to the session's own thread, the
// terminal runs it at once in its one thread. `done` runs on the thread that handed the work
// over, after the work has run.
class SessionRunner {
public:
    SessionRunner() = default;
    SessionRunner(const SessionRunner&) = delete;
    SessionRunner& operator=(const SessionRunner&) = delete;
    SessionRunner(SessionRunner&&) = delete;
    SessionRunner& operator=(SessionRunner&&) = delete;
    virtual ~SessionRunner() = default;

    virtual void perform(std::function<void(RenameSession& session)> work,
                         std::function<void()> done) = 0;
};

// A batch or an undo with its user, as a series of stages: its record and offer are made on the
// session (Starting), the user is asked (Asking: question() and notes()), the work runs with its
// progress read from control() (Running), or, declined, what was begun for it is let go (Ending);
// then what was done and why it stopped are told to the conversation and the exit status is known
// (Done). Its inputs are the answer, yes or no, stop(), which may come at any stage (a question is
// then answered no, a run ends after the rename in flight), and folderChanged(). Whoever shows the
// flow watches stageChanged() and gives the inputs; nothing here waits.
class Flow : public QObject {
    Q_OBJECT

public:
    enum class Stage { Starting, Asking, Running, Ending, Done };
    enum class Answer { Yes, No };

    // `control` is what the run reads its stop from, shared with whoever else may stop it.
    Flow(SessionRunner& session, Conversation& conversation,
         std::shared_ptr<BatchControl> control = std::make_shared<BatchControl>());

    Stage stage() const { return m_stage; }
    // While Asking.
    const QString& question() const { return m_question; }
    const QStringList& notes() const { return m_notes; }
    // While Running: what the work does, of how many lines, and the name line `line` (from 1)
    // renames.
    ProgressKind progressKind() const { return m_kind; }
    qsizetype lines() const { return m_lines; }
    const std::function<QString(qsizetype line)>& nameOfLine() const { return m_nameOfLine; }
    const std::shared_ptr<BatchControl>& control() const { return m_control; }
    // Once the work has run: the session as it left it.
    std::optional<SessionView> takeViewAfterRun() { return std::exchange(m_viewAfterRun, {}); }
    // Once Done.
    int exitStatus() const { return m_exitStatus; }

    // Starts the flow on the session.
    virtual void start() = 0;
    // The user's answer to the question; ignored at any other stage.
    void answer(Answer answer);
    // Ends the flow as soon as that is safe: before or at the question, nothing is done; while
    // it runs, the work ends after the rename in flight. `reason`, where given, is told as why.
    void stop(const QString& reason = {});
    // Another program changed the folder shown. A run lists the folder again when it ends; where
    // none ran, whoever shows the folder is to list it again once the flow is done.
    void folderChanged() { m_folderChanged = true; }
    bool folderNeedsListing() const { return m_folderChanged && !m_ran; }

Q_SIGNALS:
    void stageChanged(Flow::Stage stage);
    // The renames are over and the work has ended; what it did is told next.
    void runEnded();

protected:
    using Work = std::function<void(RenameSession& session)>;
    using RunWork = std::function<void(RenameSession& session, BatchControl& control)>;

    // Hands `work` to the session; `next` follows on this thread unless the flow has gone.
    void onSession(Work work, std::function<void()> next);
    void ask(const QString& question, const QStringList& notes);
    // Nothing is to be done: the flow ends by answered(No).
    void decline();
    void run(ProgressKind kind, qsizetype lines, std::function<QString(qsizetype)> nameOfLine,
             RunWork work, std::function<void()> next);
    void finish(int exitStatus);
    // Whether stop() came, and why.
    bool stopped() const { return m_stopped; }
    const QString& stopReason() const { return m_stopReason; }
    Conversation& conversation() { return m_conversation; }

    // What yes and no lead to.
    virtual void answered(Answer answer) = 0;

private:
    void enter(Stage stage);

    SessionRunner& m_session;
    Conversation& m_conversation;
    std::shared_ptr<BatchControl> m_control;
    Stage m_stage = Stage::Starting;
    QString m_question;
    QStringList m_notes;
    ProgressKind m_kind = ProgressKind::Renaming;
    qsizetype m_lines = 0;
    std::function<QString(qsizetype)> m_nameOfLine;
    std::optional<SessionView> m_viewAfterRun;
    bool m_stopped = false;
    bool m_ran = false;
    bool m_folderChanged = false;
    QString m_stopReason;
    int m_exitStatus = 0;
};
