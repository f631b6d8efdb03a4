// libFuzzer target for the name rules and the plan. The input is read as: one byte of flags (bit
// 0: all occurrences; bit 1: texts drawn from a small alphabet of letters, marks and their
// composed and decomposed forms), one byte that, at 0xFF, repeats the names past the plan's cap,
// then UTF-16 code units split at U+FFFF into the find string, the replace string and the names
// of a directory.

#include "engine/NameRules.h"
#include "engine/RenamePlan.h"

#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

void require(bool holds, const char* property) {
    if (!holds) {
        static_cast<void>(std::fprintf(stderr, "property broken: %s\n", property));
        std::abort();
    }
}

bool hasUnpairedSurrogate(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return true;
    }
    return false;
}

QString nfd(const QString& text) {
    return text.normalized(QString::NormalizationForm_D);
}
QString nfc(const QString& text) {
    return text.normalized(QString::NormalizationForm_C);
}

// Letters with their marks in every form, singletons, jamo, Indic and Tibetan vowel signs,
// musical symbols beyond the first plane, and unpaired surrogates.
const std::vector<QString>& alphabet() {
    static const std::vector<QString> letters = [] {
        const QString codePoints =
            u"eEaAK. "
            u"\u00E9\u00C9\u00DF\u1E9E\u03C3\u03C2\u03A3\u0345\u0130\u0301\u0323\u1EB9\u0302\u00EA"
            u"\u1EC7\u0344\u0308"
            u"\u00C5\u212B\u030A\u212A\u1100\u1161\u11A8\uAC00\uAC01\u0F40"
            u"\u0F71\u0F72\u0F73\u0F42\u0FB7\u0F43\u0B47\u0B3E\u0B4B\u0DD9"
            u"\u0DCF\u0DCA\u0958\u0915\u093C\U0001D157\U0001D165\U0001D15E"_s;
        std::vector<QString> list;
        for (qsizetype at = 0; at < codePoints.size();) {
            const qsizetype length = codePoints[at].isHighSurrogate() ? 2 : 1;
            list.push_back(codePoints.sliced(at, length));
            at += length;
        }
        list.emplace_back(QChar(0xD800));
        list.emplace_back(QChar(0xDC00));
        return list;
    }();
    return letters;
}

// The rules as the header defines them, worked out the slow, obvious way for short names.
namespace reference {

constexpr qsizetype MaxLength = 40;

qsizetype codePointLength(const QString& text, qsizetype at) {
    return text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate() ? 2
                                                                                               : 1;
}

qsizetype codePointCount(const QString& text) {
    qsizetype count = 0;
    for (qsizetype at = 0; at < text.size(); at += codePointLength(text, at))
        ++count;
    return count;
}

std::vector<bool> boundaries(const QString& text) {
    std::vector<bool> boundary(static_cast<size_t>(text.size() + 1), false);
    boundary.front() = true;
    boundary.back() = true;
    const QString composed = nfc(text);
    for (qsizetype at = 1; at < text.size(); ++at) {
        if (text[at - 1].isHighSurrogate() && text[at].isLowSurrogate())
            continue;
        const QString decomposed = nfd(text.sliced(at, codePointLength(text, at)));
        const char32_t first = decomposed[0].isHighSurrogate() && decomposed.size() > 1
                                   ? QChar::surrogateToUcs4(decomposed[0], decomposed[1])
                                   : decomposed[0].unicode();
        if (QChar::combiningClass(first) != 0)
            continue;
        boundary[static_cast<size_t>(at)] = nfc(text.first(at)) + nfc(text.sliced(at)) == composed;
    }
    return boundary;
}

struct Span {
    qsizetype start;
    qsizetype end;
};

// Every occurrence the rules take, left to right without overlap.
std::vector<Span> occurrences(const QString& name, const std::vector<bool>& boundary,
                              const QString& find) {
    const QString wanted = nfd(find);
    const qsizetype wantedCodePoints = codePointCount(wanted);
    std::vector<Span> spans;
    qsizetype from = 0;
    while (from < name.size()) {
        std::optional<Span> found;
        for (qsizetype start = from; start < name.size() && !found; ++start) {
            qsizetype end = name.sliced(start).startsWith(find) ? start + find.size() : -1;
            if (boundary[static_cast<size_t>(start)]) {
                qsizetype codePoints = 0;
                for (qsizetype stop = start; stop < name.size() && codePoints < wantedCodePoints;) {
                    stop += codePointLength(name, stop);
                    ++codePoints;
                    if (boundary[static_cast<size_t>(stop)] &&
                        nfd(name.sliced(start, stop - start)) == wanted) {
                        end = std::max(end, stop);
                    }
                }
            }
            if (end >= 0)
                found = Span{start, end};
        }
        if (!found)
            break;
        spans.push_back(*found);
        from = found->end;
    }
    return spans;
}

QString replaced(const QString& name, const std::vector<Span>& spans, const QString& replace,
                 MatchMode mode) {
    QString result;
    qsizetype copied = 0;
    for (const Span& span : spans) {
        if (name.sliced(span.start, span.end - span.start) == replace)
            continue;
        result += name.sliced(copied, span.start - copied) + replace;
        copied = span.end;
        if (mode == MatchMode::FirstOccurrence)
            break;
    }
    return result + name.sliced(copied);
}

// Whether every exact match of `find` in `text` begins and ends on character boundaries.
bool exactMatchesWhole(const QString& text, const std::vector<bool>& boundary,
                       const QString& find) {
    for (qsizetype at = text.indexOf(find); at >= 0; at = text.indexOf(find, at + 1)) {
        if (!boundary[static_cast<size_t>(at)] || !boundary[static_cast<size_t>(at + find.size())])
            return false;
    }
    return true;
}

} // namespace reference

