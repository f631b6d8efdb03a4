// Prints what the window's watch on its folder costs while another program keeps changing it: the
// share of a processor the whole process takes (its CPU time over the wall time) while a file is
// created or renamed in a folder of 200,000 files every 150 ms, with a plan of every name on show;
// the same share with the folder left alone, as the baseline of the same run; how many times the
// folder was listed; and how long the newest change waited at most before the window showed it.

#include "bench/BenchSupport.h"
#include "bench/WindowBench.h"
#include "engine/RenameSession.h"
#include "ui/DirectoryList.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>

namespace {

constexpr int Files = 200000;
constexpr int ChangeEveryMs = 150;
constexpr int MeasureMs = 6000;

double processSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void settle(const MainWindow& window) {
    QTimer wake;
    wake.start(5);
    while (!window.showsCurrentPlan())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

struct Share {
    double cpu = 0;
    int listings = 0;
    double worstWaitMs = 0;
};

// The process's share of a processor over `MeasureMs` while `change` runs every
// `ChangeEveryMs` on a thread of its own (none where it is empty); `change(i)` returns whether it
// created a file. Counts the listings the window showed and how long each file created waited
// until the window showed it.
Share measure(MainWindow& window, const std::function<bool(int)>& change) {
    constexpr size_t Most = MeasureMs / ChangeEveryMs + 16;
    std::array<std::atomic<qint64>, Most> createdAtNs{};
    std::atomic<size_t> created{0};
    std::atomic<bool> stop{false};
    const qsizetype before = window.session().files().count();
    QElapsedTimer clock;
    clock.start();
    std::thread changer;
    if (change)
        changer = std::thread([&] {
            for (int i = 0; !stop && created < Most; ++i) {
                const qint64 at = clock.nsecsElapsed();
                if (change(i)) {
                    createdAtNs[created] = at;
                    ++created;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(ChangeEveryMs));
            }
        });
    Share share;
    const FileList* shown = &window.session().files();
    quint64 generation = shown->generation();
    size_t seen = 0;
    const double cpuBefore = processSeconds();
    const qint64 wallBefore = clock.nsecsElapsed();
    // The window's answers wake the loop; this only ends it on time, and costs little itself.
    QTimer wake;
    wake.start(50);
    const auto waited = [&](size_t file) {
        share.worstWaitMs = std::max(
            share.worstWaitMs, static_cast<double>(clock.nsecsElapsed() - createdAtNs[file]) / 1e6);
    };
    while (clock.elapsed() < MeasureMs) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const FileList& files = window.session().files();
        if (&files != shown || files.generation() != generation) {
            shown = &files;
            generation = files.generation();
            ++share.listings;
        }
        const auto shownNew = static_cast<size_t>(std::max<qsizetype>(files.count() - before, 0));
        for (; seen < std::min(shownNew, created.load()); ++seen)
            waited(seen);
    }
    share.cpu = (processSeconds() - cpuBefore) /
                (static_cast<double>(clock.nsecsElapsed() - wallBefore) / 1e9);
    stop = true;
    if (changer.joinable())
        changer.join();
    // Those never shown waited the whole time since they were made.
    for (; seen < created; ++seen)
        waited(seen);
    return share;
}

double threadMilliseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// What one listing after a change costs the session alone (listed, ordered for the view, the stop
// foreseen again), against a bare readdir loop over the same folder: medians of a few turns.
void measureOneListing(const QByteArray& folder) {
    RenameSession alone;
    if (!alone
             .listAndPlan(
                 QString::fromUtf8(folder),
                 {QStringLiteral("photo"), QStringLiteral("image"), MatchMode::AllOccurrences})
             .ok())
        qFatal("cannot list the folder");
    std::vector<double> listing;
    std::vector<double> bare;
    for (int turn = 0; turn < 7; ++turn) {
        bench::makeEmptyFile(folder + "/alone_" + QByteArray::number(turn));
        double start = threadMilliseconds();
        if (!alone.refreshFolder().ok())
            qFatal("cannot list the folder again");
        listing.push_back(threadMilliseconds() - start);
        start = threadMilliseconds();
        static_cast<void>(bench::bareListing(folder));
        bare.push_back(threadMilliseconds() - start);
    }
    std::printf("one listing after a change: %.1f ms of processor time, a bare readdir %.1f ms "
                "(ratio %.2f)\n",
                bench::median(listing), bench::median(bare),
                bench::median(listing) / bench::median(bare));
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const bench::WindowBench environment;
    const auto directory = bench::scratchDirectory();
    const QByteArray folder = directory->path().toUtf8() + "/busy";
    QDir().mkpath(QString::fromUtf8(folder));
    for (int i = 0; i < Files; ++i)
        bench::makeEmptyFile(folder + "/photo_" + QByteArray::number(i) + ".jpg");
    QDir::setCurrent(directory->path());
    MainWindow window;
    window.show();
    settle(window);
    if (!window.findChild<DirectoryList*>(QStringLiteral("Dir1"))
             ->setPath(QString::fromUtf8(folder))
             .ok())
        qFatal("cannot open the folder");
    settle(window);
    // A plan of every name on show.
    QTest::keyClicks(window.findChild<QLineEdit*>(QStringLiteral("FindText")),
                     QStringLiteral("photo"));
    QTest::keyClicks(window.findChild<QLineEdit*>(QStringLiteral("ReplaceText")),
                     QStringLiteral("image"));
    settle(window);
    std::printf("%lld files, a plan of %lld lines; platform %s\n",
                static_cast<long long>(window.session().files().count()),
                static_cast<long long>(window.session().plan().entryCount()),
                qPrintable(QGuiApplication::platformName()));

    measureOneListing(folder);
    // The window lists the files made meanwhile before the baseline is taken.
    QElapsedTimer pause;
    pause.start();
    while (pause.elapsed() < 2000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    const Share quiet = measure(window, {});
    // Every other change creates a file, the others rename the newest: the count shows both.
    const Share busy = measure(window, [&folder](int i) {
        const QByteArray name = folder + "/download_" + QByteArray::number(i / 2);
        if (i % 2 == 0)
            bench::makeEmptyFile(name + ".part");
        else if (::rename((name + ".part").constData(), (name + ".jpg").constData()) != 0)
            qFatal("cannot rename %s", name.constData());
        return i % 2 == 0;
    });
    std::printf("a change every %d ms for %d ms: %d listings shown, the newest change unseen at "
                "most %.0f ms; processor share %.3f against %.3f with no change\n",
                ChangeEveryMs, MeasureMs, busy.listings, busy.worstWaitMs, busy.cpu, quiet.cpu);
    std::printf("watch_cpu_share_200k=%.3f watch_wait_ms_200k=%.0f\n", busy.cpu, busy.worstWaitMs);
    return 0;
}
