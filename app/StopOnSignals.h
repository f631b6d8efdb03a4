#pragma once

#include <array>
#include <csignal>

class BatchControl;

// While it lives, Ctrl+C (SIGINT), SIGTERM and SIGHUP (a terminal or an SSH session that goes)
// ask `control` to stop, so that a batch ends after the rename in flight, with its end journaled.
// The handler does nothing but that, which is safe in a signal handler. Each signal is caught
// once: a second one ends the program as it would without this, and the journal lets the next
// start tell how far the batch got. A signal that was ignored stays ignored. A blocking read in
// the program's thread returns with EINTR. One lives at a time.
class StopOnSignals {
public:
    explicit StopOnSignals(BatchControl& control);
    ~StopOnSignals();
    StopOnSignals(const StopOnSignals&) = delete;
    StopOnSignals& operator=(const StopOnSignals&) = delete;
    StopOnSignals(StopOnSignals&&) = delete;
    StopOnSignals& operator=(StopOnSignals&&) = delete;

private:
    static constexpr std::array Signals = {SIGINT, SIGTERM, SIGHUP};
    std::array<struct sigaction, Signals.size()> m_previous{};
};
