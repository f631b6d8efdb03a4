#pragma once

// Drives the real window the way a user does: keystrokes, clicks, answers to its boxes.

#include "ui/DirectoryList.h"
#include "ui/FileView.h"
#include "ui/MainWindow.h"
#include "ui/MessageBox.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>

// The window's 21 controls, by name.
inline constexpr std::array WindowControlNames = {
    "Drive1",     "Dir1",       "File1",    "Label6",   "OldListBox", "Label8",       "NewListBox",
    "HelpList",   "HelpButton", "Label1",   "FindText", "Label2",     "ReplaceText",  "Label7",
    "FirstRadio", "Label3",     "AllRadio", "Label4",   "OKButton",   "CancelButton", "EndButton"};

// Where Tab takes the keyboard from Drive1, round to Drive1 again, with the help panel hidden: the
// two option buttons are one stop, as an exclusive group is in this toolkit.
inline constexpr std::array TabStops = {"Drive1",    "Dir1",        "CancelButton", "OKButton",
                                        "FindText",  "ReplaceText", "File1",        "OldListBox",
                                        "EndButton", "FirstRadio",  "NewListBox",   "Drive1"};

// The kinds of the boxes shown, in order.
inline QList<MessageBox::Kind> kindsOf(const QList<MessageBox::Shown>& shown) {
    QList<MessageBox::Kind> kinds;
    for (const MessageBox::Shown& box : shown)
        kinds << box.kind;
    return kinds;
}

// Handles events until `done` holds; false when `ms` pass first. The window answers by queued
// calls, so this returns as soon as the answer has come, with no sleep in between.
inline bool waitUntil(const std::function<bool()>& done, int ms = 30000) {
    const QDeadlineTimer deadline(ms);
    QTimer wake; // so that a wait with nothing to handle still ends at the deadline
    wake.start(10);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

class WindowDriver {
public:
    // The window once it has started: the boxes of its start shown, its folder listed.
    explicit WindowDriver(const QString& startFolder = {})
        : m_window(std::make_unique<MainWindow>(startFolder)) {
        settle();
    }

    MainWindow& window() { return *m_window; }
    // The session as the window shows it, once it shows the plan of what is on screen.
    const SessionView& session() {
        settle();
        return m_window->session();
    }

    // Waits until the window shows the plan of the folder and the texts on screen.
    void settle() {
        if (!waitUntil([this] { return m_window->showsCurrentPlan(); }))
            qFatal("the window did not come to show the plan of what is on screen");
    }

    template <typename Control = QWidget> Control* control(const char* name) {
        auto* found = m_window->findChild<Control*>(QString::fromLatin1(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }

    void show() {
        m_window->show();
        if (!QTest::qWaitForWindowExposed(m_window.get()))
            qFatal("the window was not shown");
    }

    // Shown and active, as it must be for its keyboard shortcuts to work.
    void showActive() {
        show();
        m_window->activateWindow();
        if (!QTest::qWaitForWindowActive(m_window.get()))
            qFatal("the window did not become active");
    }

    // Ctrl+Z where the focus is, or on the control named, and whatever it started, to its end.
    void pressUndo(const char* name = nullptr) {
        if (name)
            control(name)->setFocus();
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : m_window.get(), Qt::Key_Z, Qt::ControlModifier);
        settle();
    }

    // Types as a user does who looks at the lists after each keystroke.
    void type(const char* box, const QString& text) {
        for (const QChar character : text) {
            QTest::keyClicks(control<QLineEdit>(box), QString(character));
            settle();
        }
    }
    // A click, and whatever it started, to its end: a batch runs while the window goes on.
    void click(const char* name) {
        QTest::mouseClick(control(name), Qt::LeftButton);
        settle();
    }

    // Clicks OK and answers the confirmation box.
    void confirm(MessageBox::Answer answer) {
        MessageBox::answerNextWith(answer);
        click("OKButton");
    }

    // Renames as a user does: both texts typed afresh, OK, the confirmation answered.
    void rename(const QString& find, const QString& replace,
                MessageBox::Answer answer = MessageBox::Answer::Ok) {
        control<QLineEdit>("FindText")->clear();
        control<QLineEdit>("ReplaceText")->clear();
        type("FindText", find);
        type("ReplaceText", replace);
        confirm(answer);
    }

    QStringList lines(const char* list) {
        settle();
        QStringList result;
        const QAbstractItemModel* model = control<QListView>(list)->model();
        for (int row = 0; row < model->rowCount(); ++row)
            result << model->index(row, 0).data().toString();
        return result;
    }

    QString directory() { return control<DirectoryList>("Dir1")->path(); }

private:
    std::unique_ptr<MainWindow> m_window;
};

// The settings file of the store, under the XDG_CONFIG_HOME the test set.
inline QString settingsFilePath() {
    return qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Tolvane/Tolvane.conf");
}

// The saved folder, read straight from the store.
inline QString storedSourceDirectory() {
    const QSettings settings(settingsFilePath(), QSettings::IniFormat);
    return settings.value(QStringLiteral("Directories/Source")).toString();
}

inline void storeSourceDirectory(const QString& directory) {
    QSettings settings(settingsFilePath(), QSettings::IniFormat);
    if (directory.isNull())
        settings.remove(QStringLiteral("Directories/Source"));
    else
        settings.setValue(QStringLiteral("Directories/Source"), directory);
}
