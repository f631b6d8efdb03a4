#pragma once

// What the box says while a batch or an undo runs: which rename of how many, the time left, and
// that a stop is on its way.

#include <QString>
#include <optional>

// Which work the box follows.
enum class ProgressKind { Renaming, GivingBack };

// "Renaming 1,234 of 5,000 files" (in English; the numbers as the user's locale writes them):
// `current` is the rename in flight, counted from 1.
QString progressText(ProgressKind kind, qsizetype current, qsizetype total);

// The time left guessed from the pace so far, once the work has run for a second and done some.
std::optional<qint64> secondsLeft(qsizetype done, qsizetype total, qint64 runningMs);

// "About 2 minutes left"; empty while the time left cannot be told yet.
QString timeLeftText(std::optional<qint64> seconds);

// Shown once Stop was pressed, until the rename in flight has ended.
QString stoppingText();

// The one line a terminal shows: "Renaming 1,234 of 5,000 files (about 2 minutes left)".
QString progressLine(ProgressKind kind, qsizetype current, qsizetype total,
                     std::optional<qint64> secondsLeft);
