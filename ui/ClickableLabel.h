#pragma once

#include <QLabel>

// A label that reports a click of the left mouse button. Like every label it takes no focus; a
// screen reader sees it as a button it can press.
class ClickableLabel : public QLabel {
    Q_OBJECT

public:
    explicit ClickableLabel(const QString& text, QWidget* parent = nullptr);

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};
