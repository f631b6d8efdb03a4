/*
 * A scroll area holding a fixed surface of the design size. It keeps itself the size of the window
 * through an event filter on the window, and scrolls whichever control gains focus into view.
 */
#include "ui/ClientArea.h"

#include <QApplication>
#include <QEvent>
#include <QScrollBar>

ClientArea::ClientArea(QSize designSize, QWidget* window)
    : QScrollArea(window) {
    setObjectName(QStringLiteral("ClientArea"));
    setFrameShape(QFrame::NoFrame);
    // Only the controls take the keyboard; the area is no stop of its own.
    setFocusPolicy(Qt::NoFocus);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setBackgroundRole(QPalette::Window);
    viewport()->setBackgroundRole(QPalette::Window);
    viewport()->setAutoFillBackground(true);
    // The scroll bars take the application's palette rather than inheriting the window's.
    for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()})
        bar->setPalette(QApplication::palette());

    auto* controls = new QWidget(this);
    controls->setObjectName(QStringLiteral("Controls"));
    controls->setFixedSize(designSize);
    controls->setAutoFillBackground(true);
    setWidget(controls);
    // The area is sized by hand, to the window's rect now and again at each resize of the window.
    setGeometry(window->rect());
    window->installEventFilter(this);

    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* focused) {
        if (focused && widget()->isAncestorOf(focused))
            ensureWidgetVisible(focused, 4, 4);
    });
}

bool ClientArea::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QScrollArea::eventFilter(watched, event);
}
