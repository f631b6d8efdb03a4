// Prints how long the window's thread is held, at worst, while long work goes on: the lateness of
// a 5 ms timer on that thread during a batch of 5000 renames through the window on a file system
// made slow through the system-call seam (1 ms a call), the undo of that batch with Ctrl+Z,
// typing ten characters in a folder of 500,000 files, and opening that folder; the time from OK
// (the confirmation answered at once) to the progress box; and the batch through the window
// against the same batch run by the session alone, on the same slow calls, in turns.

#include "bench/BenchSupport.h"
#include "bench/WindowBench.h"
#include "engine/RenameSession.h"
#include "platform/SystemCalls.h"
#include "ui/DirectoryList.h"
#include "ui/MainWindow.h"
#include "ui/MessageBox.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

constexpr int Renames = 5000;
constexpr int HugeFolder = 500000;
constexpr int Rounds = 3;

// The worst lateness of a 5 ms timer while it runs.
class StallMeter {
public:
    StallMeter() {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_worst = std::max(m_worst, now - m_last - Period * 1000000);
            m_last = now;
        });
    }
    void start() {
        m_worst = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start(Period);
    }
    // Milliseconds.
    double stop() {
        m_timer.stop();
        // The time since the last tick counts as well.
        m_worst = std::max(m_worst, m_clock.nsecsElapsed() - m_last - Period * 1000000);
        return static_cast<double>(m_worst) / 1e6;
    }

private:
    static constexpr int Period = 5;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_worst = 0;
};

void settle(const MainWindow& window) {
    QTimer wake; // handles the meter's ticks even while nothing else comes
    wake.start(5);
    while (!window.showsCurrentPlan())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void handleEventsFor(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, ms);
}

// A file system that takes a millisecond for every call that renames, reserves or looks a name up.
void slowly() {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
int slowRenameat2(int a, const char* b, int c, const char* d, unsigned int e) {
    slowly();
    return ::renameat2(a, b, c, d, e);
}
int slowLinkat(int a, const char* b, int c, const char* d, int e) {
    slowly();
    return ::linkat(a, b, c, d, e);
}
int slowUnlinkat(int a, const char* b, int c) {
    slowly();
    return ::unlinkat(a, b, c);
}
int slowFstatat(int a, const char* b, struct stat* c, int d) {
    slowly();
    return ::fstatat(a, b, c, d);
}
int slowOpenat(int a, const char* b, int c, mode_t d) {
    slowly();
    return ::openat(a, b, c, d);
}

// Notes when the progress box first shows.
class BoxWatch : public QObject {
public:
    QElapsedTimer shownAfter;
    qint64 shownMs = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && shownMs < 0 &&
            watched->objectName() == QStringLiteral("ProgressBox"))
            shownMs = shownAfter.elapsed();
        return false;
    }
};

struct BatchFigures {
    double stallBatch = 0;
    double stallUndo = 0;
    double boxMs = 0;
    double ratio = 0;
};

void type(MainWindow& window, const char* box, const QString& text) {
    auto* edit = window.findChild<QLineEdit*>(QString::fromLatin1(box));
    edit->clear();
    QTest::keyClicks(edit, text);
    settle(window);
}

