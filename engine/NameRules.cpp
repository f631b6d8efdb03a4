#include "engine/NameRules.h"

#include <QList>
#include <QVarLengthArray>
#include <algorithm>
#include <optional>
#include <vector>

namespace {

// Matching code unit for code unit: the rules on bytes, and on any text where no other form of
// the find string can occur. `next(name, from)` is where the find string, `findSize` units long,
// occurs first in the name from `from` on, or -1; an empty find string puts the replacement in
// front of the name.
template <typename Text, typename View, typename Next>
Text applyExactRules(View name, qsizetype findSize, View replace, MatchMode mode,
                     const Next& next) {
    Text result;
    if (findSize == 0) {
        result.reserve(replace.size() + name.size());
        result.append(replace);
        result.append(name);
        return result;
    }
    qsizetype match = next(name, 0);
    if (match < 0) {
        result.append(name);
        return result;
    }
    result.reserve(name.size() + replace.size());
    qsizetype copied = 0;
    do {
        result.append(name.sliced(copied, match - copied));
        result.append(replace);
        copied = match + findSize;
        if (mode == MatchMode::FirstOccurrence)
            break;
        match = next(name, copied);
    } while (match >= 0);
    result.append(name.sliced(copied));
    return result;
}

template <typename Text, typename View>
Text applyExactRules(View name, View find, View replace, MatchMode mode) {
    return applyExactRules<Text>(name, find.size(), replace, mode, [find](View in, qsizetype from) {
        return in.indexOf(find, from);
    });
}

QString applyExactRules(QStringView name, const LiteralFind& find, QStringView replace,
                        MatchMode mode) {
    return applyExactRules<QString>(
        name, find.text.size(), replace, mode,
        [&find](QStringView in, qsizetype from) { return find.matcher.indexIn(in, from); });
}

// Below U+0300 every code point is a starter, is its own NFC form and is never the second half
// of a composition, so any text of such code units is in NFC: two of them are canonically
// equivalent only when they are equal.
constexpr char16_t FirstCombiningMark = 0x300;
constexpr char16_t FirstComposedLetter = 0xC0;

bool allBelowCombiningMarks(QStringView text) {
    return std::all_of(text.begin(), text.end(),
                       [](QChar unit) { return unit.unicode() < FirstCombiningMark; });
}

// The quick test that most names pass on every keystroke, made before anything else.
bool onlyExactMatches(QStringView name, QStringView find) {
    return allBelowCombiningMarks(find) && allBelowCombiningMarks(name);
}

QString normalizedView(QStringView text, QString::NormalizationForm form) {
    // Raw data: no copy, and none made where the text is already in that form.
    return QString::fromRawData(text.data(), text.size()).normalized(form);
}

bool allBelow(QStringView text, char16_t limit) {
    return std::all_of(text.begin(), text.end(),
                       [limit](QChar unit) { return unit.unicode() < limit; });
}

// Simple case folding: one code point for each, in the same plane, so the offsets stay.
QString caseFolded(QStringView text) {
    QString folded = text.toString().toCaseFolded();
    return folded.size() == text.size() ? folded : text.toString();
}

// The form two texts share where they match ignoring case: NFD(fold(NFD(text))). The last NFD
// puts right what folding a mark to a letter (U+0345 to ι) does to the order of marks.
QString caselessForm(QStringView text) {
    return caseFolded(normalizedView(text, QString::NormalizationForm_D))
        .normalized(QString::NormalizationForm_D);
}

char32_t codePointAt(QStringView text, qsizetype at, qsizetype* length = nullptr) {
    const QChar unit = text[at];
    if (unit.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate()) {
        if (length)
            *length = 2;
        return QChar::surrogateToUcs4(unit, text[at + 1]);
    }
    if (length)
        *length = 1;
    return unit.unicode();
}

// The few starters whose place in a text the combining class alone does not tell, read once
// from Qt's Unicode tables.
class StarterExceptions {
public:
    static const StarterExceptions& instance() {
        static const StarterExceptions exceptions;
        return exceptions;
    }

