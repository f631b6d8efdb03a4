/*
 * Shows modal boxes captioned by programTitleText(), each blocking in exec() until it is closed.
 * Once answerForTests() has been called, it shows nothing: each box is recorded in s_shown, and
 * questions take their answers from s_answers in order. warn() and tell() differ only in their
 * icon and share inform(). takeShown() empties the record as it reads it.
 */
#include "ui/MessageBox.h"

#include "messages/WindowMessages.h"

#include <QMessageBox>

namespace {

const QString Caption = programTitleText();

} // namespace

MessageBox::Answer MessageBox::confirm(QWidget* parent, const QString& text) {
    if (s_answeringForTests) {
        s_shown.append({Kind::Question, text});
        // An empty queue answers Cancel.
        if (s_answers.empty())
            return Answer::Cancel;
        const QueuedAnswer queued = s_answers.front();
        s_answers.pop_front();
        // Runs before the answer is returned, so whatever it changes is in place when the caller
        // acts on the answer.
        if (queued.meanwhile)
            queued.meanwhile();
        return queued.answer;
    }
    QMessageBox box(QMessageBox::NoIcon, Caption, text, QMessageBox::Ok | QMessageBox::Cancel,
                    parent);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Cancel);
    // Escape and the close button also give Cancel.
    return box.exec() == QMessageBox::Ok ? Answer::Ok : Answer::Cancel;
}

void MessageBox::warn(QWidget* parent, const QString& text) {
    inform(parent, Kind::Warning, text);
}

void MessageBox::tell(QWidget* parent, const QString& text) {
    inform(parent, Kind::Information, text);
}

void MessageBox::inform(QWidget* parent, Kind kind, const QString& text) {
    if (s_answeringForTests) {
        s_shown.append({kind, text});
        return;
    }
    const QMessageBox::Icon icon =
        kind == Kind::Warning ? QMessageBox::Warning : QMessageBox::Information;
    QMessageBox box(icon, Caption, text, QMessageBox::Ok, parent);
    box.exec();
}

void MessageBox::answerForTests() {
    s_answeringForTests = true;
    // Drops answers and records left by an earlier test.
    s_answers.clear();
    s_shown.clear();
}

void MessageBox::answerNextWith(Answer answer) {
    s_answers.push_back({answer, {}});
}

void MessageBox::answerNextWith(Answer answer, std::function<void()> meanwhile) {
    s_answers.push_back({answer, std::move(meanwhile)});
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
