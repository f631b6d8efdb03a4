#include "ui/MessageBox.h"

#include <QMessageBox>

namespace {

const QString Caption = QStringLiteral("Tolvane");

} // namespace

MessageBox::Answer MessageBox::confirm(QWidget* parent, const QString& text) {
    if (s_answeringForTests) {
        s_shown.append(text);
        if (s_answers.empty())
            return Answer::Cancel;
        const Answer answer = s_answers.front();
        s_answers.pop_front();
        return answer;
    }
    QMessageBox box(QMessageBox::NoIcon, Caption, text, QMessageBox::Ok | QMessageBox::Cancel,
                    parent);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok ? Answer::Ok : Answer::Cancel;
}

void MessageBox::warn(QWidget* parent, const QString& text) {
    if (s_answeringForTests) {
        s_shown.append(text);
        return;
    }
    QMessageBox box(QMessageBox::Warning, Caption, text, QMessageBox::Ok, parent);
    box.exec();
}

void MessageBox::answerForTests() {
    s_answeringForTests = true;
    s_answers.clear();
    s_shown.clear();
}

void MessageBox::answerNextWith(Answer answer) {
    s_answers.push_back(answer);
}

QStringList MessageBox::takeShownTexts() {
    return std::exchange(s_shown, {});
}
