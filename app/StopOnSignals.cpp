#include "app/StopOnSignals.h"

#include "engine/BatchControl.h"

#include <array>
#include <atomic>
#include <csignal>

namespace {

constexpr std::array Signals = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
std::array<struct sigaction, Signals.size()> s_previous{};
std::array<bool, Signals.size()> s_installed{};

std::atomic<BatchControl*> s_control = nullptr;
std::atomic<int> s_signal = 0;
static_assert(std::atomic<BatchControl*>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free); // what requestStop() stores

extern "C" void noteStop(int signal) {
    int none = 0;
    s_signal.compare_exchange_strong(none, signal);
    if (BatchControl* control = s_control.load())
        control->requestStop(stopSignalFromElsewhere(signal));
}

} // namespace

void catchStopSignals() {
    struct sigaction action {};
    action.sa_handler = noteStop;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART, so that a question waiting for its answer hears of the signal.
    action.sa_flags = static_cast<int>(SA_RESETHAND);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (size_t i = 0; i < Signals.size(); ++i) {
        ::sigaction(Signals[i], nullptr, &s_previous[i]);
        // A signal ignored from the start, as nohup ignores SIGHUP, stays ignored.
        s_installed[i] = s_previous[i].sa_handler != SIG_IGN;
        if (s_installed[i])
            ::sigaction(Signals[i], Signals[i] == SIGPIPE ? &ignore : &action, nullptr);
    }
}

void releaseStopSignals(SigPipe pipe) {
    for (size_t i = 0; i < Signals.size(); ++i) {
        if (s_installed[i] && (pipe == SigPipe::Released || Signals[i] != SIGPIPE)) {
            ::sigaction(Signals[i], &s_previous[i], nullptr);
            s_installed[i] = false;
        }
    }
    // Where it was ignored before, raising it does nothing, and the program goes on.
    if (const int signal = s_signal.load())
        static_cast<void>(::raise(signal));
}

int caughtStopSignal() {
    return s_signal.load();
}

int stopSignalFromElsewhere(int signal) {
    return signal == SIGINT ? 0 : signal;
}

StopOnSignals::StopOnSignals(BatchControl& control) {
    s_control.store(&control);
    if (const int signal = s_signal.load())
        control.requestStop(stopSignalFromElsewhere(signal));
}

StopOnSignals::~StopOnSignals() {
    s_control.store(nullptr);
}
