#pragma once

// Drives the real window the way a user does: keystrokes, clicks, answers to its boxes.

#include "ui/DirectoryList.h"
#include "ui/FileView.h"
#include "ui/MainWindow.h"
#include "ui/MessageBox.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTest>
#include <memory>

class WindowDriver {
public:
    explicit WindowDriver(const QString& startFolder = {})
        : m_window(std::make_unique<MainWindow>(startFolder)) {}

    MainWindow& window() { return *m_window; }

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

    // Ctrl+Z where the focus is, or on the control named.
    void pressUndo(const char* name = nullptr) {
        if (name)
            control(name)->setFocus();
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : m_window.get(), Qt::Key_Z, Qt::ControlModifier);
    }

    void type(const char* box, const QString& text) {
        QTest::keyClicks(control<QLineEdit>(box), text);
    }
    void click(const char* name) { QTest::mouseClick(control(name), Qt::LeftButton); }

    // Clicks OK and answers the confirmation box.
    void confirm(MessageBox::Answer answer) {
        MessageBox::answerNextWith(answer);
        click("OKButton");
    }

    QStringList lines(const char* list) {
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
