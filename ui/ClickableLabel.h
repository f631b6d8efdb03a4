#pragma once

#include <QLabel>

// A label that reports a click of the left mouse button. Like every label it takes no focus, so
// only the mouse reaches it.
class ClickableLabel : public QLabel {
    Q_OBJECT

public:
    using QLabel::QLabel;

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};
