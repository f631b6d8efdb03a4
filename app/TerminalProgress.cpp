#include "app/TerminalProgress.h"

#include <cstdio>
#include <unistd.h>

namespace {

constexpr qint64 DelayMs = 500;
// The time left is guessed from the pace so far once there has been some.
constexpr qint64 PaceMs = 1000;

// A progress line that cannot be written changes nothing of what the command does or answers.
void writeError(const QByteArray& bytes) {
    static_cast<void>(std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr));
    static_cast<void>(std::fflush(stderr));
}

} // namespace

TerminalProgress::TerminalProgress(ProgressKind kind, qsizetype total)
    : m_kind(kind)
    , m_total(total)
    , m_shown(::isatty(STDERR_FILENO) == 1) {
    m_running.start();
}

void TerminalProgress::show() {
    const qint64 elapsed = m_running.elapsed();
    if (elapsed < DelayMs)
        return;
    const qsizetype done = m_control.done();
    std::optional<qint64> secondsLeft;
    if (done > 0 && elapsed >= PaceMs && !m_control.stopRequested())
        secondsLeft = elapsed * (m_total - done) / done / 1000;
    // Back to the start of the line, and the rest of the line cleared.
    writeError(
        "\r" +
        progressLine(m_kind, std::min(done + 1, m_total), m_total, secondsLeft).toLocal8Bit() +
        "\x1b[K");
    m_written = true;
}

void TerminalProgress::clear() const {
    if (m_written)
        writeError("\r\x1b[K");
}
