// Prints what one keystroke in the find box costs in the real window, from the key event until
// the three lists hold the new plan, built on the session's thread, and have been laid out,
// against a bare listing of the same directory in the same run; and the peak memory of the
// process.

#include "bench/BenchSupport.h"
#include "bench/WindowBench.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <cstdio>
#include <sys/resource.h>

namespace {

constexpr int Runs = 15;

// Handles events until the window shows the plan of the texts on screen, then lays it out.
void settle(const MainWindow& window) {
    while (!window.showsCurrentPlan())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QApplication::processEvents();
}

struct Figures {
    double listing;
    double keystroke;
};

Figures measure(int fileCount) {
    const auto directory = bench::scratchDirectory();
    for (int i = 0; i < fileCount; ++i) {
        const QByteArray number = QByteArray::number(i).rightJustified(6, '0');
        bench::makeEmptyFile(directory->path().toUtf8() + (i % 2 ? "/photo_" : "/IMG_") + number +
                             ".jpg");
    }
    QDir::setCurrent(directory->path());
    MainWindow window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        qFatal("the window was not shown");
    settle(window);
    auto* find = window.findChild<QLineEdit*>(QStringLiteral("FindText"));
    find->setFocus();
    QApplication::processEvents();

    const QByteArray nativePath = directory->path().toUtf8();
    Figures figures{};
    figures.listing = bench::medianMicroseconds(Runs, [&] { bench::bareListing(nativePath); });
    // Each timed keystroke types "I", which plans every "IMG_" name; Backspace, untimed, empties
    // the find box again.
    figures.keystroke = bench::medianMicroseconds(
        Runs,
        [&] {
            QTest::keyClick(find, Qt::Key_I, Qt::ShiftModifier);
            settle(window);
        },
        [&] {
            QTest::keyClick(find, Qt::Key_Backspace);
            settle(window);
        });
    if (window.session().plan().entryCount() != 0)
        qFatal("the find box was not emptied between keystrokes");
    std::printf("%7d files: bare listing %9.0f us, keystroke %9.0f us (ratio %.2f)\n", fileCount,
                figures.listing, figures.keystroke, figures.keystroke / figures.listing);
    return figures;
}

double peakResidentMegabytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const bench::WindowBench environment;
    std::printf("medians of %d runs, platform %s\n", Runs,
                qPrintable(QGuiApplication::platformName()));
    const Figures small = measure(10000);
    const Figures large = measure(100000);
    std::printf("keystroke_ratio_100k=%.2f keystroke_ms_10k=%.2f peak_rss_mb_100k=%.1f\n",
                large.keystroke / large.listing, small.keystroke / 1000.0, peakResidentMegabytes());
    return 0;
}
