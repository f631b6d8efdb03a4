/*
 * Reads an open descriptor into memory in 64 KiB parts, retrying any read cut short by a signal.
 * It stops at end of file or once more than maxSize bytes are held. The last part may overshoot,
 * so the result is cut to maxSize + 1.
 */
#include "platform/ReadToEnd.h"

#include <array>
#include <cerrno>
#include <unistd.h>

Result<QByteArray> readToEnd(int fd, qsizetype maxSize) {
    QByteArray content;
    std::array<char, 65536> buffer{};
    while (content.size() <= maxSize) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return failureFromErrno(errno);
        }
        if (got == 0)
            break;
        content.append(buffer.data(), got);
    }
    content.truncate(maxSize + 1);
    return content;
}