BatchFigures measureBatch() {
    const auto directory = bench::scratchDirectory();
    for (int i = 0; i < Renames; ++i)
        bench::makeEmptyFile(directory->path().toUtf8() + "/a" + QByteArray::number(10000 + i));
    QDir::setCurrent(directory->path());
    MainWindow window;
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        qFatal("the window did not become active");
    settle(window);
    type(window, "FindText", QStringLiteral("a"));
    type(window, "ReplaceText", QStringLiteral("b"));
    auto* ok = window.findChild<QPushButton*>(QStringLiteral("OKButton"));
    BoxWatch watch;
    qApp->installEventFilter(&watch);
    RenameSession alone;

    const SystemCallsOverride restoreCalls;
    SystemCalls& calls = systemCalls();
    calls.renameat2 = slowRenameat2;
    calls.linkat = slowLinkat;
    calls.unlinkat = slowUnlinkat;
    calls.fstatat = slowFstatat;
    calls.openat = slowOpenat;
    StallMeter meter;
    std::vector<double> batchStalls, undoStalls, boxTimes, windowTimes, aloneTimes;
    for (int round = 0; round < Rounds; ++round) {
        // Through the window: OK, the confirmation answered at once.
        MessageBox::answerNextWith(MessageBox::Answer::Ok);
        watch.shownMs = -1;
        watch.shownAfter.start();
        meter.start();
        QTest::mouseClick(ok, Qt::LeftButton);
        settle(window);
        windowTimes.push_back(static_cast<double>(watch.shownAfter.nsecsElapsed()) / 1000.0);
        batchStalls.push_back(meter.stop());
        boxTimes.push_back(static_cast<double>(watch.shownMs));
        if (!QFile::exists(directory->path() + QStringLiteral("/b") + QString::number(10000)))
            qFatal("the window's batch did not rename");
        // Ctrl+Z, the question answered at once.
        MessageBox::answerNextWith(MessageBox::Answer::Ok);
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            qFatal("the window did not become active again");
        ok->setFocus();
        meter.start();
        QTest::keyClick(ok, Qt::Key_Z, Qt::ControlModifier);
        settle(window);
        undoStalls.push_back(meter.stop());
        if (!QFile::exists(directory->path() + QStringLiteral("/a") + QString::number(10000)))
            qFatal("the window's undo did not give the names back");
        // The session alone, on this thread: what OK asks of it once the plan is built.
        if (!alone
                 .listAndPlan(directory->path(),
                              {QStringLiteral("a"), QStringLiteral("b"), MatchMode::AllOccurrences})
                 .ok())
            qFatal("cannot list the folder");
        aloneTimes.push_back(bench::microseconds([&] {
            if (!alone.recordBatch().ok())
                qFatal("cannot journal");
            static_cast<void>(alone.batchMayReplaceNewFiles());
            const ExecutedPlan executed = alone.runBatch();
            if (executed.report.renamed != Renames)
                qFatal("the batch stopped early: %lld of %lld renamed",
                       static_cast<long long>(executed.report.renamed),
                       static_cast<long long>(executed.report.planned));
        }));
        const Result<std::optional<UndoOffer>> offer = alone.newestBatchToUndo();
        if (!offer.ok() || !offer.value() || !alone.runUndo(*offer.value()).undone.ok())
            qFatal("cannot undo the session's batch");
        MessageBox::takeShown();
    }
    qApp->removeEventFilter(&watch);
    BatchFigures figures;
    figures.stallBatch = bench::median(batchStalls);
    figures.stallUndo = bench::median(undoStalls);
    figures.boxMs = bench::median(boxTimes);
    figures.ratio = bench::median(windowTimes) / bench::median(aloneTimes);
    std::printf("%d renames at 1 ms a call: through the window %9.0f us, the session alone %9.0f "
                "us (ratio %.2f); progress box after %.0f ms; longest hold: batch %.1f ms, undo "
                "%.1f ms\n",
                Renames, bench::median(windowTimes), bench::median(aloneTimes), figures.ratio,
                figures.boxMs, figures.stallBatch, figures.stallUndo);
    return figures;
}

struct FolderFigures {
    double stallOpen = 0;
    double stallTyping = 0;
    double planShownMs = 0; // from opening the folder until its plan shows
};

FolderFigures measureHugeFolder() {
    const auto directory = bench::scratchDirectory();
    const QString huge = directory->path() + QStringLiteral("/huge");
    QDir().mkpath(huge);
    for (int i = 0; i < HugeFolder; ++i)
        bench::makeEmptyFile(huge.toUtf8() + "/photo_" + QByteArray::number(i) + ".jpg");
    QDir::setCurrent(directory->path());
    MainWindow window;
    window.show();
    settle(window);
    auto* folders = window.findChild<DirectoryList*>(QStringLiteral("Dir1"));
    StallMeter meter;
    FolderFigures figures;

    // Opening the folder, as a line of the directory view is opened, until its plan shows.
    meter.start();
    QElapsedTimer opening;
    opening.start();
    if (!folders->setPath(huge).ok())
        qFatal("cannot open the folder");
    settle(window);
    figures.planShownMs = static_cast<double>(opening.nsecsElapsed()) / 1e6;
    figures.stallOpen = meter.stop();
    if (window.session().files().count() != HugeFolder)
        qFatal("the folder was not listed whole");

    // Ten characters, typed at a brisk pace, then the plan of the last text.
    auto* find = window.findChild<QLineEdit*>(QStringLiteral("FindText"));
    find->setFocus();
    meter.start();
    for (const QChar character : QStringLiteral("photo_1234")) {
        QTest::keyClick(find, character.toLatin1());
        handleEventsFor(40);
    }
    settle(window);
    figures.stallTyping = meter.stop();
    std::printf("%d files: plan shown %.0f ms after opening the folder; longest hold opening "
                "the folder %.1f ms, typing ten characters %.1f ms; the plan of the last text "
                "holds %lld lines\n",
                HugeFolder, figures.planShownMs, figures.stallOpen, figures.stallTyping,
                static_cast<long long>(window.session().plan().entryCount()));
    return figures;
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const bench::WindowBench environment;
    std::printf("platform %s; batches: medians of %d rounds\n",
                qPrintable(QGuiApplication::platformName()), Rounds);
    const BatchFigures batch = measureBatch();
    const FolderFigures folder = measureHugeFolder();
    std::printf("stall_ms_batch=%.1f stall_ms_undo=%.1f stall_ms_typing_500k=%.1f "
                "stall_ms_open_500k=%.1f progress_box_ms=%.0f batch_ratio_window=%.2f\n",
                batch.stallBatch, batch.stallUndo, folder.stallTyping, folder.stallOpen,
                batch.boxMs, batch.ratio);
    return 0;
}
