#pragma once

#include <QByteArray>
#include <QString>
#include <QStringMatcher>
#include <optional>
#include <vector>

// Which occurrences of the find string a rename replaces.
enum class MatchMode { FirstOccurrence, AllOccurrences };

// The new name of one file. An empty find string puts the replace string in front of the name.
// Otherwise occurrences of the find string are replaced, found left to right without overlap:
// the leftmost occurrence is taken (the longest, were two to begin at the same place), the
// search goes on where it ends, and inserted text is never searched again. Case matters and no
// locale is consulted. The extension is part of the name.
//
// An occurrence is a non-empty span of the name that either
//  - holds the find string code unit for code unit (as the bytes rules below do), or
//  - begins and ends on character boundaries and has the same canonical decomposition (NFD) as
//    the find string: the same text in another Unicode form, such as "e" + U+0301 for "é",
//    U+212B for "Å", marks in another order that canonical ordering puts right ("e" + U+0301 +
//    U+0323 for "ẹ́"), or conjoining jamo for a Hangul syllable.
// A character boundary is the start or end of the name, or a place between two code points
// (never inside a surrogate pair) where the canonical decomposition of the code point after it
// begins with a starter (canonical combining class 0) and composition does not join the text on
// either side: NFC(before) + NFC(after) == NFC(name). So a combining mark is never cut from the
// letter it belongs to, nor a final jamo from its syllable, except by a match of the exact code
// units, which matches wherever it did before.
//
// The name's code units outside the occurrences replaced are kept exactly as they were; an
// occurrence whose text already is the replace string is left as it is. AllOccurrences replaces
// every occurrence; FirstOccurrence the first that the replace string changes, which, unless
// an occurrence already reads as the replacement in another form, is the first occurrence.
QString MakeNewName(QStringView name, QStringView find, QStringView replace, MatchMode mode);

// Whether letters that differ only in case match.
enum class LetterCase { Exact, Ignored };

// What the rules need of a non-empty find string, worked out once for all the names of a plan.
//
// A find that ignores case (the command line's -i) finds every occurrence the exact find does,
// and more: a span of the name that holds the find string code unit for code unit once both are
// case folded, or that begins and ends on character boundaries and has the find string's
// canonical caseless form, NFD(fold(NFD(text))). Folding is Unicode's simple case folding, as
// QString::toCaseFolded does it: each code point to one code point, so a folded name keeps its
// offsets. So "ẞ" finds "ß", ς, σ and Σ find each other, and so do the Kelvin sign and "k"; but
// "ß" does not find "ss", which only full folding makes of it and PCRE2's -i never found.
struct LiteralFind {
    explicit LiteralFind(QStringView find, LetterCase letterCase = LetterCase::Exact);

    QString text;
    QString decomposed;             // NFD; where case is ignored, the canonical caseless form
    bool isDecomposed = false;      // text == decomposed
    bool beginsWithStarter = false; // else only a name beginning with a mark may hold it
    bool ignoresCase = false;
    QStringMatcher matcher;       // finds `text`, prepared once for every name
    QStringMatcher foldedMatcher; // where case is ignored: finds its folding in a folded name
};

// Where one occurrence lies in a name, in code units.
struct NameSpan {
    qsizetype start = 0;
    qsizetype end = 0;
};

// The occurrences of the find string in the name, left to right without overlap, as the rules
// above take them: every one, or only the first. The find string's case is as `find` says.
std::vector<NameSpan> findOccurrences(QStringView name, const LiteralFind& find, MatchMode mode);

// A name brought to the Unicode form of a regular expression's text (NFC as typed on most
// systems, or NFD), with where each of its offsets lies in the name. Only offsets between
// characters that normalizing leaves apart map back exactly; an offset inside a character that
// normalizing changed maps to -1, so that no match is taken that would cut a mark from its letter.
struct NormalizedName {
    QString text;
    std::vector<qsizetype> nameAt; // one more than the text's code units: the end
};

// Nothing where the name is already in that form, the common case, which costs a scan of its
// code units; nor where it is not valid UTF-16, which no pattern matches.
std::optional<NormalizedName> normalizeForPattern(QStringView name,
                                                  QString::NormalizationForm form);

// The same rules with the find string prepared; it must not be empty, and keeps case (a find that
// ignores case is for findOccurrences).
QString MakeNewName(QStringView name, const LiteralFind& find, QStringView replace, MatchMode mode);

// The same rules on bytes, for names whose bytes are not valid UTF-8: they can only be renamed
// exactly by working on the bytes themselves. Matching here is exact, byte for byte.
QByteArray MakeNewName(QByteArrayView name, QByteArrayView find, QByteArrayView replace,
                       MatchMode mode);

// Whether MakeNewName gives a name different from `name`, without building it: the same answer
// in either mode, since both change the name exactly when some occurrence's text differs from
// the replace string. Equal find and replace strings may still change a name that holds the
// find string in another Unicode form.
bool nameWouldChange(QStringView name, QStringView find, QStringView replace);
bool nameWouldChange(QStringView name, const LiteralFind& find, QStringView replace);
