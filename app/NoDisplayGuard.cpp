#include "app/NoDisplayGuard.h"

#include "app/TerminalOutput.h"
#include "messages/DisplayMessages.h"
#include "platform/UniqueFd.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

using namespace Qt::StringLiterals;

namespace {

struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QByteArray file;
    QByteArray function;
    int line;
    QString text;
};

// A message handler is a plain function, so what the guard holds lives here: Qt's messages, and
// standard error while it points at an anonymous file that gathers what libraries print there.
struct Held {
    std::mutex mutex;
    QtMessageHandler previous = nullptr;
    std::vector<HeldMessage> messages;
    UniqueFd standardError; // the real one, while standard error is gathered
    UniqueFd gathered;
};

Held& held() {
    static Held state;
    return state;
}

bool writeAll(int fd, const char* bytes, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Points standard error back at where it pointed, and passes on what was gathered there.
void restoreStandardError(Held& state, bool passOnGathered) {
    if (!state.standardError.valid())
        return;
    ::dup2(state.standardError.get(), STDERR_FILENO);
    std::array<char, 4096> buffer{};
    off_t offset = 0;
    while (passOnGathered) {
        const ssize_t size = ::pread(state.gathered.get(), buffer.data(), buffer.size(), offset);
        if (size < 0 && errno == EINTR)
            continue;
        if (size <= 0 || !writeAll(STDERR_FILENO, buffer.data(), static_cast<size_t>(size)))
            break;
        offset += size;
    }
    state.standardError.reset();
    state.gathered.reset();
}

// What to say when Qt gives up: it names each platform plugin it tried, and the X11 plugin the
// display it tried, in the warnings before.
QString noDisplaySentence(const std::vector<HeldMessage>& messages) {
    static const QRegularExpression pluginTried(
        uR"re(^Could not (find|load) the Qt platform plugin "([^"]*)")re"_s);
    static const QRegularExpression xcbConnection(u"^could not connect to display ?(.*)$"_s);
    QString xDisplay = qEnvironmentVariable("DISPLAY");
    for (const HeldMessage& message : messages) {
        const QRegularExpressionMatch connection = xcbConnection.match(message.text);
        if (message.category == "qt.qpa.xcb" && connection.hasMatch())
            xDisplay = connection.captured(1).trimmed();
    }
    // libwayland's own default where WAYLAND_DISPLAY is not set.
    const QString waylandDisplay = qEnvironmentVariable("WAYLAND_DISPLAY", u"wayland-0"_s);
    QStringList failures;
    for (const HeldMessage& message : messages) {
        const QRegularExpressionMatch tried = pluginTried.match(message.text);
        if (message.category != "qt.qpa.plugin" || !tried.hasMatch())
            continue;
        const QString platform = tried.captured(2);
        failures.append(platformFailureText(platform, tried.captured(1) == u"load"_s,
                                            platform == u"xcb"_s ? xDisplay : waylandDisplay));
    }
    failures.removeDuplicates();
    return noDisplayText(failures);
}

// Gives held messages to the handler they were held from, as they came.
void handOn(QtMessageHandler handler, const std::vector<HeldMessage>& messages) {
    const auto orNull = [](const QByteArray& bytes) {
        return bytes.isNull() ? nullptr : bytes.constData();
    };
    for (const HeldMessage& message : messages) {
        const QMessageLogContext context(orNull(message.file), message.line,
                                         orNull(message.function), orNull(message.category));
        handler(message.type, context, message.text);
    }
}

void holdMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    Held& state = held();
    const std::scoped_lock lock(state.mutex);
    if (type != QtFatalMsg) {
        state.messages.push_back({type, QByteArray(context.category), QByteArray(context.file),
                                  QByteArray(context.function), context.line, text});
        return;
    }
    // Qt's last word before it aborts for want of a platform plugin. What the libraries printed
    // then is the reason told at length; the one line tells it short.
    const bool noPlatform = text.contains(u"platform plugin"_s);
    restoreStandardError(state, !noPlatform);
    if (noPlatform) {
        TerminalOutput().error(noDisplaySentence(state.messages));
        // Nothing of the half-made application object is worth tearing down.
        std::_Exit(1);
    }
    handOn(state.previous, state.messages);
    state.messages.clear();
    state.previous(type, context, text);
}

} // namespace

NoDisplayGuard::NoDisplayGuard() {
    Held& state = held();
    const std::scoped_lock lock(state.mutex);
    state.messages.clear();
    state.previous = qInstallMessageHandler(holdMessage);
    static_cast<void>(std::fflush(stderr));
    UniqueFd standardError(::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3));
    UniqueFd gathered(::memfd_create("tolvane-start", MFD_CLOEXEC));
    // Without either, the libraries' lines go out as they come; the one line is still printed.
    if (standardError.valid() && gathered.valid() &&
        ::dup2(gathered.get(), STDERR_FILENO) == STDERR_FILENO) {
        state.standardError = std::move(standardError);
        state.gathered = std::move(gathered);
    }
#if defined(__SANITIZE_ADDRESS__)
    // A sanitizer's report would otherwise die with the process in the gathered file.
    __sanitizer_set_death_callback([] { restoreStandardError(held(), true); });
#endif
}

NoDisplayGuard::~NoDisplayGuard() {
    release();
}

void NoDisplayGuard::release() {
    if (!m_armed)
        return;
    m_armed = false;
    Held& state = held();
    std::vector<HeldMessage> messages;
    QtMessageHandler previous = nullptr;
    {
        const std::scoped_lock lock(state.mutex);
        static_cast<void>(std::fflush(stderr));
        restoreStandardError(state, true);
#if defined(__SANITIZE_ADDRESS__)
        __sanitizer_set_death_callback(nullptr);
#endif
        qInstallMessageHandler(state.previous);
        previous = state.previous;
        messages.swap(state.messages);
    }
    handOn(previous, messages);
}