// Properties that hold whatever the name: they need no model of the rules.
void checkRules(const QString& name, const QString& find, const QString& replace) {
    const QString first = MakeNewName(name, find, replace, MatchMode::FirstOccurrence);
    const QString all = MakeNewName(name, find, replace, MatchMode::AllOccurrences);
    const bool changes = nameWouldChange(name, find, replace);
    require(changes == (first != name) && changes == (all != name), "change predicted exactly");
    if (find.isEmpty()) {
        require(first == replace + name && all == replace + name, "empty find prefixes");
        return;
    }
    const QString decomposedName = nfd(name);
    const QString decomposedFind = nfd(find);
    // An occurrence is an exact match or shows in the decomposed name.
    if (!name.contains(find) && !decomposedName.contains(decomposedFind))
        require(first == name && all == name, "absent find leaves the name");
    if (name.count(find) + decomposedName.count(decomposedFind) <= 1)
        require(first == all, "modes agree on at most one occurrence");
}

void checkAgainstReference(const QString& name, const std::vector<bool>& boundary,
                           const QString& find, const QString& replace) {
    const std::vector<reference::Span> spans = reference::occurrences(name, boundary, find);
    const QString all = MakeNewName(name, find, replace, MatchMode::AllOccurrences);
    // The code units outside the spans replaced are the name's own.
    require(MakeNewName(name, find, replace, MatchMode::FirstOccurrence) ==
                reference::replaced(name, spans, replace, MatchMode::FirstOccurrence),
            "first occurrence as defined");
    require(all == reference::replaced(name, spans, replace, MatchMode::AllOccurrences),
            "all occurrences as defined");
    const bool allExact = std::all_of(spans.begin(), spans.end(), [&](const reference::Span& s) {
        return name.sliced(s.start, s.end - s.start) == find;
    });
    if (allExact && !hasUnpairedSurrogate(name) && !hasUnpairedSurrogate(find) &&
        !hasUnpairedSurrogate(replace)) {
        require(MakeNewName(QByteArrayView(name.toUtf8()), find.toUtf8(), replace.toUtf8(),
                            MatchMode::AllOccurrences) == all.toUtf8(),
                "rules on bytes agree where every match is exact");
    }
}

// The same text in other forms gives the same text: replacing in the decomposed and in the
// composed name, with the replacement in the same form, gives canonically equivalent names;
// and a find string in either form finds the same. Both hold where no exact match of the find
// string cuts a character, since such a match exists in one form and not the other.
void checkEquivalence(const QString& name, const std::vector<bool>& boundary, const QString& find,
                      const QString& replace) {
    if (hasUnpairedSurrogate(name) || hasUnpairedSurrogate(find) || hasUnpairedSurrogate(replace))
        return;
    const QString decomposed = nfd(name);
    const QString composed = nfc(name);
    if (decomposed.size() <= reference::MaxLength &&
        reference::exactMatchesWhole(decomposed, reference::boundaries(decomposed), find) &&
        reference::exactMatchesWhole(composed, reference::boundaries(composed), find)) {
        for (const MatchMode mode : {MatchMode::FirstOccurrence, MatchMode::AllOccurrences}) {
            require(nfd(MakeNewName(decomposed, find, nfd(replace), mode)) ==
                        nfd(MakeNewName(composed, find, nfc(replace), mode)),
                    "decomposed and composed names give equivalent names");
        }
    }
    const QString findComposed = nfc(find);
    const QString findDecomposed = nfd(find);
    if (reference::exactMatchesWhole(name, boundary, findComposed) &&
        reference::exactMatchesWhole(name, boundary, findDecomposed)) {
        for (const MatchMode mode : {MatchMode::FirstOccurrence, MatchMode::AllOccurrences}) {
            require(MakeNewName(name, findComposed, replace, mode) ==
                        MakeNewName(name, findDecomposed, replace, mode),
                    "the find string's form does not matter");
        }
    }
}

