#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>
#include <optional>

// The order in which file managers list names: runs of digits compare by their value
// ("file2" before "file10"), letters without regard to case. Names that this leaves equal
// ("a" and "A", "2" and "02") are ordered by their exact code units, so the order is total.
bool naturalLess(QStringView a, QStringView b);
// The same order as a three-way comparison: negative, zero (the same code units) or positive.
int naturalCompare(QStringView a, QStringView b);
// The same order for two names' bytes, read as UTF-8, where the bytes decide it: where the
// names are ASCII from the first difference up to what settles their order, which is most names
// of most folders. Nothing where the order turns on the text of other characters.
std::optional<int> naturalCompareBytes(QByteArrayView a, QByteArrayView b);
// Appends to `key` bytes that compare (byte by byte, a key that ends first coming first) as the
// name does in the order above, ties broken by code units included; false, leaving `key` as it
// was, where the name is not ASCII or holds a number of more than 255 digits. Sorting by such
// keys spares a comparison of tokens at every step.
bool appendNaturalKey(QByteArray& key, QByteArrayView name);
