#include "platform/FolderWatcher.h"

#include "platform/NativePath.h"

#include <array>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// Long enough that a program writing many files is listed once, short enough to feel at once.
constexpr int QuietMilliseconds = 200;
// How long a change waits at most while others keep coming: with the listing after it, the
// window shows it within a second, and a busy folder is listed no more than about once a second.
constexpr int LongestMilliseconds = 800;

// What changes the entries, or the folder itself: an attribute change leaves the entries alone
// but may take the right to read them, and the listing says so.
constexpr uint32_t WatchedEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB |
                                   IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

} // namespace

FolderWatcher::FolderWatcher(QObject* parent)
    : QObject(parent)
    , m_inotify(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(QuietMilliseconds);
    m_longest.setSingleShot(true);
    m_longest.setInterval(LongestMilliseconds);
    connect(&m_quiet, &QTimer::timeout, this, &FolderWatcher::tell);
    connect(&m_longest, &QTimer::timeout, this, &FolderWatcher::tell);
    // Without the kernel's events (too many watchers already), no folder is followed; every
    // rebuild lists it as always.
    if (m_inotify.valid()) {
        m_notifier = std::make_unique<QSocketNotifier>(m_inotify.get(), QSocketNotifier::Read);
        connect(m_notifier.get(), &QSocketNotifier::activated, this, &FolderWatcher::arrived);
    }
}

void FolderWatcher::watch(const QString& folder) {
    if (!m_inotify.valid())
        return;
    const std::lock_guard lock(m_watching);
    // The events of the watch before, still held, name a watch no longer known and are dropped.
    if (const int before = m_watch.exchange(-1); before >= 0)
        ::inotify_rm_watch(m_inotify.get(), before);
    if (folder.isEmpty())
        return;
    // A folder that cannot be watched (too many watches, a file system without events) is
    // simply not followed; the next rebuild lists it as always.
    if (const std::optional<QByteArray> bytes = nativePath(folder)) {
        m_watchComing = true;
        m_watch = ::inotify_add_watch(m_inotify.get(), bytes->constData(), WatchedEvents);
        m_watchComing = false;
    }
}

void FolderWatcher::forgetChanges() {
    m_quiet.stop();
    m_longest.stop();
    static_cast<void>(readEvents());
}

void FolderWatcher::tellAgainLater() {
    if (m_watch >= 0 && !m_longest.isActive())
        m_longest.start();
}

bool FolderWatcher::readEvents() {
    // Room for many events at once, aligned as the kernel writes them.
    alignas(inotify_event) std::array<char, 16384> buffer{};
    bool ours = false;
    for (;;) {
        const ssize_t got = ::read(m_inotify.get(), buffer.data(), buffer.size());
        if (got <= 0)
            return ours;
        const int watched = m_watch;
        for (ssize_t at = 0; at < got;) {
            inotify_event event{};
            std::memcpy(&event, buffer.data() + at, sizeof event);
            at += static_cast<ssize_t>(sizeof event + event.len);
            // A full queue loses events: some may have been of the folder.
            ours = ours || (event.mask & IN_Q_OVERFLOW) != 0 ||
                   (watched >= 0 && event.wd == watched) || m_watchComing;
        }
    }
}

void FolderWatcher::arrived() {
    if (!readEvents())
        return;
    m_quiet.start();
    if (!m_longest.isActive())
        m_longest.start();
}

void FolderWatcher::tell() {
    m_quiet.stop();
    m_longest.stop();
    Q_EMIT changed();
}
