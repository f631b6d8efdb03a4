#pragma once

#include <QLatin1StringView>
#include <QStringView>
#include <QtGlobal>

// The order in which file managers list names: runs of digits compare by their value
// ("file2" before "file10"), letters without regard to case. Names that this leaves equal
// ("a" and "A", "2" and "02") are ordered by their exact code units, so the order is total.
bool naturalLess(QStringView a, QStringView b);
// The same order as a three-way comparison: negative, zero (the same code units) or positive.
int naturalCompare(QStringView a, QStringView b);
// The same for names that are ASCII, given as their bytes, which are their code units: a list
// compares the names it has not decoded with those it has, without widening them.
int naturalCompare(QLatin1StringView a, QLatin1StringView b);
int naturalCompare(QLatin1StringView a, QStringView b);
int naturalCompare(QStringView a, QLatin1StringView b);
// A pair of numbers that orders ASCII names as naturalCompare() does wherever it tells them apart:
// the name of the smaller key comes first; equal keys tell nothing. It reads the first sixteen
// symbols only (a character, or a number's rank, length and digits), in one pass, which tells
// apart most names of a folder, "IMG_000123.JPG" and its kind whole. A key whose `high` is 0 is
// no key (a number of more than 255 digits).
struct NaturalOrderKey {
    quint64 high = 0;
    quint64 low = 0;

    bool isKey() const { return high != 0; }
};
// How the keys of two names order them: negative or positive where both are keys and tell them
// apart, 0 where they tell nothing.
inline int compareKeys(NaturalOrderKey a, NaturalOrderKey b) {
    if (!a.isKey() || !b.isKey())
        return 0;
    if (a.high != b.high)
        return a.high < b.high ? -1 : 1;
    if (a.low != b.low)
        return a.low < b.low ? -1 : 1;
    return 0;
}
NaturalOrderKey naturalOrderKey(QLatin1StringView name);
