#pragma once

#include <QString>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class BatchControl;
class TerminalOutput;

// How far a batch or an undo has got, on standard error where that is a terminal, once the work
// has run for half a second: one line, written over every tenth of a second, and cleared when the
// work ends, so that what is printed after it stands alone. It reads the work's control from a
// thread of its own, which takes no signal.
class BatchProgress {
public:
    // The line's text from how many lines are done and how long the work has run.
    using LineText = std::function<QString(qsizetype done, std::chrono::milliseconds running)>;

    BatchProgress(const BatchControl& control, LineText text, TerminalOutput& output);
    // The command line's rename of `planned` lines, which Ctrl+C stops.
    static LineText renaming(qsizetype planned);
    // An undo of `lines` lines, with the time left.
    static LineText givingBack(qsizetype lines);
    // Clears the line, where one was shown.
    ~BatchProgress();
    BatchProgress(const BatchProgress&) = delete;
    BatchProgress& operator=(const BatchProgress&) = delete;
    BatchProgress(BatchProgress&&) = delete;
    BatchProgress& operator=(BatchProgress&&) = delete;

private:
    void show();

    const BatchControl& m_control;
    LineText m_text;
    TerminalOutput& m_output;
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_batchEnded = false;
    bool m_shown = false;
    std::thread m_thread;
};
