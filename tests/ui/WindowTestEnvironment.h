#pragma once

// What every test of the window starts from: a settings store of its own in a temporary folder,
// the program's appearance, message boxes answered by the test, and for each case a fresh
// working directory with nothing saved and an undo journal of its own, empty.

#include "ui/Appearance.h"
#include "ui/MessageBox.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

class WindowTestEnvironment {
public:
    // Call from initTestCase().
    void setUp() {
        qputenv("XDG_CONFIG_HOME", m_settings.path().toUtf8());
        applyAppearance();
        MessageBox::answerForTests();
    }

    // Call from init(): a new working directory, no saved folder, no box recorded.
    void startCase() {
        m_state = std::make_unique<QTemporaryDir>();
        qputenv("XDG_STATE_HOME", m_state->path().toUtf8());
        m_work = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir::setCurrent(m_work->path()));
        QVERIFY(QDir().mkpath(settingsFolder()));
        QFile::remove(settingsFile());
        MessageBox::takeShownTexts();
    }

    QString work() const { return m_work->path(); }
    QString settingsRoot() const { return m_settings.path(); }
    QString settingsFolder() const { return m_settings.path() + QStringLiteral("/Tolvane"); }
    QString settingsFile() const { return settingsFolder() + QStringLiteral("/Tolvane.conf"); }
    // The case's XDG_STATE_HOME, and the journal folder the program makes in it.
    QString stateRoot() const { return m_state->path(); }
    QString journalFolder() const { return m_state->path() + QStringLiteral("/Tolvane"); }

private:
    QTemporaryDir m_settings;
    std::unique_ptr<QTemporaryDir> m_state;
    std::unique_ptr<QTemporaryDir> m_work;
};
