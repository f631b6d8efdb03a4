#include "platform/NaturalOrder.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace {

// The code units a comparison reads: those of the text, or the bytes of a name, each read as
// the code unit it decodes to where it is ASCII. A byte of a longer sequence is read as itself,
// and the comparison gives up where it would look at one (see Undecided).
inline char16_t unitAt(QStringView name, qsizetype i) {
    return name[i].unicode();
}
inline char16_t unitAt(QByteArrayView name, qsizetype i) {
    return static_cast<unsigned char>(name[i]);
}
inline const void* unitsOf(QStringView name) {
    return name.utf16();
}
inline const void* unitsOf(QByteArrayView name) {
    return name.data();
}

// What compareNatural() returns for bytes where the order turns on a byte that is not ASCII.
constexpr int Undecided = 2;

bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

char16_t folded(char16_t c) {
    if (c < 0x80)
        return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
    return QChar(c).toCaseFolded().unicode();
}

// Compares the digit runs starting at a[i] and b[j] by value and moves both indexes past them.
template <typename Name> int compareNumbers(Name a, qsizetype& i, Name b, qsizetype& j) {
    while (i < a.size() && unitAt(a, i) == u'0' && i + 1 < a.size() && isDigit(unitAt(a, i + 1)))
        ++i;
    while (j < b.size() && unitAt(b, j) == u'0' && j + 1 < b.size() && isDigit(unitAt(b, j + 1)))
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
            if (unitAt(a, i + k) != unitAt(b, j + k)) {
                result = unitAt(a, i + k) < unitAt(b, j + k) ? -1 : 1;
                break;
            }
        }
    }
    i = endA;
    j = endB;
    return result;
}

// Where two names that begin alike first differ inside a run of digits that they share the
// beginning of, the run's value decides, and most often what follows the shared digits tells it
// without a look at the rest: same-length runs with a significant digit among the shared ones
// compare by their first differing digit. Returns 0 where that does not settle it, and then sets
// `from` to where the token-wise comparison may start: past the shared zeros where both go on
// with digits, as those zeros would only be skipped.
template <typename Name>
int compareSharedDigits(Name a, Name b, qsizetype same, qsizetype runStart, qsizetype& from) {
    from = runStart;
    if (same == std::min(a.size(), b.size()) || !isDigit(unitAt(a, same)) ||
        !isDigit(unitAt(b, same))) {
        return 0;
    }
    bool significant = false;
    for (qsizetype k = runStart; k < same && !significant; ++k)
        significant = unitAt(a, k) != u'0';
    if (!significant) {
        from = same;
        return 0;
    }
    qsizetype endA = same + 1;
    while (endA < a.size() && isDigit(unitAt(a, endA)))
        ++endA;
    qsizetype endB = same + 1;
    while (endB < b.size() && isDigit(unitAt(b, endB)))
        ++endB;
    if (endA != endB)
        return endA < endB ? -1 : 1;
    return unitAt(a, same) < unitAt(b, same) ? -1 : 1;
}

// Compares by tokens: a digit run ranks as the character '0' against other characters and by
// its value against another digit run; other characters compare case-folded. On bytes, returns
// Undecided where a byte that is not ASCII would be compared: the bytes both names share before
// they differ read as the same text in both (a sequence they both leave unfinished reads alike),
// and a digit or a letter is one byte and one code unit, so only such a byte needs the text.
template <typename Name> int compareNatural(Name a, Name b) {
    constexpr bool bytes = std::is_same_v<Name, QByteArrayView>;
    // Names of one folder often share a long beginning, which compares equal: the comparison
    // starts after it, at the start of the digit run it ends in, if it ends in one.
    const qsizetype shorter = std::min(a.size(), b.size());
    qsizetype same = 0;
    // Eight bytes at a time first, since the shared beginning is most of most names.
    constexpr qsizetype Block = bytes ? sizeof(quint64) : sizeof(quint64) / sizeof(char16_t);
    constexpr qsizetype UnitSize = bytes ? 1 : sizeof(char16_t);
    for (quint64 blockA = 0, blockB = 0; same + Block <= shorter; same += Block) {
        std::memcpy(&blockA, static_cast<const char*>(unitsOf(a)) + same * UnitSize, sizeof blockA);
        std::memcpy(&blockB, static_cast<const char*>(unitsOf(b)) + same * UnitSize, sizeof blockB);
        if (blockA != blockB)
            break;
    }
    while (same < shorter && unitAt(a, same) == unitAt(b, same))
        ++same;
    qsizetype runStart = same;
    while (runStart > 0 && isDigit(unitAt(a, runStart - 1)))
        --runStart;
    qsizetype from = runStart;
    if (runStart < same) {
        if (const int byDigits = compareSharedDigits(a, b, same, runStart, from))
            return byDigits;
    }
    qsizetype i = from;
    qsizetype j = from;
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
        if (bytes && (ca >= 0x80 || cb >= 0x80))
            return Undecided;
        const char16_t rankA = digitA ? u'0' : folded(ca);
        const char16_t rankB = digitB ? u'0' : folded(cb);
        if (rankA != rankB)
            return rankA < rankB ? -1 : 1;
        ++i;
        ++j;
    }
    // The shared bytes may end in a sequence that the longer name's next byte completes.
    if (bytes && ((i < a.size() && unitAt(a, i) >= 0x80) || (j < b.size() && unitAt(b, j) >= 0x80)))
        return Undecided;
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

} // namespace

bool naturalLess(QStringView a, QStringView b) {
    return naturalCompare(a, b) < 0;
}

int naturalCompare(QStringView a, QStringView b) {
    if (const int natural = compareNatural(a, b))
        return natural;
    return a.compare(b);
}

std::optional<int> naturalCompareBytes(QByteArrayView a, QByteArrayView b) {
    const int natural = compareNatural(a, b);
    if (natural == Undecided)
        return std::nullopt;
    if (natural != 0)
        return natural;
    // Every byte from where the names differ was read, and was ASCII: the code units compare as
    // the bytes do.
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

bool appendNaturalKey(QByteArray& key, QByteArrayView name) {
    const qsizetype start = key.size();
    for (qsizetype i = 0; i < name.size();) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c >= 0x80) {
            key.truncate(start);
            return false;
        }
        if (!isDigit(c)) {
            key.append(static_cast<char>(folded(c)));
            ++i;
            continue;
        }
        // A number: the rank of '0' among characters, then its length without leading zeros,
        // then its digits, so that a longer number is the larger and one of the same length
        // compares digit by digit.
        while (i + 1 < name.size() && name[i] == '0' && isDigit(unitAt(name, i + 1)))
            ++i;
        qsizetype end = i;
        while (end < name.size() && isDigit(unitAt(name, end)))
            ++end;
        if (end - i > 0xFF) {
            key.truncate(start);
            return false;
        }
        key.append('0');
        key.append(static_cast<char>(end - i));
        key.append(name.sliced(i, end - i));
        i = end;
    }
    // Names alike to the natural order are ordered by their code units, which are the bytes;
    // no byte of the natural part is 0, so a name that ends there comes first.
    key.append('\0');
    key.append(name);
    return true;
}
