#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// While it lives, the user's keys, clicks and shortcuts meant for one window and its controls are
// dropped, as a modal box would drop them, while the window still takes its close from the window
// system, which a modal box or held-back input would keep from it. Boxes of their own windows
// take their input as always.
class InputBlock : public QObject {
public:
    explicit InputBlock(QWidget* window);
    ~InputBlock() override;
    InputBlock(const InputBlock&) = delete;
    InputBlock& operator=(const InputBlock&) = delete;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool belongsToWindow(QObject* receiver) const;

    QPointer<QWidget> m_window;
};
