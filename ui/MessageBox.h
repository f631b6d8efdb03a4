#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>

class QWidget;

// The program's modal message boxes, all captioned "Tolvane". Tests answer them through
// answerNextWith() before the click that opens them: a box answered that way is recorded and not
// shown, so no test races a dialog with a timer.
class MessageBox {
public:
    enum class Answer { Ok, Cancel };
    enum class Kind { Question, Warning, Information };
    // A box as a test saw it.
    struct Shown {
        Kind kind;
        QString text;
    };

    // OK and Cancel, OK the default, no icon. Only OK counts as OK.
    static Answer confirm(QWidget* parent, const QString& text);
    // A warning with an OK button.
    static void warn(QWidget* parent, const QString& text);
    // News with an OK button.
    static void tell(QWidget* parent, const QString& text);

    // From now on, boxes are not shown but recorded; confirmations take the queued answers in
    // order (Cancel when none is left). Call once in a test's set-up.
    static void answerForTests();
    static void answerNextWith(Answer answer);
    // The same, running `meanwhile` first: what another program does while the box is open.
    static void answerNextWith(Answer answer, std::function<void()> meanwhile);
    // The boxes recorded since the last call, and their texts alone.
    static QList<Shown> takeShown();
    static QStringList takeShownTexts();

private:
    // A box with an OK button alone.
    static void inform(QWidget* parent, Kind kind, const QString& text);

    static inline bool s_answeringForTests = false;
    struct QueuedAnswer {
        Answer answer;
        std::function<void()> meanwhile;
    };
    static inline std::deque<QueuedAnswer> s_answers;
    static inline QList<Shown> s_shown;
};
