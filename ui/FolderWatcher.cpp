#include "ui/FolderWatcher.h"

namespace {

// Long enough that a program writing many files is listed once, short enough to feel at once.
constexpr int QuietMilliseconds = 200;

} // namespace

FolderWatcher::FolderWatcher(QObject* parent)
    : QObject(parent) {
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(QuietMilliseconds);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, &m_quiet,
            qOverload<>(&QTimer::start));
    connect(&m_quiet, &QTimer::timeout, this, &FolderWatcher::changed);
}

void FolderWatcher::watch(const QString& folder) {
    m_quiet.stop();
    if (!m_folder.isEmpty())
        m_watcher.removePath(m_folder);
    m_folder = folder;
    // A folder that cannot be watched (too many watches, a file system without events) is
    // simply not followed; the next rebuild lists it as always.
    if (!m_folder.isEmpty() && !m_watcher.addPath(m_folder))
        m_folder.clear();
}

void FolderWatcher::forgetChanges() {
    // Watching afresh drops the events the kernel still holds for the watch before.
    watch(m_folder);
}
