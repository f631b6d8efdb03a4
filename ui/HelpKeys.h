#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QShortcut;
class QWidget;

// The keys of the help panel, anywhere in the window: F1 opens the panel and gives it the
// keyboard; Escape closes it and gives the keyboard back to the control that had it. While the
// panel is closed Escape is left alone, so it never presses a button.
class HelpKeys : public QObject {
    Q_OBJECT

public:
    HelpKeys(QWidget* window, QWidget* panel, std::function<void()> show,
             std::function<void()> hide);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void open();
    void close();

    QWidget* m_panel;
    std::function<void()> m_show;
    std::function<void()> m_hide;
    QShortcut* m_escape;
    QPointer<QWidget> m_focusBefore;
};
