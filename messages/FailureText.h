#pragma once

// Every reason the program gives for a failure, in the words the user reads: the one place a
// failure's kind becomes words, for the window, the terminal and the command line's records.

#include <QString>

struct Failure;

// The failure in plain words, without a capital or a full stop, to stand inside a sentence.
QString failureText(const Failure& failure);
