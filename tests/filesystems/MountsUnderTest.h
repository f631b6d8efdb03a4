#pragma once

// The file systems with_mounts.sh mounted for a test: TOLVANE_MOUNTS holds one "kind=directory"
// line per mount.

#include <QList>
#include <QString>
#include <QStringList>

namespace testmounts {

struct Mount {
    QString kind;
    QString path;
};

inline QList<Mount> mountsUnderTest() {
    QList<Mount> mounts;
    const QStringList lines =
        qEnvironmentVariable("TOLVANE_MOUNTS").split(u'\n', Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const qsizetype equals = line.indexOf(u'=');
        if (equals > 0)
            mounts.append({line.left(equals), line.mid(equals + 1)});
    }
    return mounts;
}

} // namespace testmounts