    // Combining class 0, but the canonical decomposition begins with a mark.
    bool decomposesToMark(char32_t codePoint) const { return contains(m_markLed, codePoint); }
    // A starter that is the second half of some canonical decomposition, so composition may
    // join it to the text before it (Hangul vowel and final jamo, some Indic vowel signs).
    bool mayJoinPrevious(char32_t codePoint) const { return contains(m_joining, codePoint); }

private:
    StarterExceptions() {
        for (char32_t codePoint = 0; codePoint <= QChar::LastValidCodePoint; ++codePoint) {
            if (QChar::isSurrogate(codePoint) ||
                QChar::decompositionTag(codePoint) != QChar::Canonical) {
                continue;
            }
            const QList<uint> parts = QChar::decomposition(codePoint).toUcs4();
            for (qsizetype i = 1; i < parts.size(); ++i) {
                if (QChar::combiningClass(parts[i]) == 0)
                    m_joining.push_back(parts[i]);
            }
            char32_t first = codePoint;
            while (QChar::decompositionTag(first) == QChar::Canonical)
                first = QChar::decomposition(first).toUcs4().constFirst();
            if (QChar::combiningClass(codePoint) == 0 && QChar::combiningClass(first) != 0)
                m_markLed.push_back(codePoint);
        }
        for (std::vector<char32_t>* list : {&m_joining, &m_markLed}) {
            std::sort(list->begin(), list->end());
            list->erase(std::unique(list->begin(), list->end()), list->end());
        }
    }

    static bool contains(const std::vector<char32_t>& list, char32_t codePoint) {
        return std::binary_search(list.begin(), list.end(), codePoint);
    }

    std::vector<char32_t> m_joining;
    std::vector<char32_t> m_markLed;
};

// Whether a character begins at this code point: its decomposition begins with a starter.
bool beginsCharacter(char32_t codePoint) {
    if (codePoint < FirstCombiningMark)
        return true;
    return QChar::combiningClass(codePoint) == 0 &&
           !StarterExceptions::instance().decomposesToMark(codePoint);
}

struct Occurrence {
    qsizetype start = 0;
    qsizetype end = 0;
};

// Finds the occurrences of a non-empty find string in one name, left to right. Where the name
// and the find string cannot hold the same text in two forms, it is a plain search.
class OccurrenceFinder {
public:
    OccurrenceFinder(QStringView name, const LiteralFind& find)
        : m_name(name)
        , m_find(find) {
        if (find.ignoresCase)
            m_foldedName = caseFolded(name);
        m_allForms = needsFormSearch();
        if (m_allForms)
            splitIntoCharacters();
    }

    // False where every occurrence is an exact match.
    bool searchesAllForms() const { return m_allForms; }

    // The leftmost occurrence that begins at `from` or later.
    std::optional<Occurrence> next(qsizetype from) {
        const qsizetype exact = exactMatch(from);
        std::optional<Occurrence> found;
        if (exact >= 0)
            found = Occurrence{exact, exact + m_find.text.size()};
        if (!m_allForms)
            return found;
        const qsizetype last = exact >= 0 ? exact : m_name.size() - 1;
        auto* character = std::lower_bound(m_starts.begin(), m_starts.end() - 1, from);
        for (; character != m_starts.end() - 1 && *character <= last; ++character) {
            const auto index = static_cast<qsizetype>(character - m_starts.begin());
            if (const std::optional<qsizetype> end = equivalentSpanEnd(index)) {
                if (found && found->start == *character)
                    found->end = std::max(found->end, *end);
                else
                    found = Occurrence{*character, *end};
                break;
            }
        }
        return found;
    }

private:
    // The first match of the find string's code units, or of their folding where case is
    // ignored, which a half of a surrogate pair may not have.
    qsizetype exactMatch(qsizetype from) const {
        const qsizetype exact = m_find.matcher.indexIn(m_name, from);
        if (!m_find.ignoresCase)
            return exact;
        const qsizetype folded = m_find.foldedMatcher.indexIn(m_foldedName, from);
        return exact < 0 ? folded : folded < 0 ? exact : std::min(exact, folded);
    }

    bool needsFormSearch() {
        // Past the start of a name, every character begins with a starter.
        if (!m_find.beginsWithStarter &&
            (m_name.isEmpty() || beginsCharacter(codePointAt(m_name, 0)))) {
            return false;
        }
        if (m_find.ignoresCase) {
            m_decomposedName = caselessForm(m_name);
            return m_decomposedName.contains(m_find.decomposed);
        }
        m_decomposedName = normalizedView(m_name, QString::NormalizationForm_D);
        // A span of a decomposed name between character boundaries is decomposed, so it has
        // the find string's decomposition only if it is that text.
        if (m_find.isDecomposed && m_decomposedName == m_name)
            return false;
        return m_decomposedName.contains(m_find.decomposed);
    }

    // Where each character begins: at the start, and before every code point whose
    // decomposition begins with a starter. The end of the name closes the list.
    void splitIntoCharacters() {
        qsizetype length = 0;
        for (qsizetype at = 0; at < m_name.size(); at += length) {
            const char32_t codePoint = codePointAt(m_name, at, &length);
            if (at == 0 || beginsCharacter(codePoint))
                m_starts.append(at);
        }
        m_starts.append(m_name.size());
        m_decomposedCharacters.resize(m_starts.size() - 1);
    }

