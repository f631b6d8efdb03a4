#include "SourceDirectorySetting.h"

#include <QSettings>

namespace {

const QString Organisation = QStringLiteral("Tolvane");
const QString Application = QStringLiteral("Tolvane");
const QString Group = QStringLiteral("Directories");
const QString Key = QStringLiteral("Source");

} // namespace

QString readSourceDirectory() {
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, Organisation, Application);
    if (settings.status() != QSettings::NoError)
        return {};
    settings.beginGroup(Group);
    return settings.value(Key).toString();
}

Status writeSourceDirectory(const QString& directory) {
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, Organisation, Application);
    settings.beginGroup(Group);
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
        return Failure{FailureKind::SettingsDamaged, 0, settings.fileName()};
    case QSettings::AccessError:
        return Failure{FailureKind::SettingsNotWritable, 0, settings.fileName()};
    }
    return Failure{FailureKind::SettingsNotSaved, 0, {}};
}
