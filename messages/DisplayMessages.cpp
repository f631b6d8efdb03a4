/*
 * Turns Qt's failure to show the window into words. platformFailureText picks one phrase for each
 * platform that failed, from its name, whether its plugin exists and the display it tried.
 * noDisplayText joins those phrases into one sentence.
 */
#include "messages/DisplayMessages.h"

using namespace Qt::StringLiterals;

QString platformFailureText(const QString& platform, PlatformPlugin plugin,
                            const QString& display) {
    const bool pluginFound = plugin == PlatformPlugin::Found;
    if (platform == u"xcb"_s) {
        if (!pluginFound)
            return u"Qt's X11 plugin is not installed"_s;
        return display.isEmpty() ? u"DISPLAY is not set"_s
                                 : u"cannot connect to the X display %1"_s.arg(display);
    }
    // startsWith also matches platform names that extend "wayland", so they get the Wayland
    // wording too.
    if (platform.startsWith(u"wayland"_s)) {
        if (!pluginFound)
            return u"Qt's Wayland plugin is not installed"_s;
        return u"cannot connect to the Wayland display %1"_s.arg(display);
    }
    return pluginFound ? u"the Qt platform %1 could not start"_s.arg(platform)
                       : u"Qt has no platform plugin %1"_s.arg(platform);
}

QString noDisplayText(const QStringList& platformFailures) {
    // With no failures recorded, a general reason stands in. Two failures read "(first; second)"
    // inside the sentence.
    const QString why = platformFailures.isEmpty() ? u"Qt found no platform to show windows on"_s
                                                   : platformFailures.join(u"; "_s);
    return u"No display to show the window on (%1)"_s.arg(why);
}
