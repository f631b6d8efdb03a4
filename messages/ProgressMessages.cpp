/*
 * Builds the progress box's texts. progressText names the rename in flight and the total,
 * secondsLeft extrapolates the remaining time from the pace so far, and timeLeftText rounds that
 * time to seconds, minutes or hours. progressLine joins the first and the rounded time into one
 * terminal line.
 */
#include "messages/ProgressMessages.h"

#include "messages/TextParts.h"

QString progressText(ProgressKind kind, qsizetype current, qsizetype total) {
    switch (kind) {
    case ProgressKind::Renaming:
        return QStringLiteral("Renaming %1 of %2").arg(countText(current), fileCount(total));
    case ProgressKind::GivingBack:
        return QStringLiteral("Giving %1 of %2 %3 back")
            .arg(countText(current), fileCount(total), theirNames(total));
    }
    // Reached only for a value outside the enum's two kinds, which gets an empty text.
    return {};
}

std::optional<qint64> secondsLeft(qsizetype done, qsizetype total, qint64 runningMs) {
    constexpr qint64 PaceMs = 1000;
    // The guess waits until a second has run and something is done, which also keeps the division
    // by `done` from being a division by zero.
    if (done <= 0 || runningMs < PaceMs)
        return std::nullopt;
    // Multiplying before dividing keeps the milliseconds' precision: after 4,000 ms with 100 of
    // 500 done, 4000 * 400 / 100 / 1000 gives 16 seconds.
    return runningMs * (total - done) / done / 1000;
}

QString timeLeftText(std::optional<qint64> seconds) {
    constexpr qint64 Minute = 60;
    constexpr qint64 Hour = 60 * Minute;
    if (!seconds)
        return {};
    if (*seconds < 10)
        return QStringLiteral("A few seconds left");
    // Below 55 seconds the count rounds to the nearest ten: 47 gives (47 + 5) / 10 * 10 = 50. From
    // 55 on, minutes take over: (55 + 30) / 60 gives 1 minute.
    if (*seconds < Minute - 5)
        return QStringLiteral("About %1 seconds left").arg(countText((*seconds + 5) / 10 * 10));
    if (*seconds < Hour) {
        // Rounds to the nearest minute: 89 seconds gives 1 minute, 90 gives 2.
        return QStringLiteral("About %1 left")
            .arg(counted((*seconds + Minute / 2) / Minute, u"minute", u"minutes"));
    }
    return QStringLiteral("About %1 left")
        .arg(counted((*seconds + Hour / 2) / Hour, u"hour", u"hours"));
}

QString stoppingText() {
    return QStringLiteral("Stopping after the rename in flight\u2026");
}

QString progressLine(ProgressKind kind, qsizetype current, qsizetype total,
                     std::optional<qint64> secondsLeft) {
    QString line = progressText(kind, current, total);
    QString left = timeLeftText(secondsLeft);
    if (!left.isEmpty()) {
        // Lowercases the first letter so that "About 2 minutes left" reads "(about 2 minutes
        // left)" after the count.
        left[0] = left[0].toLower();
        line += QStringLiteral(" (%1)").arg(left);
    }
    return line;
}
