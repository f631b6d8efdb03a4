#include "engine/RenameRule.h"

#include "platform/FileNameEncoding.h"
#include "platform/NativePath.h"

#include <QVarLengthArray>
#include <vector>

struct RenameRule::Template {
    struct Part {
        enum class Kind { Text, Group, Counter };
        Kind kind = Kind::Text;
        QString text;      // Text: as it goes into a name
        QByteArray native; // Text: its bytes
        int group = 0;     // Group: its number
        int width = 0;     // Counter: the digits it is padded to; 0 for none
    };
    std::vector<Part> parts;
    int narrowest = 0;    // the smallest width of a padded counter; 0 for none
    bool counted = false; // whether it holds a counter

    void addText(const QString& text) {
        if (!text.isEmpty())
            parts.push_back({Part::Kind::Text, text, nativePath(text).value_or(text.toUtf8())});
    }
};

namespace {

using Template = RenameRule::Template;
using Part = Template::Part;

bool holdsStrayBytes(const QString& text) {
    return nativePath(text).value_or(QByteArray()) != text.toUtf8();
}

RuleProblem problem(RuleProblem::Kind kind, QString detail, qsizetype at) {
    return RuleProblem{kind, std::move(detail), at};
}

// The replacement of a pattern read once: its text, the groups it refers to and its counters.
std::variant<Template, RuleProblem> readTemplate(const QString& replace,
                                                 const CompiledPattern& pattern) {
    Template made;
    QString text;
    const auto flush = [&] {
        made.addText(text);
        text.clear();
    };
    const auto addGroup = [&](int group) {
        flush();
        made.parts.push_back({Part::Kind::Group, {}, {}, group, 0});
    };
    const qsizetype size = replace.size();
    for (qsizetype at = 0; at < size; ++at) {
        const QChar c = replace[at];
        const QChar next = at + 1 < size ? replace[at + 1] : QChar();
        if (c == u'$') {
            if (next == u'$') {
                text += u'$';
                ++at;
            } else if (next >= u'0' && next <= u'9') {
                // All the digits are the group's number: $10 is group 10, never group 1 then a
                // 0, which ${1}0 writes.
                qsizetype end = at + 1;
                while (end < size && replace[end] >= u'0' && replace[end] <= u'9')
                    ++end;
                const QStringView digits = QStringView(replace).sliced(at + 1, end - at - 1);
                bool numeric = false;
                const int group = digits.toInt(&numeric);
                if (!numeric || group > pattern.groupCount())
                    return problem(RuleProblem::Kind::NoSuchGroup, replace.sliced(at, end - at),
                                   at);
                addGroup(group);
                at = end - 1;
            } else if (next == u'{') {
                const qsizetype close = replace.indexOf(u'}', at + 2);
                if (close < 0)
                    return problem(RuleProblem::Kind::LoneDollar, {}, at);
                const QString name = replace.sliced(at + 2, close - at - 2);
                bool numeric = false;
                int group = name.toInt(&numeric);
                if (!numeric)
                    group = pattern.groupNumber(name);
                if (name.isEmpty() || group < 0 || group > pattern.groupCount()) {
                    return problem(RuleProblem::Kind::NoSuchGroup,
                                   replace.sliced(at, close + 1 - at), at);
                }
                addGroup(group);
                at = close;
            } else {
                return problem(RuleProblem::Kind::LoneDollar, {}, at);
            }
        } else if (c == u'{' && next == u'{') {
            text += u'{';
            ++at;
        } else if (c == u'}' && next == u'}') {
            text += u'}';
            ++at;
        } else if (c == u'{') {
            const qsizetype close = replace.indexOf(u'}', at + 1);
            if (close < 0)
                return problem(RuleProblem::Kind::LoneBrace, QStringLiteral("{"), at);
            const QString field = replace.sliced(at, close + 1 - at);
            int width = 0;
            if (field != u"{n}") {
                const QStringView digits = QStringView(field).sliced(1, field.size() - 2);
                bool number = digits.startsWith(u"n:") && digits.size() > 2 && digits.size() <= 4;
                for (const QChar digit : digits.sliced(std::min<qsizetype>(2, digits.size())))
                    number = number && digit >= u'0' && digit <= u'9';
                width = number ? digits.sliced(2).toInt() : 0;
                if (width < 1)
                    return problem(RuleProblem::Kind::UnknownField, field, at);
            }
            flush();
            made.parts.push_back({Part::Kind::Counter, {}, {}, 0, width});
            made.counted = true;
            if (width > 0 && (made.narrowest == 0 || width < made.narrowest))
                made.narrowest = width;
            at = close;
        } else if (c == u'}') {
            return problem(RuleProblem::Kind::LoneBrace, QStringLiteral("}"), at);
        } else {
            text += c;
        }
    }
    flush();
    return made;
}

QString counterText(qint64 number, int width) {
    return QString::number(number).rightJustified(width, u'0');
}

// Calls `replace` for each match that the rule replaces, left to right: every match, or the
// first. A match of nothing right where the one before ended is passed over, so that ".*" gives
// one replacement, not a second one at the end; after a match of nothing, the next may not be
// one at the same place. Says whether there was a match, or that the pattern gave up on the
// subject, perhaps after some matches: the caller then makes nothing of it.
template <typename Replace>
CompiledPattern::Outcome forEachReplaced(const CompiledPattern& pattern, MatchMode mode,
                                         QStringView subject, SubjectText text, Replace replace) {
    using Outcome = CompiledPattern::Outcome;
    CompiledPattern::Match match;
    qsizetype from = 0;
    qsizetype previousEnd = -1;
    bool previousEmpty = false;
    Outcome outcome = Outcome::NotFound;
    while (from <= subject.size()) {
        switch (pattern.match(subject, from,
                              previousEmpty ? CompiledPattern::EmptyAtFrom::PassedOver
                                            : CompiledPattern::EmptyAtFrom::Taken,
                              text, match)) {
        case Outcome::GaveUp:
            return Outcome::GaveUp;
        case Outcome::NotFound:
            return outcome;
        case Outcome::Found:
            break;
        }
        const qsizetype start = match.start();
        const qsizetype end = match.end();
        previousEmpty = start == end;
        from = end;
        if (previousEmpty && start == previousEnd)
            continue;
        replace(match);
        outcome = Outcome::Found;
        previousEnd = end;
        if (mode == MatchMode::FirstOccurrence)
            break;
    }
    return outcome;
}

// One match of a pattern, or one occurrence of a find text, in the subject's own code units: the
// whole match and its groups, each as a start and an end, -1 for a group that took no part.
class Found {
public:
    qsizetype start(int group = 0) const { return at(group, 0); }
    qsizetype end(int group = 0) const { return at(group, 1); }

