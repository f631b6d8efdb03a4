#include "app/TerminalOutput.h"

#include <cstdio>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

void TerminalOutput::line(const QString& text) {
    write(Stream::Output, (text + u'\n').toLocal8Bit());
}

void TerminalOutput::text(const QString& text) {
    write(Stream::Output, text.toLocal8Bit());
}

void TerminalOutput::bytes(const QByteArray& data) {
    write(Stream::Output, data);
}

void TerminalOutput::error(const QString& sentence) {
    QString text = sentence;
    if (!text.isEmpty())
        text[0] = text[0].toLower();
    write(Stream::Error, (QStringLiteral("tolvane: ") + text + u'\n').toLocal8Bit());
}

void TerminalOutput::terminalText(const QString& text) {
    write(Stream::Error, text.toLocal8Bit());
}

void TerminalOutput::tellIfLost(const QString& sentence) {
    if (m_allWritten || m_lossTold)
        return;
    m_lossTold = true;
    error(sentence);
}

void TerminalOutput::write(Stream to, const QByteArray& data) {
    std::FILE* stream = to == Stream::Error ? stderr : stdout;
    const bool written = std::fwrite(data.constData(), 1, static_cast<size_t>(data.size()),
                                     stream) == static_cast<size_t>(data.size()) &&
                         std::fflush(stream) == 0;
    m_allWritten = m_allWritten && written;
}

bool TerminalOutput::waitUntilRead(const std::function<bool()>& stopped) {
    struct stat status {};
    if (::fstat(STDOUT_FILENO, &status) != 0)
        return m_allWritten;
    // A socket, as a pipe, holds what its reader has not taken yet.
    const bool pipe = S_ISFIFO(status.st_mode);
    if (!pipe && !S_ISSOCK(status.st_mode))
        return m_allWritten;
    // A pipe tells when its reader closes it, but not when it has been emptied: that is looked at
    // a few times a second.
    constexpr int LookEvery = 20; // milliseconds
    const auto unread = [pipe] {
        int bytes = 0;
        return ::ioctl(STDOUT_FILENO, pipe ? FIONREAD : SIOCOUTQ, &bytes) == 0 ? bytes : 0;
    };
    while (m_allWritten && !stopped() && unread() > 0) {
        pollfd output{STDOUT_FILENO, 0, 0};
        // A reader that took the last bytes and then closed has read it all.
        if (::poll(&output, 1, LookEvery) > 0 && (output.revents & (POLLERR | POLLHUP)) != 0)
            m_allWritten = unread() == 0;
        if (output.revents != 0)
            break;
    }
    // A socket's reader that goes drops what it did not take, so an empty socket may be one
    // whose reader went: that is taken as lost, as nothing then says what was read.
    if (!pipe && m_allWritten) {
        pollfd output{STDOUT_FILENO, 0, 0};
        if (::poll(&output, 1, 0) > 0 && (output.revents & (POLLERR | POLLHUP)) != 0)
            m_allWritten = false;
    }
    return m_allWritten;
}
