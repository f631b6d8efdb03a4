#pragma once

// Random cases that can be repeated: the seed is printed, and TOLVANE_SEED gives it back.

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

} // namespace testrandom
