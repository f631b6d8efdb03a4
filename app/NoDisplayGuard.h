#pragma once

// Where no display can be reached, Qt's application object prints a warning for each platform
// plugin it tried, the display libraries may print their own lines, and then Qt aborts. While a
// guard is armed it holds both back; when Qt gives up for want of a platform, the program prints
// one line that says which display it tried and exits with status 1. release(), once the
// application object exists, lets what was held back out as if it had never been held.
class NoDisplayGuard {
public:
    NoDisplayGuard();
    ~NoDisplayGuard();
    NoDisplayGuard(const NoDisplayGuard&) = delete;
    NoDisplayGuard& operator=(const NoDisplayGuard&) = delete;
    NoDisplayGuard(NoDisplayGuard&&) = delete;
    NoDisplayGuard& operator=(NoDisplayGuard&&) = delete;

    void release();

private:
    bool m_armed = true;
};
