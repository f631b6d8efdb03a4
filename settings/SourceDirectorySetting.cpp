#include "settings/SourceDirectorySetting.h"

#include "platform/NativePath.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <cerrno>
#include <sys/stat.h>

namespace {

const QString Group = QStringLiteral("Directories");
const QString Key = QStringLiteral("Source");

// Where the per-user store keeps the program's settings: $XDG_CONFIG_HOME/Tolvane/Tolvane.conf.
QString settingsFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Tolvane/Tolvane.conf");
}

// The file the value is read from and written to: the settings file or, where that is a symbolic
// link, the file it leads to, so that the link stays. Anything but a regular file is refused: a
// FIFO would hang the read, and a write would put a regular file in a device's place.
Result<QString> settingsTarget() {
    const QString file = settingsFile();
    const std::optional<QByteArray> native = nativePath(file);
    struct stat status {};
    if (!native)
        return Failure{FailureKind::PathNotEncodable, 0, {}};
    if (::stat(native->constData(), &status) != 0)
        return errno == ENOENT ? Result<QString>(file) : failureFromErrno(errno);
    if (!S_ISREG(status.st_mode))
        return Failure{FailureKind::SettingsNotRegularFile, 0, file};
    return QFileInfo(file).canonicalFilePath();
}

} // namespace

QString readSourceDirectory() {
    const Result<QString> target = settingsTarget();
    if (!target.ok())
        return {};
    QSettings settings(target.value(), QSettings::IniFormat);
    if (settings.status() != QSettings::NoError)
        return {};
    settings.beginGroup(Group);
    const QVariant value = settings.value(Key);
    // A path that is not valid UTF-8 is kept as its bytes.
    if (value.typeId() == QMetaType::QByteArray)
        return pathFromNative(value.toByteArray());
    return value.toString();
}

Status writeSourceDirectory(const QString& directory) {
    const Result<QString> target = settingsTarget();
    if (!target.ok()) {
        if (target.error().kind == FailureKind::SettingsNotRegularFile)
            return target.error();
        return Failure{FailureKind::SettingsNotWritable, 0, settingsFile()};
    }
    QSettings settings(target.value(), QSettings::IniFormat);
    settings.beginGroup(Group);
    const std::optional<QByteArray> native = nativePath(directory);
    if (native && *native != directory.toUtf8())
        settings.setValue(Key, *native);
    else
        settings.setValue(Key, directory);
    settings.endGroup();
    settings.sync();
    switch (settings.status()) {
    case QSettings::NoError:
        return {};
    case QSettings::FormatError:
        // A damaged file is reported while it is read back during the write, which replaces it
        // all the same: what counts is whether the value is now stored.
        if (readSourceDirectory() == directory)
            return {};
        return Failure{FailureKind::SettingsDamaged, 0, settingsFile()};
    case QSettings::AccessError:
        return Failure{FailureKind::SettingsNotWritable, 0, settingsFile()};
    }
    return Failure{FailureKind::SettingsNotSaved, 0, {}};
}
