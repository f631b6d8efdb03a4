// Writes pictures of the window as a user sees it: window.png with a plan on show, help.png with
// the help panel open, prediction.png with a plan that would stop at a name already taken, and
// progress.png with the box that follows a long batch, on a folder whose renames are slowed.
// Usage: tolvane-screenshot <output folder>

#include "platform/SystemCalls.h"
#include "ui/Appearance.h"
#include "ui/MainWindow.h"
#include "ui/MessageBox.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <array>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

const std::array SampleNames = {
    "IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.JPG", "IMG_0010.JPG", "IMG_0011.JPG",
    "IMG_0012.JPG", "IMG_0100.JPG", "notes.txt",    "IMG_0101.JPG", "IMG_0102.JPG",
    "budget.ods",   "IMG_0103.JPG", "IMG_0104.JPG", "IMG_0105.JPG", "readme.md",
};

void settle(const MainWindow& window) {
    while (!window.showsCurrentPlan())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// The window at its design size, whatever the screen the pictures are made on, with the texts of
// a plan typed.
void showPlan(MainWindow& window) {
    window.resize(window.findChild<QWidget*>(QStringLiteral("Controls"))->size());
    window.show();
    settle(window);
    window.findChild<QLineEdit*>(QStringLiteral("FindText"))->setText(QStringLiteral("IMG_"));
    window.findChild<QLineEdit*>(QStringLiteral("ReplaceText"))
        ->setText(QStringLiteral("Lisbon 2026 "));
}

bool save(const QPixmap& picture, const QString& path) {
    if (picture.save(path))
        return true;
    static_cast<void>(std::fprintf(stderr, "cannot write %s\n", qPrintable(path)));
    return false;
}

bool save(MainWindow& window, const QString& path) {
    settle(window);
    QApplication::processEvents();
    return save(window.grab(), path);
}

// A file system on which every rename takes a while, so that the batch lasts.
int slowRename(int oldDirFd, const char* oldName, int newDirFd, const char* newName,
               unsigned int flags) {
    std::this_thread::sleep_for(std::chrono::milliseconds(4));
    return ::renameat2(oldDirFd, oldName, newDirFd, newName, flags);
}

// The window in the middle of a batch of 5000 renames, its progress box over it; the batch is
// stopped once the picture is taken.
bool saveProgress(const QString& root, const QString& path) {
    const QString album = root + QStringLiteral("/Lisbon 2026");
    QDir().mkpath(album);
    for (int i = 1; i <= 5000; ++i) {
        QFile file(album + QStringLiteral("/IMG_%1.JPG").arg(i, 4, 10, QLatin1Char('0')));
        if (!file.open(QIODevice::WriteOnly))
            return false;
    }
    MainWindow window(album);
    showPlan(window);
    settle(window);
    const SystemCallsOverride restoreCalls;
    systemCalls().renameat2 = slowRename;
    bool saved = false;
    QTimer::singleShot(5000, &window, [&] {
        auto* box = window.findChild<QDialog*>(QStringLiteral("ProgressBox"));
        if (!box)
            return;
        QPixmap picture = window.grab();
        const QPixmap boxPicture = box->grab();
        QPainter painter(&picture);
        painter.drawPixmap((picture.width() - boxPicture.width()) / 2,
                           (picture.height() - boxPicture.height()) / 2, boxPicture);
        painter.end();
        saved = save(picture, path);
        box->findChild<QPushButton*>(QStringLiteral("StopButton"))->click();
    });
    MessageBox::answerForTests();
    MessageBox::answerNextWith(MessageBox::Answer::Ok);
    window.ExecutePlan();
    return saved;
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    applyAppearance();
    if (argc != 2) {
        static_cast<void>(std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]));
        return 2;
    }
    const QString output = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QTemporaryDir settings;
    QTemporaryDir root;
    qputenv("XDG_CONFIG_HOME", settings.path().toUtf8());
    // The undo journal too, so that the user's own is never read or written.
    qputenv("XDG_STATE_HOME", settings.path().toUtf8());
    const QString photos = root.path() + QStringLiteral("/Holiday photos");
    QDir().mkpath(photos);
    for (const char* name : SampleNames) {
        QFile file(photos + u'/' + QString::fromLatin1(name));
        if (!file.open(QIODevice::WriteOnly))
            return 1;
    }
    QDir::setCurrent(photos);

    MainWindow window;
    showPlan(window);
    if (!save(window, output + QStringLiteral("/window.png")))
        return 1;
    window.ShowHelp();
    if (!save(window, output + QStringLiteral("/help.png")))
        return 1;
    window.HideHelp();
    QFile taken(photos + QStringLiteral("/Lisbon 2026 0011.JPG"));
    if (!taken.open(QIODevice::WriteOnly))
        return 1;
    window.RebuildPlan();
    if (!save(window, output + QStringLiteral("/prediction.png")))
        return 1;
    return saveProgress(root.path(), output + QStringLiteral("/progress.png")) ? 0 : 1;
}
