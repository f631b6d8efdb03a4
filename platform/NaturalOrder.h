#pragma once

#include <QStringView>

// The order in which file managers list names: runs of digits compare by their value
// ("file2" before "file10"), letters without regard to case. Names that this leaves equal
// ("a" and "A", "2" and "02") are ordered by their exact code units, so the order is total.
bool naturalLess(QStringView a, QStringView b);
// The same order as a three-way comparison: negative, zero (the same code units) or positive.
int naturalCompare(QStringView a, QStringView b);
