#pragma once

#include "platform/Failure.h"

#include <QByteArray>

// The bytes of an open file from where it stands to its end, read in large parts; no more than
// `maxSize` + 1 of them, so that a caller can tell a file larger than it takes.
Result<QByteArray> readToEnd(int fd, qsizetype maxSize);
