/*
 * Returns the state folder from the environment: an absolute XDG_STATE_HOME first, else under an
 * absolute HOME, else nothing.
 */
#include "engine/undo/UserStateFolder.h"

#include <QtGlobal>

std::optional<QByteArray> userStateFolder() {
    const QByteArray stateHome = qgetenv("XDG_STATE_HOME");
    if (stateHome.startsWith('/'))
        return stateHome + "/Tolvane";
    const QByteArray home = qgetenv("HOME");
    if (!home.startsWith('/'))
        return std::nullopt;
    return home + "/.local/state/Tolvane";
}
