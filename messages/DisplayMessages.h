#pragma once

// What the program says when the window has no display to be shown on.

#include <QString>
#include <QStringList>

// Why one window-system platform that Qt tried could not show the window: `platform` is Qt's name
// for it ("xcb", "wayland", ...), `plugin` whether Qt has its plugin, and `display` the display
// it tried, empty where none was named.
enum class PlatformPlugin { Found, Missing };
QString platformFailureText(const QString& platform, PlatformPlugin plugin, const QString& display);

// The window has no display to be shown on, with the failures of the platforms Qt tried.
QString noDisplayText(const QStringList& platformFailures);
