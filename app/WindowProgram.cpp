#include "app/WindowProgram.h"

#include "app/TerminalOutput.h"
#include "messages/UsageMessages.h"
#include "platform/Failure.h"
#include "platform/NativePath.h"

#include <QByteArray>
#include <array>
#include <cerrno>
#include <climits>
#include <unistd.h>

namespace {

// What a shell answers for a program it cannot run.
constexpr int ExitCannotRun = 127;

// The folder of this program's file, as the system knows it.
QByteArray programFolder() {
    std::array<char, PATH_MAX> path{};
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || static_cast<size_t>(length) >= path.size())
        return {};
    const QByteArray file(path.data(), length);
    return file.left(file.lastIndexOf('/'));
}

} // namespace

int startWindowProgram(char** argv) {
    const QByteArray folder = programFolder();
    // Built beside this program, installed in its own folder of libexec.
    const std::array candidates = {folder + "/tolvane-window",
                                   folder + "/" TOLVANE_WINDOW_FOLDER "/tolvane-window"};
    int error = ENOENT;
    for (const QByteArray& candidate : candidates) {
        ::execv(candidate.constData(), argv);
        if (errno != ENOENT)
            error = errno;
    }
    TerminalOutput output;
    output.error(windowNotStartedText(pathFromNative(candidates.back()), failureFromErrno(error)));
    return ExitCannotRun;
}
