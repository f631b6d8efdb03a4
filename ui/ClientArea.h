#pragma once

#include <QScrollArea>

// The window's client area: a surface of the window's design size on which the controls keep
// their places, scrolled where the window is smaller than that, so that every control can still
// be reached on a small screen. At the design size or larger no scroll bar shows and nothing
// moves. It fills the window, and whichever control takes the keyboard is scrolled into view.
class ClientArea : public QScrollArea {
    Q_OBJECT

public:
    ClientArea(QSize designSize, QWidget* window);

    // The surface the controls are placed on.
    QWidget* surface() const { return widget(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
