#pragma once

#include "platform/Failure.h"

#include <QtGlobal>
#include <atomic>
#include <functional>
#include <utility>

// Lets a batch or an undo that runs on a worker thread show how far it got and learn that it is
// to stop. The worker looks at it between two renames, never during one, so a stop always falls
// between two renames; anyone may read the progress or ask for the stop, from any thread.
class BatchControl {
public:
    BatchControl() = default;
    // `renamesEnded` runs on the worker's thread once the last rename is over, stopped or not.
    explicit BatchControl(std::function<void()> renamesEnded)
        : m_renamesEnded(std::move(renamesEnded)) {}

    // The work ends after the rename in flight, with that line and the later ones not tried.
    // `bySignal` is the signal from elsewhere that asks it, or 0 where the user does. Safe in a
    // signal handler: it only stores to lock-free atomics.
    void requestStop(int bySignal = 0) {
        m_stopSignal.store(bySignal, std::memory_order_relaxed);
        m_stop.store(true, std::memory_order_release);
    }
    bool stopRequested() const { return m_stop.load(std::memory_order_acquire); }
    // Why the line at which the work stops was not tried.
    Failure whyStopped() const {
        const int signal = m_stopSignal.load(std::memory_order_relaxed);
        return signal == 0 ? Failure{FailureKind::StoppedByUser, 0, {}}
                           : Failure{FailureKind::StoppedBySignal, signal, {}};
    }

    // How many renames are done, and which line, counted from 1, is being renamed now (0 before
    // the first).
    qsizetype done() const { return m_done.load(std::memory_order_relaxed); }
    qsizetype line() const { return m_line.load(std::memory_order_relaxed); }

    // Set by the worker before and after each rename.
    void starting(qsizetype line) { m_line.store(line, std::memory_order_relaxed); }
    void renamed(qsizetype done) { m_done.store(done, std::memory_order_relaxed); }
    // Set by the worker once no rename is left to make: what follows only journals and lists.
    void endRenames() {
        m_renaming.store(false, std::memory_order_release);
        if (m_renamesEnded)
            m_renamesEnded();
    }
    bool renaming() const { return m_renaming.load(std::memory_order_acquire); }

private:
    std::atomic<bool> m_stop = false;
    std::atomic<int> m_stopSignal = 0;
    std::atomic<qsizetype> m_done = 0;
    std::atomic<qsizetype> m_line = 0;
    std::atomic<bool> m_renaming = true;
    std::function<void()> m_renamesEnded;
};