    static Found ofSpan(NameSpan span) {
        Found found;
        found.m_bounds = {span.start, span.end};
        return found;
    }
    // With `nameAt`, the match was made on a composed form of the subject, and is taken back to
    // the subject's offsets; nothing where a bound of it falls inside a character.
    static std::optional<Found> ofMatch(const CompiledPattern::Match& match, int groups,
                                        const std::vector<qsizetype>* nameAt) {
        Found found;
        found.m_bounds.reserve(2 * (qsizetype{groups} + 1));
        for (int group = 0; group <= groups; ++group) {
            for (qsizetype at : {match.start(group), match.end(group)}) {
                if (at >= 0 && nameAt) {
                    at = (*nameAt)[static_cast<size_t>(at)];
                    if (at < 0)
                        return std::nullopt;
                }
                found.m_bounds.push_back(at);
            }
        }
        return found;
    }

private:
    qsizetype at(int group, int side) const {
        const qsizetype index = 2 * qsizetype{group} + side;
        return group >= 0 && index < m_bounds.size() ? m_bounds[index] : -1;
    }
    QVarLengthArray<qsizetype, 8> m_bounds;
};

} // namespace

SubjectText RenameRule::textOf(const ListedName& file) {
    // A listing decodes names that are UTF-8 to valid text; a name made in memory may be
    // anything, and PCRE2 checks it.
    return file.decodesExactly() && !file.bytes.isNull() ? SubjectText::Valid
                                                         : SubjectText::ToCheck;
}

RenameRule::RenameRule(const QString& find, const QString& replace, MatchMode mode)
    : m_find(find)
    , m_replace(replace)
    , m_mode(mode)
    , m_findNative(find.toUtf8())
    , m_replaceNative(replace.toUtf8()) {
    if (!find.isEmpty())
        m_literal.emplace(find);
}

