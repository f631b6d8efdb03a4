#pragma once

#include <QString>

// Where no display can be reached, Qt's application object warns of each platform plugin it tried
// and then aborts. While a guard is armed it holds Qt's messages back; when Qt gives up, the
// program prints one line that says which display it tried and exits with status 1. release(),
// once the application object exists, passes on what was held. `xDisplay` is the X display the
// window is to be shown on: the one given with -display, else DISPLAY.
class NoDisplayGuard {
public:
    explicit NoDisplayGuard(QString xDisplay);
    ~NoDisplayGuard();
    NoDisplayGuard(const NoDisplayGuard&) = delete;
    NoDisplayGuard& operator=(const NoDisplayGuard&) = delete;
    NoDisplayGuard(NoDisplayGuard&&) = delete;
    NoDisplayGuard& operator=(NoDisplayGuard&&) = delete;

    void release();

private:
    bool m_armed = true;
};
