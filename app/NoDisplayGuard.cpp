#include "app/NoDisplayGuard.h"

#include "app/TerminalOutput.h"
#include "messages/DisplayMessages.h"

#include <QByteArray>
#include <QStringList>
#include <cstdlib>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};

// A message handler is a plain function, so what the guard holds lives here. Qt makes its
// application object on one thread, which is the only one that reports here meanwhile.
struct Held {
    QtMessageHandler previous = nullptr;
    std::vector<HeldMessage> messages;
    QString xDisplay;
};

Held& held() {
    static Held state;
    return state;
}

// Each platform Qt tried, as it named it in quotes, and why it could not show the window there.
QString noDisplaySentence(const Held& state) {
    // libwayland's own default where WAYLAND_DISPLAY is not set.
    const QString waylandDisplay = qEnvironmentVariable("WAYLAND_DISPLAY", u"wayland-0"_s);
    QStringList failures;
    for (const HeldMessage& message : state.messages) {
        const QString platform = message.text.section(u'"', 1, 1);
        if (message.category != "qt.qpa.plugin" || platform.isEmpty())
            continue;
        const PlatformPlugin plugin = message.text.startsWith(u"Could not load"_s)
                                          ? PlatformPlugin::Found
                                          : PlatformPlugin::Missing;
        failures.append(platformFailureText(
            platform, plugin, platform == u"xcb"_s ? state.xDisplay : waylandDisplay));
    }
    failures.removeDuplicates();
    return noDisplayText(failures);
}

void holdMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    Held& state = held();
    if (type != QtFatalMsg) {
        state.messages.push_back({type, QByteArray(context.category), text});
        return;
    }
    // While the application object is made, Qt gives up only for want of a platform.
    TerminalOutput().error(noDisplaySentence(state));
    // Nothing of the half-made application object is worth tearing down.
    std::_Exit(1);
}

} // namespace

NoDisplayGuard::NoDisplayGuard(QString xDisplay) {
    Held& state = held();
    state.messages.clear();
    state.xDisplay = std::move(xDisplay);
    state.previous = qInstallMessageHandler(holdMessage);
}

NoDisplayGuard::~NoDisplayGuard() {
    release();
}

void NoDisplayGuard::release() {
    if (!m_armed)
        return;
    m_armed = false;
    Held& state = held();
    qInstallMessageHandler(state.previous);
    for (const HeldMessage& message : std::exchange(state.messages, {})) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        qt_message_output(message.type, context, message.text);
    }
}
