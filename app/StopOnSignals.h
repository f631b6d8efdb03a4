#pragma once

class BatchControl;

// Ctrl+C (SIGINT), SIGTERM and SIGHUP (a terminal or an SSH session that goes) are caught from
// the start of main, before anything can be renamed, so that none ends the program between two
// renames or leaves it without a word. The handler only notes the signal and, while a
// StopOnSignals lives, asks its control to stop, so that a batch ends after the rename in flight,
// with its end journaled; both are safe in a signal handler. SIGINT is the user's stop; the
// others are told by their names. Each signal is caught once: a second one ends the program as it
// would without this, and the journal lets the next start tell how far the batch got. A signal
// that was ignored stays ignored. A blocking read in the program's thread returns with EINTR.
// SIGPIPE is ignored, so that a closed pipe is told by the write that fails (EPIPE).
void catchStopSignals();
// Gives SIGINT, SIGTERM and SIGHUP back their dispositions from before catchStopSignals(), for a
// command that renames nothing, which they end as they would any program, and SIGPIPE too with
// SigPipe::Released, for a program that takes this process's place. A signal already caught then
// ends this process as it would have.
enum class SigPipe { StaysIgnored, Released };
void releaseStopSignals(SigPipe pipe = SigPipe::StaysIgnored);
// The first signal caught, or 0.
int caughtStopSignal();
// What stops the batch or undo of `control` at a caught signal: BatchControl::requestStop's
// argument, 0 for the user's Ctrl+C.
int stopSignalFromElsewhere(int signal);

// While it lives, a caught signal asks `control` to stop; one caught before it asks at once.
// One lives at a time.
class StopOnSignals {
public:
    explicit StopOnSignals(BatchControl& control);
    ~StopOnSignals();
    StopOnSignals(const StopOnSignals&) = delete;
    StopOnSignals& operator=(const StopOnSignals&) = delete;
    StopOnSignals(StopOnSignals&&) = delete;
    StopOnSignals& operator=(StopOnSignals&&) = delete;
};
