#pragma once

// What the benchmarks that drive the window share: its appearance, lines printed as they come,
// settings and an undo journal in a scratch folder (never the user's), every box answered.

#include "ui/Appearance.h"
#include "ui/MessageBox.h"

#include <QTemporaryDir>
#include <cstdio>

namespace bench {

class WindowBench {
public:
    WindowBench() {
        applyAppearance();
        static_cast<void>(std::setvbuf(stdout, nullptr, _IOLBF, 0));
        qputenv("XDG_CONFIG_HOME", m_settings.path().toUtf8());
        qputenv("XDG_STATE_HOME", m_settings.path().toUtf8());
        MessageBox::answerForTests();
    }

private:
    QTemporaryDir m_settings;
};

} // namespace bench
