#pragma once

#include <QtGlobal>
#include <condition_variable>
#include <mutex>
#include <thread>

class BatchControl;
class TerminalOutput;

// How far a batch has got, on standard error where that is a terminal, once the batch has run for
// half a second: one line, written over every tenth of a second, and cleared when the batch ends.
// It reads the batch's control from a thread of its own, which takes no signal.
class BatchProgress {
public:
    BatchProgress(const BatchControl& control, qsizetype planned, TerminalOutput& output);
    // Clears the line, where one was shown.
    ~BatchProgress();
    BatchProgress(const BatchProgress&) = delete;
    BatchProgress& operator=(const BatchProgress&) = delete;
    BatchProgress(BatchProgress&&) = delete;
    BatchProgress& operator=(BatchProgress&&) = delete;

private:
    void show();

    const BatchControl& m_control;
    qsizetype m_planned;
    TerminalOutput& m_output;
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_batchEnded = false;
    bool m_shown = false;
    std::thread m_thread;
};
