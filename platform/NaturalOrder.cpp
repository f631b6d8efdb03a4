#include "platform/NaturalOrder.h"

#include <algorithm>

namespace {

bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

char16_t folded(char16_t c) {
    if (c < 0x80)
        return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
    return QChar(c).toCaseFolded().unicode();
}

// The code unit at `i`, from a name decoded or given as ASCII bytes.
char16_t unitAt(QStringView name, qsizetype i) {
    return name[i].unicode();
}

char16_t unitAt(QLatin1StringView name, qsizetype i) {
    return static_cast<unsigned char>(name[i].toLatin1());
}

// Compares the digit runs starting at a[i] and b[j] by value and moves both indexes past them.
template <typename A, typename B> int compareNumbers(A a, qsizetype& i, B b, qsizetype& j) {
    while (i + 1 < a.size() && unitAt(a, i) == u'0' && isDigit(unitAt(a, i + 1)))
        ++i;
    while (j + 1 < b.size() && unitAt(b, j) == u'0' && isDigit(unitAt(b, j + 1)))
        ++j;
    qsizetype endA = i;
    while (endA < a.size() && isDigit(unitAt(a, endA)))
        ++endA;
    qsizetype endB = j;
    while (endB < b.size() && isDigit(unitAt(b, endB)))
        ++endB;
    int result = 0;
    if (endA - i != endB - j) {
        result = endA - i < endB - j ? -1 : 1;
    } else {
        for (qsizetype k = 0; k < endA - i; ++k) {
            const char16_t digitA = unitAt(a, i + k);
            const char16_t digitB = unitAt(b, j + k);
            if (digitA != digitB) {
                result = digitA < digitB ? -1 : 1;
                break;
            }
        }
    }
    i = endA;
    j = endB;
    return result;
}

// Compares by tokens: a digit run ranks as the character '0' against other characters and by
// its value against another digit run; other characters compare case-folded.
template <typename A, typename B> int compareNatural(A a, B b) {
    // Names of one folder often share a long beginning, which compares equal: the comparison
    // starts after it, at the start of the digit run it ends in, if it ends in one.
    const qsizetype shorter = std::min(a.size(), b.size());
    qsizetype same = 0;
    while (same < shorter && unitAt(a, same) == unitAt(b, same))
        ++same;
    while (same > 0 && isDigit(unitAt(a, same - 1)))
        --same;
    qsizetype i = same;
    qsizetype j = same;
    while (i < a.size() && j < b.size()) {
        const char16_t ca = unitAt(a, i);
        const char16_t cb = unitAt(b, j);
        const bool digitA = isDigit(ca);
        const bool digitB = isDigit(cb);
        if (digitA && digitB) {
            if (const int byValue = compareNumbers(a, i, b, j))
                return byValue;
            continue;
        }
        const char16_t rankA = digitA ? u'0' : folded(ca);
        const char16_t rankB = digitB ? u'0' : folded(cb);
        if (rankA != rankB)
            return rankA < rankB ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

// The natural order, then the code units.
template <typename A, typename B> int compareNames(A a, B b) {
    if (const int natural = compareNatural(a, b))
        return natural;
    return a.compare(b);
}

} // namespace

bool naturalLess(QStringView a, QStringView b) {
    return naturalCompare(a, b) < 0;
}

int naturalCompare(QStringView a, QStringView b) {
    return compareNames(a, b);
}

int naturalCompare(QLatin1StringView a, QLatin1StringView b) {
    return compareNames(a, b);
}

int naturalCompare(QLatin1StringView a, QStringView b) {
    return compareNames(a, b);
}

int naturalCompare(QStringView a, QLatin1StringView b) {
    return compareNames(a, b);
}

NaturalOrderKey naturalOrderKey(QLatin1StringView name) {
    // The natural order is the order of the names' symbols, byte by byte: a character other than
    // a digit is its case-folded self; a number is the rank '0' that numbers have, then how many
    // digits it has without leading zeros, then those digits. The key holds the first sixteen
    // symbols, and zeros after the last: a name that ends comes before every longer one.
    constexpr int HalfSymbols = 8;
    NaturalOrderKey key;
    int placed = 0;
    const auto place = [&key, &placed](quint64 symbol) {
        if (placed < HalfSymbols)
            key.high |= symbol << (8 * (HalfSymbols - 1 - placed));
        else if (placed < 2 * HalfSymbols)
            key.low |= symbol << (8 * (2 * HalfSymbols - 1 - placed));
        ++placed;
    };
    qsizetype i = 0;
    while (i < name.size() && placed < 2 * HalfSymbols) {
        const char16_t c = unitAt(name, i);
        if (!isDigit(c)) {
            place(folded(c));
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < name.size() && isDigit(unitAt(name, end)))
            ++end;
        while (i + 1 < end && unitAt(name, i) == u'0')
            ++i;
        if (end - i > 0xFF)
            return {};
        place(u'0');
        place(static_cast<quint64>(end - i));
        for (; i < end && placed < 2 * HalfSymbols; ++i)
            place(unitAt(name, i));
    }
    return key;
}
