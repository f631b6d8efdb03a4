#pragma once

// Random cases that can be repeated: the seed is printed, and TOLVANE_SEED gives it back.

#include "tests/TestFiles.h"

#include <QDir>
#include <QRandomGenerator>
#include <QString>
#include <QtGlobal>

namespace testrandom {

inline QRandomGenerator seeded() {
    const quint32 seed = qEnvironmentVariableIsSet("TOLVANE_SEED")
                             ? static_cast<quint32>(qEnvironmentVariableIntValue("TOLVANE_SEED"))
                             : QRandomGenerator::global()->generate();
    qInfo("seed %u (set TOLVANE_SEED to repeat)", seed);
    return QRandomGenerator(seed);
}

// A text of minLength to maxLength characters drawn from the alphabet.
inline QString randomText(QRandomGenerator& random, QStringView alphabet, int minLength,
                          int maxLength) {
    QString result;
    const int length = static_cast<int>(random.bounded(minLength, maxLength + 1));
    for (int i = 0; i < length; ++i)
        result +=
            alphabet[static_cast<qsizetype>(random.bounded(static_cast<int>(alphabet.size())))];
    return result;
}

// Fills a folder with 1 to maxFiles files whose names are drawn from the alphabet, each holding its
// name; and, one time in three each, a hidden file and a folder, which a batch must not take the
// names of either.
inline void randomFolder(QRandomGenerator& random, const QString& directory, QStringView alphabet,
                         int maxFiles) {
    const int files = static_cast<int>(random.bounded(1, maxFiles + 1));
    for (int i = 0; i < files; ++i) {
        const QByteArray name = randomText(random, alphabet, 1, 3).toUtf8();
        if (!testfiles::entries(directory).contains(name))
            testfiles::writeFile(directory, name);
    }
    if (random.bounded(3) == 0)
        testfiles::writeFile(directory, "." + randomText(random, u"ab", 1, 2).toUtf8());
    if (random.bounded(3) == 0)
        QDir(directory).mkdir(randomText(random, alphabet, 1, 2));
}

} // namespace testrandom
