#pragma once

// Helpers shared by the benchmarks: a scratch directory on memory-backed storage where there is
// one, files made quickly, and medians of repeated timings.

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <unistd.h>
#include <vector>

namespace bench {

inline std::unique_ptr<QTemporaryDir> scratchDirectory() {
    const QString base =
        QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    auto directory =
        std::make_unique<QTemporaryDir>(base + QStringLiteral("/tolvane-bench-XXXXXX"));
    if (!directory->isValid())
        qFatal("cannot make a scratch directory under %s", qPrintable(base));
    return directory;
}

inline void makeEmptyFile(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        qFatal("cannot create %s", path.constData());
    ::close(fd);
}

// The baseline: a bare readdir loop over the directory; returns the entries not hidden.
inline qsizetype bareListing(const QByteArray& path) {
    DIR* dir = ::opendir(path.constData());
    if (!dir)
        qFatal("cannot open %s", path.constData());
    qsizetype count = 0;
    while (const dirent* entry = ::readdir(dir))
        count += entry->d_name[0] != '.';
    ::closedir(dir);
    return count;
}

// Microseconds of one run of `work`.
inline double microseconds(const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return static_cast<double>(timer.nsecsElapsed()) / 1000.0;
}

inline double median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Microseconds of `work`, the median of `runs` runs; `after` runs untimed after each.
inline double medianMicroseconds(int runs, const std::function<void()>& work,
                                 const std::function<void()>& after = {}) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1000.0);
        if (after)
            after();
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace bench