    QStringView decomposedCharacter(qsizetype index) {
        const QStringView character =
            m_name.sliced(m_starts[index], m_starts[index + 1] - m_starts[index]);
        // Nothing below U+00C0 decomposes, nor does what it folds to (a small letter, or μ for
        // the micro sign): most characters of most names need no work.
        if (character.size() == 1 && character.front().unicode() < FirstComposedLetter) {
            return m_find.ignoresCase ? QStringView(m_foldedName).sliced(m_starts[index], 1)
                                      : character;
        }
        QString& decomposed = m_decomposedCharacters[index];
        if (decomposed.isNull()) {
            decomposed = m_find.ignoresCase
                             ? caselessForm(character)
                             : normalizedView(character, QString::NormalizationForm_D);
        }
        return decomposed;
    }

    // Where a span beginning with character `index` ends if it is made of whole characters and
    // decomposes as the find string does.
    std::optional<qsizetype> equivalentSpanEnd(qsizetype index) {
        const QStringView wanted = m_find.decomposed;
        const qsizetype characters = m_starts.size() - 1;
        qsizetype matched = 0;
        qsizetype next = index;
        while (matched < wanted.size()) {
            if (next == characters)
                return std::nullopt;
            const QStringView part = decomposedCharacter(next);
            if (!wanted.sliced(matched).startsWith(part))
                return std::nullopt;
            matched += part.size();
            ++next;
        }
        if (!isBoundary(index) || !isBoundary(next))
            return std::nullopt;
        return m_starts[next];
    }

    // Whether composition leaves the text on both sides of where character `index` begins
    // apart. Only a starter that may compose with the text before it needs the full test.
    bool isBoundary(qsizetype index) {
        const qsizetype at = m_starts[index];
        if (at == 0 || at == m_name.size())
            return true;
        const char32_t first =
            m_find.ignoresCase
                ? codePointAt(normalizedView(m_name.sliced(at, m_starts[index + 1] - at),
                                             QString::NormalizationForm_D),
                              0)
                : codePointAt(decomposedCharacter(index), 0);
        if (!StarterExceptions::instance().mayJoinPrevious(first))
            return true;
        if (m_composedName.isNull())
            m_composedName = normalizedView(m_name, QString::NormalizationForm_C);
        return normalizedView(m_name.first(at), QString::NormalizationForm_C) +
                   normalizedView(m_name.sliced(at), QString::NormalizationForm_C) ==
               m_composedName;
    }

    QStringView m_name;
    const LiteralFind& m_find;
    QString m_foldedName; // where case is ignored
    QString m_decomposedName;
    QString m_composedName;
    bool m_allForms = false;
    QVarLengthArray<qsizetype, 64> m_starts;
    QVarLengthArray<QString, 64> m_decomposedCharacters;
};

} // namespace

LiteralFind::LiteralFind(QStringView find, LetterCase letterCase)
    : text(find.toString())
    , decomposed(letterCase == LetterCase::Ignored ? caselessForm(text)
                                                   : text.normalized(QString::NormalizationForm_D))
    , isDecomposed(decomposed == text)
    , beginsWithStarter(!decomposed.isEmpty() && beginsCharacter(codePointAt(decomposed, 0)))
    , ignoresCase(letterCase == LetterCase::Ignored)
    , matcher(text) {
    if (ignoresCase)
        foldedMatcher.setPattern(caseFolded(text));
}

std::vector<NameSpan> findOccurrences(QStringView name, const LiteralFind& find, MatchMode mode) {
    std::vector<NameSpan> spans;
    // Where neither text goes past ASCII, or past U+02FF with case kept, every place is a
    // character boundary and a match of the (folded) code units is all there is.
    const bool exactOnly = find.ignoresCase ? allBelow(name, 0x80) && allBelow(find.text, 0x80)
                                            : onlyExactMatches(name, find.text);
    if (exactOnly) {
        const QString folded = find.ignoresCase ? name.toString().toCaseFolded() : QString();
        const QStringView searched = find.ignoresCase ? QStringView(folded) : name;
        const QStringMatcher& matcher = find.ignoresCase ? find.foldedMatcher : find.matcher;
        for (qsizetype at = matcher.indexIn(searched, 0); at >= 0;
             at = matcher.indexIn(searched, at + find.text.size())) {
            spans.push_back({at, at + find.text.size()});
            if (mode == MatchMode::FirstOccurrence)
                break;
        }
        return spans;
    }
    OccurrenceFinder finder(name, find);
    for (std::optional<Occurrence> occurrence = finder.next(0); occurrence;
         occurrence = finder.next(occurrence->end)) {
        spans.push_back({occurrence->start, occurrence->end});
        if (mode == MatchMode::FirstOccurrence)
            break;
    }
    return spans;
}

