#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <deque>
#include <functional>

class QWidget;

// The program's message boxes, all captioned "Tolvane" and modal. None is waited for: each is
// shown once the boxes before it have been closed, and what follows its answer is a function it
// runs then. Tests answer them through answerNextWith() before the click that opens them: a box
// answered that way is recorded and not shown, and its answer comes as the user's would, from the
// event loop, so no test races a dialog with a timer.
class MessageBox {
public:
    enum class Answer { Ok, Cancel };
    enum class Kind { Question, Warning, Information };
    // A box as a test saw it.
    struct Shown {
        Kind kind;
        QString text;
    };
    // A question asked and not yet answered, for withdraw().
    using Asked = quint64;

    // OK and Cancel, OK the default, no icon. `answered` runs with the answer, Cancel for any
    // other way the box was closed, unless the question is withdrawn first.
    static Asked ask(QWidget* parent, const QString& text, std::function<void(Answer)> answered);
    // Closes a question, or takes it from the boxes waiting, unanswered.
    static void withdraw(Asked question);
    // A warning with an OK button; `closed` runs once the user has closed it.
    static void warn(QWidget* parent, const QString& text, std::function<void()> closed = {});
    // News with an OK button.
    static void tell(QWidget* parent, const QString& text);
    // Runs `then` once no box is shown or waits to be: at once where none does.
    static void afterBoxes(std::function<void()> then);

    // From now on, boxes are not shown but recorded; questions take the queued answers in order
    // (Cancel when none is left). Call once in a test's set-up.
    static void answerForTests();
    static void answerNextWith(Answer answer);
    // The same, running `meanwhile` first: what another program does while the box is open.
    static void answerNextWith(Answer answer, std::function<void()> meanwhile);
    // The next question stays open, as a user who has not answered yet leaves it, until the
    // program withdraws it or answerOpenQuestion() answers it.
    static void leaveNextOpen();
    static bool questionOpen();
    static void answerOpenQuestion(Answer answer);
    // The boxes recorded since the last call, and their texts alone.
    static QList<Shown> takeShown();
    static QStringList takeShownTexts();

private:
    static void inform(QWidget* parent, Kind kind, const QString& text,
                       std::function<void(Answer)> closed);
    static Asked enqueue(QWidget* parent, Kind kind, const QString& text,
                         std::function<void(Answer)> closed);
    static void showNext();
    static Asked askForTests(const QString& text, std::function<void(Answer)> answered);

    static inline bool s_answeringForTests = false;
    struct QueuedAnswer {
        Answer answer;
        std::function<void()> meanwhile;
        bool leftOpen = false;
    };
    static inline std::deque<QueuedAnswer> s_answers;
    static inline QList<Shown> s_shown;
};
