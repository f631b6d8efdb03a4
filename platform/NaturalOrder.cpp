#include "platform/NaturalOrder.h"

#include <algorithm>
#include <cstring>

namespace {

bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

char16_t folded(char16_t c) {
    if (c < 0x80)
        return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
    return QChar(c).toCaseFolded().unicode();
}

// Compares the digit runs starting at a[i] and b[j] by value and moves both indexes past them.
int compareNumbers(QStringView a, qsizetype& i, QStringView b, qsizetype& j) {
    while (i < a.size() && a[i] == u'0' && i + 1 < a.size() && isDigit(a[i + 1].unicode()))
        ++i;
    while (j < b.size() && b[j] == u'0' && j + 1 < b.size() && isDigit(b[j + 1].unicode()))
        ++j;
    qsizetype endA = i;
    while (endA < a.size() && isDigit(a[endA].unicode()))
        ++endA;
    qsizetype endB = j;
    while (endB < b.size() && isDigit(b[endB].unicode()))
        ++endB;
    int result = 0;
    if (endA - i != endB - j) {
        result = endA - i < endB - j ? -1 : 1;
    } else {
        for (qsizetype k = 0; k < endA - i; ++k) {
            if (a[i + k] != b[j + k]) {
                result = a[i + k] < b[j + k] ? -1 : 1;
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
int compareSharedDigits(QStringView a, QStringView b, qsizetype same, qsizetype runStart,
                        qsizetype& from) {
    from = runStart;
    if (same == std::min(a.size(), b.size()) || !isDigit(a[same].unicode()) ||
        !isDigit(b[same].unicode())) {
        return 0;
    }
    bool significant = false;
    for (qsizetype k = runStart; k < same && !significant; ++k)
        significant = a[k] != u'0';
    if (!significant) {
        from = same;
        return 0;
    }
    qsizetype endA = same + 1;
    while (endA < a.size() && isDigit(a[endA].unicode()))
        ++endA;
    qsizetype endB = same + 1;
    while (endB < b.size() && isDigit(b[endB].unicode()))
        ++endB;
    if (endA != endB)
        return endA < endB ? -1 : 1;
    return a[same] < b[same] ? -1 : 1;
}

// Compares by tokens: a digit run ranks as the character '0' against other characters and by
// its value against another digit run; other characters compare case-folded.
int compareNatural(QStringView a, QStringView b) {
    // Names of one folder often share a long beginning, which compares equal: the comparison
    // starts after it, at the start of the digit run it ends in, if it ends in one.
    const qsizetype shorter = std::min(a.size(), b.size());
    qsizetype same = 0;
    // Four code units at a time first, since the shared beginning is most of most names.
    constexpr qsizetype Block = sizeof(quint64) / sizeof(char16_t);
    for (quint64 blockA = 0, blockB = 0; same + Block <= shorter; same += Block) {
        std::memcpy(&blockA, a.utf16() + same, sizeof blockA);
        std::memcpy(&blockB, b.utf16() + same, sizeof blockB);
        if (blockA != blockB)
            break;
    }
    while (same < shorter && a[same] == b[same])
        ++same;
    qsizetype runStart = same;
    while (runStart > 0 && isDigit(a[runStart - 1].unicode()))
        --runStart;
    qsizetype from = runStart;
    if (runStart < same) {
        if (const int byDigits = compareSharedDigits(a, b, same, runStart, from))
            return byDigits;
    }
    qsizetype i = from;
    qsizetype j = from;
    while (i < a.size() && j < b.size()) {
        const char16_t ca = a[i].unicode();
        const char16_t cb = b[j].unicode();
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

} // namespace

bool naturalLess(QStringView a, QStringView b) {
    return naturalCompare(a, b) < 0;
}

int naturalCompare(QStringView a, QStringView b) {
    if (const int natural = compareNatural(a, b))
        return natural;
    return a.compare(b);
}
