#pragma once

// Mounts made by a test in a mount namespace of its own process, never seen outside it: when the
// process ends, however it ends, its namespace goes, and with it every mount and the loop
// devices behind them (attached to be freed when their mount goes).

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace testmounts {

// Moves the process into a private mount namespace, once; why it cannot, or empty where it did.
inline QString enterPrivateNamespace() {
    static const QString why = []() -> QString {
        if (::geteuid() != 0)
            return QStringLiteral("mounting needs root");
        if (::unshare(CLONE_NEWNS) != 0)
            return QStringLiteral("no private mount namespace: %1")
                .arg(QString::fromLocal8Bit(std::strerror(errno)));
        if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return QStringLiteral("the mounts cannot be made private: %1")
                .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return {};
    }();
    return why;
}

// Runs a program to its end; its output is shown where it fails.
inline bool run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    const bool ran = process.waitForFinished(60000) &&
                     process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!ran)
        qWarning("%s %s: %s", qPrintable(program), qPrintable(arguments.join(u' ')),
                 process.readAll().constData());
    return ran;
}

// Makes a small ext4 image labelled `label` and mounts it on `mountPoint` through a loop device.
inline bool mountLabelledImage(const QString& image, const QString& mountPoint,
                               const QString& label) {
    QFile file(image);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(4 * 1024 * 1024))
        return false;
    file.close();
    return QDir().mkpath(mountPoint) &&
           run(QStringLiteral("mkfs.ext4"),
               {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-L"), label, image}) &&
           run(QStringLiteral("mount"),
               {QStringLiteral("-o"), QStringLiteral("loop"), image, mountPoint});
}

// Detaches the mount at once, as a desktop does with a volume whose device has gone; the file
// system goes when nothing holds it any more.
inline bool unmountLazily(const QString& mountPoint) {
    return ::umount2(QFile::encodeName(mountPoint).constData(), MNT_DETACH) == 0;
}

} // namespace testmounts

// Skips the test where nothing can be mounted, except under CI, where the mounts are required.
#define REQUIRE_PRIVATE_MOUNTS()                                                                   \
    do {                                                                                           \
        const QString whyNot = testmounts::enterPrivateNamespace();                                \
        if (!whyNot.isEmpty()) {                                                                   \
            if (qEnvironmentVariable("CI") == u"true")                                             \
                QFAIL(qPrintable(whyNot));                                                         \
            QSKIP(qPrintable(whyNot));                                                             \
        }                                                                                          \
    } while (false)