// Calls `replace` with each Found the rule replaces in the subject, left to right. A pattern
// matches a name in either Unicode form as typed: it is matched against the name in the form of
// its own text, its matches taken back to the name's code units, so that what it leaves keeps its
// own. Where that finds nothing, or a match would cut a character that normalizing changed, the
// name is matched as it is, as it was before: the pattern finds no fewer names than it did.
template <typename Replace>
CompiledPattern::Outcome RenameRule::forEachFound(QStringView subject, SubjectText text,
                                                  MatchMode mode, Replace replace) const {
    using Outcome = CompiledPattern::Outcome;
    if (!m_pattern) {
        const std::vector<NameSpan> spans = findOccurrences(subject, *m_literal, mode);
        for (const NameSpan& span : spans)
            replace(Found::ofSpan(span));
        return spans.empty() ? Outcome::NotFound : Outcome::Found;
    }
    const int groups = m_pattern->groupCount();
    const std::optional<NormalizedName> composed =
        m_patternForm ? normalizeForPattern(subject, *m_patternForm) : std::nullopt;
    if (composed) {
        std::vector<Found> found;
        bool whole = true;
        const Outcome outcome =
            forEachReplaced(*m_pattern, mode, composed->text, SubjectText::Valid,
                            [&](const CompiledPattern::Match& match) {
                                std::optional<Found> mapped =
                                    Found::ofMatch(match, groups, &composed->nameAt);
                                if (mapped)
                                    found.push_back(std::move(*mapped));
                                whole = whole && mapped;
                            });
        if (outcome == Outcome::GaveUp)
            return outcome;
        if (outcome == Outcome::Found && whole) {
            for (const Found& each : found)
                replace(each);
            return outcome;
        }
    }
    return forEachReplaced(*m_pattern, mode, subject, text,
                           [&](const CompiledPattern::Match& match) {
                               replace(*Found::ofMatch(match, groups, nullptr));
                           });
}

std::variant<RenameRule, RuleProblem> RenameRule::fromCommandLine(const QString& find,
                                                                  const QString& replace,
                                                                  MatchMode mode,
                                                                  const RuleOptions& options) {
    RenameRule rule(find, replace, mode);
    rule.m_start = options.start;
    if (holdsStrayBytes(find) || holdsStrayBytes(replace)) {
        rule.m_onBytes = true;
        rule.m_findNative = nativePath(find).value_or(rule.m_findNative);
        rule.m_replaceNative = nativePath(replace).value_or(rule.m_replaceNative);
    }
    if (!options.pattern && (!options.ignoreCase || find.isEmpty()))
        return rule;
    if (holdsStrayBytes(find))
        return problem(RuleProblem::Kind::PatternNotUtf8, {}, -1);
    auto made = std::make_shared<Template>();
    if (!options.pattern) {
        // The window's find, ignoring case: it finds all that the window's finds.
        rule.m_literal.emplace(find, LetterCase::Ignored);
        rule.m_ignoresCase = true;
        made->addText(replace);
        rule.m_template = std::move(made);
        return rule;
    }
    QString pattern = find;
    if (pattern.isEmpty())
        pattern = QStringLiteral("^"); // nothing to find: the replacement goes in front
    std::variant<CompiledPattern, CompiledPattern::Error> compiled =
        CompiledPattern::compile(pattern, options.ignoreCase ? CompiledPattern::Case::Ignored
                                                             : CompiledPattern::Case::Exact);
    if (const auto* wrong = std::get_if<CompiledPattern::Error>(&compiled))
        return problem(RuleProblem::Kind::InvalidPattern, wrong->message, wrong->offset);
    auto& expression = std::get<CompiledPattern>(compiled);
    std::variant<Template, RuleProblem> read = readTemplate(replace, expression);
    if (const auto* wrong = std::get_if<RuleProblem>(&read))
        return *wrong;
    *made = std::move(std::get<Template>(read));
    rule.m_pattern = std::move(expression);
    // A pattern in neither form (or with bytes that are not UTF-8) matches names as they are.
    if (pattern == pattern.normalized(QString::NormalizationForm_C))
        rule.m_patternForm = QString::NormalizationForm_C;
    else if (pattern == pattern.normalized(QString::NormalizationForm_D))
        rule.m_patternForm = QString::NormalizationForm_D;
    rule.m_template = std::move(made);
    return rule;
}

std::optional<RuleProblem> RenameRule::whyNumbersDoNotFit(qsizetype count) const {
    if (!m_template || m_template->narrowest == 0 || count == 0)
        return std::nullopt;
    const qint64 last = m_start + count - 1;
    if (QString::number(last).size() <= m_template->narrowest)
        return std::nullopt;
    return problem(RuleProblem::Kind::CounterTooLarge, QString::number(last),
                   m_template->narrowest);
}

bool RenameRule::numbersNames() const {
    return m_template && m_template->counted;
}

