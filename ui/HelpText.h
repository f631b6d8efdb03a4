#pragma once

#include <QStringList>

// The sixteen lines of the help panel, in order, empty lines included.
QStringList helpLines();