std::optional<NormalizedName> normalizeForPattern(QStringView name,
                                                  QString::NormalizationForm form) {
    // Below this, a code point is in the form by itself.
    const char16_t inItsForm =
        form == QString::NormalizationForm_D ? FirstComposedLetter : FirstCombiningMark;
    if (allBelow(name, inItsForm) || !name.isValidUtf16())
        return std::nullopt;
    // Pieces that normalizing leaves apart: each begins with a character whose decomposition
    // begins with a starter that composes with nothing before it.
    const StarterExceptions& exceptions = StarterExceptions::instance();
    const auto beginsPiece = [&exceptions](char32_t codePoint) {
        // The second half of a decomposition is never below U+0300.
        if (codePoint < FirstCombiningMark)
            return true;
        if (!beginsCharacter(codePoint))
            return false;
        char32_t first = codePoint;
        while (QChar::decompositionTag(first) == QChar::Canonical)
            first = QChar::decomposition(first).toUcs4().constFirst();
        return !exceptions.mayJoinPrevious(first);
    };
    NormalizedName composed;
    bool changed = false;
    composed.text.reserve(name.size());
    composed.nameAt.reserve(static_cast<size_t>(name.size() + 1));
    const auto addPiece = [&](qsizetype start, qsizetype end) {
        if (end - start == 1 && name[start].unicode() < inItsForm) {
            composed.nameAt.push_back(start);
            composed.text += name[start];
            return;
        }
        const QStringView piece = name.sliced(start, end - start);
        const QString made = normalizedView(piece, form);
        const bool same = made == piece;
        changed = changed || !same;
        for (qsizetype i = 0; i < made.size(); ++i)
            composed.nameAt.push_back(i == 0 ? start : same ? start + i : -1);
        composed.text += made;
    };
    qsizetype pieceStart = 0;
    qsizetype length = 0;
    for (qsizetype at = 0; at < name.size(); at += length) {
        const char32_t codePoint = codePointAt(name, at, &length);
        if (at > 0 && beginsPiece(codePoint)) {
            addPiece(pieceStart, at);
            pieceStart = at;
        }
    }
    addPiece(pieceStart, name.size());
    if (!changed)
        return std::nullopt;
    composed.nameAt.push_back(name.size());
    return composed;
}

QString MakeNewName(QStringView name, QStringView find, QStringView replace, MatchMode mode) {
    if (find.isEmpty() || onlyExactMatches(name, find))
        return applyExactRules<QString>(name, find, replace, mode);
    return MakeNewName(name, LiteralFind(find), replace, mode);
}

QString MakeNewName(QStringView name, const LiteralFind& find, QStringView replace,
                    MatchMode mode) {
    if (onlyExactMatches(name, find.text))
        return applyExactRules(name, find, replace, mode);
    OccurrenceFinder finder(name, find);
    if (!finder.searchesAllForms())
        return applyExactRules(name, find, replace, mode);
    QString result;
    qsizetype copied = 0;
    for (std::optional<Occurrence> occurrence = finder.next(0); occurrence;
         occurrence = finder.next(occurrence->end)) {
        const qsizetype start = occurrence->start;
        if (name.sliced(start, occurrence->end - start) == replace)
            continue;
        result.append(name.sliced(copied, start - copied));
        result.append(replace);
        copied = occurrence->end;
        if (mode == MatchMode::FirstOccurrence)
            break;
    }
    result.append(name.sliced(copied));
    return result;
}

QByteArray MakeNewName(QByteArrayView name, QByteArrayView find, QByteArrayView replace,
                       MatchMode mode) {
    return applyExactRules<QByteArray>(name, find, replace, mode);
}

bool nameWouldChange(QStringView name, QStringView find, QStringView replace) {
    if (find.isEmpty())
        return !replace.isEmpty();
    if (onlyExactMatches(name, find))
        return find != replace && name.contains(find);
    return nameWouldChange(name, LiteralFind(find), replace);
}

bool nameWouldChange(QStringView name, const LiteralFind& find, QStringView replace) {
    if (onlyExactMatches(name, find.text))
        return find.text != replace && find.matcher.indexIn(name) >= 0;
    OccurrenceFinder finder(name, find);
    if (!finder.searchesAllForms())
        return find.text != replace && find.matcher.indexIn(name) >= 0;
    for (std::optional<Occurrence> occurrence = finder.next(0); occurrence;
         occurrence = finder.next(occurrence->end)) {
        if (name.sliced(occurrence->start, occurrence->end - occurrence->start) != replace)
            return true;
    }
    return false;
}
