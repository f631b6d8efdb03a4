// Writes pictures of the window as a user sees it: window.png with a plan on show, help.png with
// the help panel open, prediction.png with a plan that would stop at a name already taken.
// Usage: tolvane-screenshot <output folder>

#include "ui/Appearance.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <array>
#include <cstdio>

namespace {

const std::array SampleNames = {
    "IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.JPG", "IMG_0010.JPG", "IMG_0011.JPG",
    "IMG_0012.JPG", "IMG_0100.JPG", "notes.txt",    "IMG_0101.JPG", "IMG_0102.JPG",
    "budget.ods",   "IMG_0103.JPG", "IMG_0104.JPG", "IMG_0105.JPG", "readme.md",
};

bool save(QWidget& window, const QString& path) {
    QApplication::processEvents();
    if (window.grab().save(path))
        return true;
    static_cast<void>(std::fprintf(stderr, "cannot write %s\n", qPrintable(path)));
    return false;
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
    // At its design size, whatever the screen the pictures are made on.
    window.resize(window.findChild<QWidget*>(QStringLiteral("Controls"))->size());
    window.show();
    window.findChild<QLineEdit*>(QStringLiteral("FindText"))->setText(QStringLiteral("IMG_"));
    window.findChild<QLineEdit*>(QStringLiteral("ReplaceText"))
        ->setText(QStringLiteral("Lisbon 2026 "));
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
    return save(window, output + QStringLiteral("/prediction.png")) ? 0 : 1;
}
