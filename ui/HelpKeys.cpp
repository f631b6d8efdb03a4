/*
 * Makes F1 and Escape window-wide shortcuts that open and close the help panel through the show
 * and hide callbacks they are given. The event filter on the panel turns Escape on only while the
 * panel is shown, so otherwise the key reaches the other controls. open() remembers which control
 * had the keyboard, and close() gives it back.
 */
#include "ui/HelpKeys.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QShortcut>

HelpKeys::HelpKeys(QWidget* window, QWidget* panel, std::function<void()> show,
                   std::function<void()> hide)
    : QObject(window)
    , m_panel(panel)
    , m_show(std::move(show))
    , m_hide(std::move(hide))
    , m_escape(new QShortcut(QKeySequence(Qt::Key_Escape), window)) {
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), window);
    connect(help, &QShortcut::activated, this, &HelpKeys::open);
    m_escape->setEnabled(!panel->isHidden());
    connect(m_escape, &QShortcut::activated, this, &HelpKeys::close);
    panel->installEventFilter(this);
}

bool HelpKeys::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_panel &&
        (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
        m_escape->setEnabled(event->type() == QEvent::ShowToParent);
    return QObject::eventFilter(watched, event);
}

void HelpKeys::open() {
    QWidget* focused = QApplication::focusWidget();
    // With F1 pressed again while the panel has focus, the control to return to stays the earlier
    // one, not the panel.
    if (focused != m_panel)
        m_focusBefore = focused;
    m_show();
    m_panel->setFocus(Qt::ShortcutFocusReason);
    // A line is current, so a screen reader has one to read and the arrows start at the top.
    if (auto* lines = qobject_cast<QAbstractItemView*>(m_panel); lines && lines->model())
        lines->setCurrentIndex(lines->model()->index(0, 0));
}

void HelpKeys::close() {
    m_hide();
    if (m_focusBefore)
        m_focusBefore->setFocus(Qt::ShortcutFocusReason);
    m_focusBefore = nullptr;
}
