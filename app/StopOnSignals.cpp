#include "app/StopOnSignals.h"

#include "engine/BatchControl.h"

#include <atomic>

namespace {

std::atomic<BatchControl*> s_control = nullptr;
static_assert(std::atomic<BatchControl*>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free); // what requestStop() stores

extern "C" void requestStop(int /*signal*/) {
    if (BatchControl* control = s_control.load())
        control->requestStop();
}

} // namespace

StopOnSignals::StopOnSignals(BatchControl& control) {
    s_control.store(&control);
    struct sigaction action {};
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART, so that a question waiting for its answer hears of the signal.
    action.sa_flags = static_cast<int>(SA_RESETHAND);
    for (size_t i = 0; i < Signals.size(); ++i) {
        ::sigaction(Signals[i], nullptr, &m_previous[i]);
        // A signal ignored from the start, as nohup ignores SIGHUP, stays ignored.
        if (m_previous[i].sa_handler != SIG_IGN)
            ::sigaction(Signals[i], &action, nullptr);
    }
}

StopOnSignals::~StopOnSignals() {
    for (size_t i = 0; i < Signals.size(); ++i)
        ::sigaction(Signals[i], &m_previous[i], nullptr);
    s_control.store(nullptr);
}
