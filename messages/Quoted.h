#pragma once

#include <QString>
#include <QStringView>

// Text between curly quotation marks, as every message of the program sets off a name, a path or
// a character.
inline QString quoted(QStringView text) {
    return QStringLiteral("\u201c%1\u201d").arg(text);
}
