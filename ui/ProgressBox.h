#pragma once

#include "engine/BatchControl.h"
#include "messages/ProgressMessages.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;

// How far a batch or an undo got, in a box over the window that shows itself once the work has
// run for half a second: which rename of how many, a bar, the name being renamed, the time
// left, and Stop, which Escape and the box's close button press too. Stop asks the work to end
// after the rename in flight; the box stays until its owner, told that the work ended, removes it.
// It only reads the control, which the work sets from its own thread.
class ProgressBox : public QDialog {
    Q_OBJECT

public:
    // `nameOfLine` gives the name that line `line` (counted from 1) of the work renames.
    ProgressBox(QWidget* window, ProgressKind kind, qsizetype total,
                std::shared_ptr<BatchControl> control,
                std::function<QString(qsizetype line)> nameOfLine);

    static constexpr int DelayMs = 500;

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void appear();
    void refresh();
    void stop();

    ProgressKind m_kind;
    qsizetype m_total;
    std::shared_ptr<BatchControl> m_control;
    std::function<QString(qsizetype)> m_nameOfLine;
    QElapsedTimer m_running;
    QTimer m_refresh;
    QLabel* m_count;
    QProgressBar* m_bar;
    QLabel* m_name;
    QLabel* m_timeLeft;
    QPushButton* m_stop;
};
