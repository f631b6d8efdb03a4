#include "app/BatchProgress.h"

#include "app/TerminalOutput.h"
#include "engine/BatchControl.h"
#include "messages/ProgressMessages.h"
#include "messages/RenameMessages.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

constexpr auto ShownAfter = 500ms;
constexpr auto Every = 100ms;

// The line, written from its start and cleared to its end.
QString overwritingLine(const QString& text) {
    return u'\r' + text + QStringLiteral("\x1b[K");
}

// The progress line cut to the terminal's width, so that it never wraps onto a second line that
// a return to the start of the line would leave behind.
QString fitted(QString text) {
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 1 &&
        text.size() >= size.ws_col)
        text.truncate(size.ws_col - 1);
    return text;
}

} // namespace

BatchProgress::BatchProgress(const BatchControl& control, LineText text, TerminalOutput& output)
    : m_control(control)
    , m_text(std::move(text))
    , m_output(output) {
    if (::isatty(STDERR_FILENO) == 1)
        m_thread = std::thread([this] { show(); });
}

BatchProgress::LineText BatchProgress::renaming(qsizetype planned) {
    return [planned](qsizetype done, std::chrono::milliseconds /*running*/) {
        return batchProgressText(done, planned);
    };
}

BatchProgress::LineText BatchProgress::givingBack(qsizetype lines) {
    return [lines](qsizetype done, std::chrono::milliseconds running) {
        return progressLine(ProgressKind::GivingBack, std::min(done + 1, lines), lines,
                            secondsLeft(done, lines, running.count()));
    };
}

BatchProgress::~BatchProgress() {
    if (!m_thread.joinable())
        return;
    {
        const std::lock_guard lock(m_mutex);
        m_batchEnded = true;
    }
    m_ended.notify_one();
    m_thread.join();
    if (m_shown)
        m_output.terminalText(overwritingLine({}));
}

void BatchProgress::show() {
    // Signals go to the thread that runs the batch.
    sigset_t signals;
    sigfillset(&signals);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    const auto started = std::chrono::steady_clock::now();
    std::unique_lock lock(m_mutex);
    if (m_ended.wait_for(lock, ShownAfter, [this] { return m_batchEnded; }))
        return;
    do {
        const auto running = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - started);
        m_output.terminalText(overwritingLine(fitted(m_text(m_control.done(), running))));
        m_shown = true;
    } while (!m_ended.wait_for(lock, Every, [this] { return m_batchEnded; }));
}
