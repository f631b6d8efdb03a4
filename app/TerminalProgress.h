#pragma once

#include "engine/BatchControl.h"
#include "messages/ProgressMessages.h"

#include <QElapsedTimer>
#include <chrono>
#include <future>

// How far a batch or an undo got, on standard error where that is a terminal, once the work has
// run for half a second: one line, written over a few times a second and cleared when the work
// ends, so that what is printed after it stands alone. The work runs on a thread of its own
// meanwhile; this one only reads the control, which a stop can be asked through from anywhere.
// Elsewhere the work simply runs, and nothing is shown.
class TerminalProgress {
public:
    TerminalProgress(ProgressKind kind, qsizetype total);

    BatchControl& control() { return m_control; }

    // Runs `work(control())` and returns its result.
    template <typename Work> auto run(Work work) {
        if (!m_shown)
            return work(m_control);
        auto running = std::async(std::launch::async, [this, &work] { return work(m_control); });
        while (running.wait_for(Refresh) != std::future_status::ready)
            show();
        clear();
        return running.get();
    }

private:
    static constexpr std::chrono::milliseconds Refresh{100};

    void show();
    void clear() const;

    ProgressKind m_kind;
    qsizetype m_total;
    bool m_shown; // standard error is a terminal
    bool m_written = false;
    BatchControl m_control;
    QElapsedTimer m_running;
};
