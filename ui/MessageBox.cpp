#include "ui/MessageBox.h"

#include "messages/WindowMessages.h"

#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <map>
#include <memory>
#include <vector>

namespace {

const QString Caption = programTitleText();

} // namespace

namespace {

// A box to show once those before it have been closed.
struct Waiting {
    MessageBox::Asked id = 0;
    QPointer<QWidget> parent;
    bool hasParent = false;
    MessageBox::Kind kind = MessageBox::Kind::Information;
    QString text;
    std::function<void(MessageBox::Answer)> closed;
};

// The boxes of this thread: the one on show, those waiting, and what waits for them all.
// Tests' questions left open, or whose answer is on its way, by their number.
struct Boxes {
    MessageBox::Asked lastId = 0;
    std::deque<std::unique_ptr<Waiting>> waiting;
    QPointer<QMessageBox> shown;
    MessageBox::Asked shownId = 0;
    std::vector<std::function<void()>> afterBoxes;
    std::map<MessageBox::Asked, std::function<void(MessageBox::Answer)>> testQuestions;
    MessageBox::Asked openForTests = 0;
};

Boxes& boxes() {
    static Boxes all;
    return all;
}

} // namespace

MessageBox::Asked MessageBox::ask(QWidget* parent, const QString& text,
                                  std::function<void(Answer)> answered) {
    if (s_answeringForTests)
        return askForTests(text, std::move(answered));
    return enqueue(parent, Kind::Question, text, std::move(answered));
}

MessageBox::Asked MessageBox::askForTests(const QString& text,
                                          std::function<void(Answer)> answered) {
    s_shown.append({Kind::Question, text});
    const Asked id = ++boxes().lastId;
    boxes().testQuestions[id] = std::move(answered);
    QueuedAnswer queued{Answer::Cancel, {}, false};
    if (!s_answers.empty()) {
        queued = s_answers.front();
        s_answers.pop_front();
    }
    if (queued.leftOpen) {
        boxes().openForTests = id;
        return id;
    }
    // The user answers from the event loop, after whatever the click that asked does next.
    QTimer::singleShot(0, [id, queued] {
        if (!boxes().testQuestions.contains(id))
            return;
        if (queued.meanwhile)
            queued.meanwhile();
        const auto asked = boxes().testQuestions.extract(id);
        if (asked)
            asked.mapped()(queued.answer);
    });
    return id;
}

void MessageBox::withdraw(Asked question) {
    Boxes& all = boxes();
    if (all.testQuestions.erase(question) > 0) {
        if (all.openForTests == question)
            all.openForTests = 0;
        return;
    }
    if (all.shownId == question && all.shown) {
        QMessageBox* shown = all.shown;
        QObject::disconnect(shown, nullptr, nullptr, nullptr);
        all.shown = nullptr;
        shown->close();
        QTimer::singleShot(0, &MessageBox::showNext);
        return;
    }
    for (auto it = all.waiting.begin(); it != all.waiting.end(); ++it) {
        if ((*it)->id == question) {
            all.waiting.erase(it);
            return;
        }
    }
}

void MessageBox::warn(QWidget* parent, const QString& text, std::function<void()> closed) {
    inform(parent, Kind::Warning, text, [closed = std::move(closed)](Answer) {
        if (closed)
            closed();
    });
}

void MessageBox::tell(QWidget* parent, const QString& text) {
    inform(parent, Kind::Information, text, {});
}

void MessageBox::inform(QWidget* parent, Kind kind, const QString& text,
                        std::function<void(Answer)> closed) {
    if (s_answeringForTests) {
        s_shown.append({kind, text});
        if (closed)
            closed(Answer::Ok);
        return;
    }
    enqueue(parent, kind, text, std::move(closed));
}

void MessageBox::afterBoxes(std::function<void()> then) {
    Boxes& all = boxes();
    if (s_answeringForTests || (!all.shown && all.waiting.empty())) {
        then();
        return;
    }
    all.afterBoxes.push_back(std::move(then));
}

MessageBox::Asked MessageBox::enqueue(QWidget* parent, Kind kind, const QString& text,
                                      std::function<void(Answer)> closed) {
    Boxes& all = boxes();
    const Asked id = ++all.lastId;
    all.waiting.push_back(std::make_unique<Waiting>(
        Waiting{id, parent, parent != nullptr, kind, text, std::move(closed)}));
    showNext();
    return id;
}

// Shows the first box waiting, where none is on show. A box whose window has gone meanwhile
// goes with it.
void MessageBox::showNext() {
    Boxes& all = boxes();
    while (!all.shown && !all.waiting.empty()) {
        const std::unique_ptr<Waiting> next = std::move(all.waiting.front());
        all.waiting.pop_front();
        if (next->hasParent && !next->parent)
            continue;
        const bool question = next->kind == Kind::Question;
        const QMessageBox::Icon icon = question                      ? QMessageBox::NoIcon
                                       : next->kind == Kind::Warning ? QMessageBox::Warning
                                                                     : QMessageBox::Information;
        auto* box = new QMessageBox(
            icon, Caption, next->text,
            question ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok, next->parent);
        box->setAttribute(Qt::WA_DeleteOnClose);
        // As modal as a box that is waited for: no other window of the program takes input.
        box->setWindowModality(Qt::ApplicationModal);
        if (question) {
            box->setDefaultButton(QMessageBox::Ok);
            box->setEscapeButton(QMessageBox::Cancel);
        }
        QObject::connect(box, &QMessageBox::finished, box, [box, closed = std::move(next->closed)] {
            const Answer answer = box->standardButton(box->clickedButton()) == QMessageBox::Ok
                                      ? Answer::Ok
                                      : Answer::Cancel;
            boxes().shown = nullptr;
            if (closed)
                closed(answer);
            QTimer::singleShot(0, &MessageBox::showNext);
        });
        all.shown = box;
        all.shownId = next->id;
        box->show();
    }
    if (!all.shown && all.waiting.empty()) {
        for (const std::function<void()>& then : std::exchange(all.afterBoxes, {}))
            then();
    }
}

void MessageBox::answerForTests() {
    s_answeringForTests = true;
    s_answers.clear();
    s_shown.clear();
}

void MessageBox::answerNextWith(Answer answer) {
    s_answers.push_back({answer, {}, false});
}

void MessageBox::answerNextWith(Answer answer, std::function<void()> meanwhile) {
    s_answers.push_back({answer, std::move(meanwhile), false});
}

void MessageBox::leaveNextOpen() {
    s_answers.push_back({Answer::Cancel, {}, true});
}

bool MessageBox::questionOpen() {
    return boxes().openForTests != 0 && boxes().testQuestions.contains(boxes().openForTests);
}

void MessageBox::answerOpenQuestion(Answer answer) {
    Boxes& all = boxes();
    const Asked open = std::exchange(all.openForTests, 0);
    if (open == 0)
        return;
    const auto asked = all.testQuestions.extract(open);
    if (asked)
        asked.mapped()(answer);
}

QList<MessageBox::Shown> MessageBox::takeShown() {
    return std::exchange(s_shown, {});
}

QStringList MessageBox::takeShownTexts() {
    QStringList texts;
    for (const Shown& shown : takeShown())
        texts << shown.text;
    return texts;
}