bool RenameRule::changes(const ListedName& file) const {
    if (searches()) {
        // A match is enough: the plan leaves out a name that comes out as it was. A name the
        // pattern gives up on is planned, to be refused there, never left out as unchanged.
        const auto none = [](const Found&) {
        };
        if (m_onBytes || !file.decodesExactly()) {
            // The text of a decoded name is valid UTF-16: each byte that is not UTF-8 reads as
            // U+FFFD.
            const DecodedName decoded = decodeName(file.nativeName());
            return forEachFound(decoded.text, SubjectText::Valid, MatchMode::FirstOccurrence,
                                none) != CompiledPattern::Outcome::NotFound;
        }
        return forEachFound(file.name, textOf(file), MatchMode::FirstOccurrence, none) !=
               CompiledPattern::Outcome::NotFound;
    }
    if (m_onBytes) {
        if (m_findNative.isEmpty())
            return !m_replaceNative.isEmpty();
        return m_findNative != m_replaceNative && file.nativeName().contains(m_findNative);
    }
    if (!m_literal)
        return !m_replace.isEmpty();
    return nameWouldChange(file.name, *m_literal, m_replace);
}

// A searching rule's new name, in the form `Made` (text or bytes): what lies outside the matches
// and the groups come from the subject through `piece`, which gives the part of the name between
// two of the subject's code units in that form; the template's texts and counters come through
// `partText` and `counter`. Nothing where the pattern gave up on the name.
template <typename Made, typename Piece, typename PartText, typename Counter>
std::optional<Made> RenameRule::replaceFound(QStringView subject, SubjectText text, Piece piece,
                                             PartText partText, Counter counter) const {
    Made made;
    qsizetype copied = 0;
    const auto outcome = forEachFound(subject, text, m_mode, [&](const Found& match) {
        made += piece(copied, match.start());
        for (const Part& part : m_template->parts) {
            switch (part.kind) {
            case Part::Kind::Text:
                made += partText(part);
                break;
            case Part::Kind::Group:
                if (match.start(part.group) >= 0)
                    made += piece(match.start(part.group), match.end(part.group));
                break;
            case Part::Kind::Counter:
                made += counter(part.width);
                break;
            }
        }
        copied = match.end();
    });
    if (outcome == CompiledPattern::Outcome::GaveUp)
        return std::nullopt;
    made += piece(copied, subject.size());
    return made;
}

std::optional<QString> RenameRule::newText(QStringView name, qint64 number,
                                           SubjectText text) const {
    if (!searches()) {
        if (!m_literal)
            return MakeNewName(name, QStringView(), m_replace, m_mode);
        return MakeNewName(name, *m_literal, m_replace, m_mode);
    }
    return replaceFound<QString>(
        name, text, [&](qsizetype start, qsizetype end) { return name.sliced(start, end - start); },
        [](const Part& part) -> const QString& { return part.text; },
        [&](int width) { return counterText(number, width); });
}

std::optional<QByteArray> RenameRule::newNative(const ListedName& file, qint64 number) const {
    const QByteArray native = file.nativeName();
    if (!searches())
        return MakeNewName(native, m_findNative, m_replaceNative, m_mode);
    // Matched on the name's text, made of its bytes: the text is valid UTF-16, each byte that is
    // not UTF-8 reading as U+FFFD, and what the matches leave keeps its bytes.
    const DecodedName decoded = decodeName(native, ByteOffsets::Always);
    return replaceFound<QByteArray>(
        decoded.text, SubjectText::Valid,
        [&](qsizetype start, qsizetype end) {
            const auto from = decoded.byteAt[static_cast<size_t>(start)];
            return QByteArrayView(native).sliced(from,
                                                 decoded.byteAt[static_cast<size_t>(end)] - from);
        },
        [](const Part& part) -> const QByteArray& { return part.native; },
        [&](int width) { return counterText(number, width).toLatin1(); });
}

std::optional<NewName> RenameRule::newName(const ListedName& file, qint64 number) const {
    if (makesBytesFirst(file)) {
        std::optional<QByteArray> native = newNative(file, number);
        if (!native)
            return std::nullopt;
        QString text = decodeFileName(*native);
        return NewName{std::move(text), std::move(*native), NewName::Bytes::Made};
    }
    std::optional<QString> text = newText(file.name, number, textOf(file));
    if (!text)
        return std::nullopt;
    if (file.decodesExactly())
        return NewName{std::move(*text), {}, NewName::Bytes::OfText};
    // The shown name stands for bytes that are not UTF-8: the rule, which has no pattern and
    // always makes a name, is applied to those bytes, which are the new name's only where they
    // read as the name the user sees.
    QByteArray native = newNative(file, number).value_or(QByteArray());
    if (decodeFileName(native) != *text)
        return NewName{std::move(*text), {}, NewName::Bytes::NotExact};
    return NewName{std::move(*text), std::move(native), NewName::Bytes::Made};
}