// A find that ignores case finds something wherever the exact find does, no later; and each of
// its occurrences matches the find string's code units once both are case folded, or lies on
// character boundaries with the find string's canonical caseless form.
void checkIgnoringCase(const QString& name, const std::vector<bool>& boundary,
                       const QString& find) {
    const std::vector<NameSpan> exact =
        findOccurrences(name, LiteralFind(find), MatchMode::AllOccurrences);
    const std::vector<NameSpan> caseless =
        findOccurrences(name, LiteralFind(find, LetterCase::Ignored), MatchMode::AllOccurrences);
    require(exact.empty() || (!caseless.empty() && caseless.front().start <= exact.front().start),
            "ignoring case never finds less");
    const std::vector<reference::Span> defined = reference::occurrences(name, boundary, find);
    require(exact.size() == defined.size() &&
                std::equal(exact.begin(), exact.end(), defined.begin(),
                           [](const NameSpan& a, const reference::Span& b) {
                               return a.start == b.start && a.end == b.end;
                           }),
            "occurrences as defined");
    const auto caselessForm = [](const QString& text) {
        return nfd(nfd(text).toCaseFolded());
    };
    const QString wanted = caselessForm(find);
    qsizetype previousEnd = 0;
    for (const NameSpan& span : caseless) {
        require(span.start >= previousEnd && span.end > span.start && span.end <= name.size(),
                "occurrences left to right without overlap");
        previousEnd = span.end;
        const QString text = name.sliced(span.start, span.end - span.start);
        const bool foldedUnits = text == find || (text.size() == find.size() &&
                                                  text.toCaseFolded() == find.toCaseFolded());
        const bool wholeCharacters = boundary[static_cast<size_t>(span.start)] &&
                                     boundary[static_cast<size_t>(span.end)] &&
                                     caselessForm(text) == wanted;
        require(foldedUnits || wholeCharacters, "each occurrence ignoring case as defined");
    }
}

void checkName(const QString& name, const QString& find, const QString& replace) {
    checkRules(name, find, replace);
    if (find.isEmpty() || name.size() > reference::MaxLength ||
        find.size() > reference::MaxLength / 2) {
        return;
    }
    const std::vector<bool> boundary = reference::boundaries(name);
    checkAgainstReference(name, boundary, find, replace);
    checkIgnoringCase(name, boundary, find);
    // Replacements in the find string's own forms, which an occurrence may already read as.
    for (const QString& form : {nfc(find), nfd(find)}) {
        checkRules(name, find, form);
        checkAgainstReference(name, boundary, find, form);
    }
    checkEquivalence(name, boundary, find, replace);
}

void checkPlan(const std::vector<ListedName>& files, const QString& find, const QString& replace,
               MatchMode mode) {
    RenamePlan plan;
    plan.build(QStringLiteral("/fuzz"), files, {find, replace, mode});
    require(plan.entryCount() <= RenamePlan::MaxEntries, "at most 5000 entries");
    require(plan.ChangeCount() == plan.entryCount() + 1, "ChangeCount counts the next slot");
    qsizetype slot = 1;
    qsizetype changing = 0;
    for (const ListedName& file : files) {
        const QString newName = MakeNewName(file.name, find, replace, mode);
        if (newName == file.name)
            continue;
        ++changing;
        if (slot <= plan.entryCount()) {
            require(plan.entry(slot).oldName == file.name, "entries follow the list");
            require(plan.entry(slot).newName == newName, "entries hold the new name");
            ++slot;
        }
    }
    require(slot == plan.entryCount() + 1, "every entry is a changing name");
    require(plan.entryCount() + plan.furtherChanges() == changing, "the rest is counted");
    require(plan.entryCount() == std::min(changing, RenamePlan::MaxEntries), "the cap is filled");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const MatchMode mode = (data[0] & 1) ? MatchMode::AllOccurrences : MatchMode::FirstOccurrence;
    const bool fromAlphabet = (data[0] & 2) != 0;
    const int copies = data[1] == 0xFF ? RenamePlan::MaxEntries + 1 : 1;
    std::vector<QString> texts(1);
    for (size_t i = 2; i + 1 < size; i += 2) {
        const auto unit = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        if (unit == 0xFFFF)
            texts.emplace_back();
        else if (fromAlphabet)
            texts.back().append(alphabet()[unit % alphabet().size()]);
        else
            texts.back().append(QChar(unit));
    }
    if (texts.size() < 2)
        texts.emplace_back();
    const QString& find = texts[0];
    const QString& replace = texts[1];
    std::vector<ListedName> files;
    for (size_t i = 2; i < texts.size(); ++i)
        checkName(texts[i], find, replace);
    if (texts.size() > 2 &&
        (texts.size() - 2) * static_cast<size_t>(copies) <= 4 * RenamePlan::MaxEntries) {
        for (int copy = 0; copy < copies; ++copy) {
            for (size_t i = 2; i < texts.size(); ++i)
                files.push_back(ListedName{texts[i], {}});
        }
    }
    checkPlan(files, find, replace, mode);
    return 0;
}
