#include "engine/RenameRule.h"

#include "platform/FileNameEncoding.h"
#include "platform/NativePath.h"

#include <QVarLengthArray>
#include <algorithm>
#include <array>
#include <ctime>
#include <fnmatch.h>
#include <tuple>
#include <vector>

struct RenameRule::Template {
    // What a field of the replacement puts in: a part of the name, or a fact of the file.
    enum class Field { Name, Ext, Parent, Modified, Taken, Artist, Album, Title, Track, Year };
    // A case escape: \L and \U up to \E, \u and \l for the next character.
    enum class Case { Lower, Upper, End, NextUpper, NextLower };
    struct Part {
        enum class Kind { Text, Group, Counter, PaddedGroup, Field, Case };
        Kind kind = Kind::Text;
        QString text;      // Text: as it goes into a name; Field: the time's format
        QByteArray native; // Text: its bytes
        int group = 0;     // Group, PaddedGroup: its number
        int width = 0;     // Counter, PaddedGroup, Field: the digits it is padded to; 0 for none
        Field field = Field::Name;
        Case letterCase = Case::End;
    };
    std::vector<Part> parts;
    int narrowest = 0;    // the smallest width of a padded counter; 0 for none
    bool counted = false; // whether it holds a counter
    FileFactsWanted wanted = 0;
    bool asksOfFiles = false; // the folder's name or the file's facts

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

// The case escapes a replacement may hold, after a backslash.
std::optional<Template::Case> caseEscape(QChar letter) {
    switch (letter.unicode()) {
    case u'L':
        return Template::Case::Lower;
    case u'U':
        return Template::Case::Upper;
    case u'E':
        return Template::Case::End;
    case u'u':
        return Template::Case::NextUpper;
    case u'l':
        return Template::Case::NextLower;
    default:
        return std::nullopt;
    }
}

// The first case escape of a replacement, or -1.
qsizetype firstCaseEscape(const QString& replace) {
    for (qsizetype at = 0; at + 1 < replace.size(); ++at) {
        if (replace[at] != u'\\')
            continue;
        if (caseEscape(replace[at + 1]))
            return at;
        ++at; // "\\" is one backslash
    }
    return -1;
}

// A width of one or two digits, from 1.
std::optional<int> widthOf(QStringView digits) {
    if (digits.isEmpty() || digits.size() > 2)
        return std::nullopt;
    for (const QChar digit : digits) {
        if (digit < u'0' || digit > u'9')
            return std::nullopt;
    }
    const int width = digits.toInt();
    return width >= 1 ? std::optional(width) : std::nullopt;
}

// Whether a format is one strftime() writes as `date` does: % and a conversion, perhaps after
// flags, a width and E or O. %n and %t, which put a line break or a tab in a name, are left out.
bool validTimeFormat(QStringView format) {
    static const QStringView conversions = u"aAbBcCdDeFgGhHIjklmMpPrRsStTuUVwWxXyYzZ%+";
    if (format.isEmpty())
        return false;
    for (qsizetype at = 0; at < format.size(); ++at) {
        if (format[at] != u'%')
            continue;
        ++at;
        while (at < format.size() && QStringView(u"_-0^#").contains(format[at]))
            ++at;
        while (at < format.size() && format[at] >= u'0' && format[at] <= u'9')
            ++at;
        if (at < format.size() && (format[at] == u'E' || format[at] == u'O'))
            ++at;
        if (at >= format.size() || !conversions.contains(format[at]))
            return false;
    }
    return true;
}

// What a field between braces is, as a part; nothing where it is none that a replacement holds.
std::variant<Part, RuleProblem::Kind> readField(QStringView inner, const CompiledPattern& pattern) {
    using Field = Template::Field;
    const qsizetype colon = inner.indexOf(u':');
    const QStringView name = colon < 0 ? inner : inner.first(colon);
    const QStringView argument = colon < 0 ? QStringView() : inner.sliced(colon + 1);
    Part part;
    if (name == u"n") {
        part.kind = Part::Kind::Counter;
        if (colon >= 0) {
            const std::optional<int> width = widthOf(argument);
            if (!width)
                return RuleProblem::Kind::UnknownField;
            part.width = *width;
        }
        return part;
    }
    if (name.startsWith(u'$') && colon >= 0) {
        const QStringView reference = name.sliced(1);
        bool numeric = false;
        int group = reference.toInt(&numeric);
        if (!numeric)
            group = pattern.groupNumber(reference);
        const std::optional<int> width = widthOf(argument);
        if (reference.isEmpty() || group < 0 || group > pattern.groupCount() || !width)
            return RuleProblem::Kind::UnknownField;
        return Part{Part::Kind::PaddedGroup, {}, {}, group, *width};
    }
    static const std::array<std::pair<QStringView, Field>, 10> fields{{
        {u"name", Field::Name},
        {u"ext", Field::Ext},
        {u"parent", Field::Parent},
        {u"mtime", Field::Modified},
        {u"taken", Field::Taken},
        {u"artist", Field::Artist},
        {u"album", Field::Album},
        {u"title", Field::Title},
        {u"track", Field::Track},
        {u"year", Field::Year},
    }};
    const auto* known = std::find_if(fields.begin(), fields.end(),
                                     [&](const auto& field) { return field.first == name; });
    if (known == fields.end())
        return RuleProblem::Kind::UnknownField;
    part.kind = Part::Kind::Field;
    part.field = known->second;
    const bool dated = part.field == Field::Modified || part.field == Field::Taken;
    if (dated) {
        // Without a format, the day.
        part.text = colon < 0 ? QStringLiteral("%Y-%m-%d") : argument.toString();
        if (!validTimeFormat(part.text))
            return RuleProblem::Kind::BadTimeFormat;
    } else if (part.field == Field::Track && colon >= 0) {
        const std::optional<int> width = widthOf(argument);
        if (!width)
            return RuleProblem::Kind::UnknownField;
        part.width = *width;
    } else if (colon >= 0) {
        return RuleProblem::Kind::UnknownField;
    }
    return part;
}

FileFactsWanted factsOf(Template::Field field) {
    using Field = Template::Field;
    switch (field) {
    case Field::Name:
    case Field::Ext:
    case Field::Parent:
        return 0;
    case Field::Modified:
        return static_cast<unsigned>(FileFact::Status);
    case Field::Taken:
        return static_cast<unsigned>(FileFact::Taken);
    case Field::Artist:
    case Field::Album:
    case Field::Title:
    case Field::Track:
    case Field::Year:
        return static_cast<unsigned>(FileFact::Tags);
    }
    return 0;
}

// The replacement of a pattern read once: its text, the groups it refers to, its counters, its
// fields and its case escapes.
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
        if (c == u'\\' && next == u'\\') {
            text += u'\\';
            ++at;
        } else if (c == u'\\' && caseEscape(next)) {
            flush();
            Part part;
            part.kind = Part::Kind::Case;
            part.letterCase = *caseEscape(next);
            made.parts.push_back(part);
            ++at;
        } else if (c == u'$') {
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
            std::variant<Part, RuleProblem::Kind> read =
                readField(QStringView(field).sliced(1, field.size() - 2), pattern);
            if (const auto* wrong = std::get_if<RuleProblem::Kind>(&read))
                return problem(*wrong, field, at);
            flush();
            Part& part = made.parts.emplace_back(std::get<Part>(std::move(read)));
            if (part.kind == Part::Kind::Counter) {
                made.counted = true;
                if (part.width > 0 && (made.narrowest == 0 || part.width < made.narrowest))
                    made.narrowest = part.width;
            } else if (part.kind == Part::Kind::Field) {
                made.wanted |= factsOf(part.field);
                made.asksOfFiles =
                    made.asksOfFiles || made.wanted != 0 || part.field == Template::Field::Parent;
            }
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

// The first character of a text in the case \u or \l asks for: title case for \u, as Perl's
// ucfirst gives it ("ß" becomes "Ss").
QString withFirstCased(const QString& text, Template::Case letterCase) {
    if (text.isEmpty())
        return text;
    const qsizetype length = text.front().isHighSurrogate() && text.size() > 1 ? 2 : 1;
    const QString first = text.first(length);
    QString cased;
    if (letterCase == Template::Case::NextLower) {
        cased = first.toLower();
    } else {
        const char32_t codePoint = first.toUcs4().value(0);
        const char32_t title = QChar::toTitleCase(codePoint);
        const QString upper = first.toUpper();
        if (title != codePoint || upper.size() <= length)
            cased = title != codePoint ? QString::fromUcs4(&title, 1) : upper;
        else
            cased = upper.first(1) + upper.sliced(1).toLower();
    }
    return cased + text.sliced(length);
}

// Where the case escapes read so far leave a replacement: \L or \U in force, and \u or \l
// waiting for the next character.
struct CaseState {
    Template::Case lasting = Template::Case::End;
    std::optional<Template::Case> next;

    void take(Template::Case escape) {
        if (escape == Template::Case::NextUpper || escape == Template::Case::NextLower)
            next = escape;
        else
            lasting = escape;
    }
    bool changesText() const { return lasting != Template::Case::End || next; }

    // Unicode's full case mapping: \U of "straße" is "STRASSE".
    QString apply(QString text) {
        if (lasting == Template::Case::Lower)
            text = text.toLower();
        else if (lasting == Template::Case::Upper)
            text = text.toUpper();
        if (next && !text.isEmpty()) {
            text = withFirstCased(text, *next);
            next.reset();
        }
        return text;
    }
};

QString ownedText(QStringView text) {
    return text.toString();
}
QByteArray ownedText(QByteArrayView bytes) {
    return bytes.toByteArray();
}
const QString& ownedText(const QString& text) {
    return text;
}
const QByteArray& ownedText(const QByteArray& bytes) {
    return bytes;
}

void appendCased(QString& made, QString piece, CaseState& state) {
    made += state.changesText() ? state.apply(std::move(piece)) : piece;
}

// Bytes that are not UTF-8 keep their place through the change of case, as paths keep them.
void appendCased(QByteArray& made, const QByteArray& piece, CaseState& state) {
    if (!state.changesText() || piece.isEmpty()) {
        made += piece;
        return;
    }
    const QString text = state.apply(pathFromNative(piece));
    made += nativePath(text).value_or(text.toUtf8());
}

// A group's text padded with zeros to `width` digits, where it is a number.
std::optional<QString> paddedNumber(const QString& captured, int width) {
    if (captured.isEmpty() || !std::all_of(captured.cbegin(), captured.cend(),
                                           [](QChar unit) { return unit >= u'0' && unit <= u'9'; }))
        return std::nullopt;
    return captured.rightJustified(width, u'0');
}
std::optional<QByteArray> paddedNumber(const QByteArray& captured, int width) {
    if (captured.isEmpty() || !std::all_of(captured.cbegin(), captured.cend(),
                                           [](char unit) { return unit >= '0' && unit <= '9'; }))
        return std::nullopt;
    return captured.rightJustified(width, '0');
}

// A time as strftime() writes it in this format.
QString formattedTime(const std::tm& time, const QString& format) {
    const QByteArray pattern = format.toLocal8Bit();
    std::vector<char> buffer(256);
    for (int attempt = 0; attempt < 5; ++attempt) {
        const size_t written =
            std::strftime(buffer.data(), buffer.size(), pattern.constData(), &time);
        // 0 is also an empty text (%p in some languages): a larger buffer tells the two apart.
        if (written > 0 || buffer.size() > 4096)
            return QString::fromLocal8Bit(buffer.data(), static_cast<qsizetype>(written));
        buffer.resize(buffer.size() * 4);
    }
    return {};
}

Failure lacking(FailureKind kind, QString subject = {}) {
    return Failure{kind, 0, std::move(subject)};
}

// What a field of the file's facts puts in a name, or what the file lacks for it.
std::variant<QString, Failure> factText(const Part& part, const RenameRule::FileContext& context) {
    using Field = Template::Field;
    const FileFacts* facts = context.facts;
    const auto tag = [&](QString FileFacts::Tags::*member,
                         const QString& which) -> std::variant<QString, Failure> {
        if (!facts || !facts->tags || ((*facts->tags).*member).isEmpty())
            return lacking(FailureKind::FileLacksTag, which);
        return (*facts->tags).*member;
    };
    switch (part.field) {
    case Field::Name:
    case Field::Ext:
        return QString();
    case Field::Parent:
        return context.parent;
    case Field::Modified: {
        if (!facts || !facts->status)
            return lacking(FailureKind::NoLongerExists);
        std::tm local{};
        const time_t seconds = facts->status->modified.tv_sec;
        if (!::localtime_r(&seconds, &local))
            return lacking(FailureKind::NoLongerExists);
        return formattedTime(local, part.text);
    }
    case Field::Taken:
        if (!facts || facts->taken == FileFacts::Taken::NotImage)
            return lacking(FailureKind::FileNotAnImage);
        if (facts->taken == FileFacts::Taken::NoDate)
            return lacking(FailureKind::FileLacksDateTaken);
        return formattedTime(facts->takenAt, part.text);
    case Field::Artist:
        return tag(&FileFacts::Tags::artist, QStringLiteral("artist"));
    case Field::Album:
        return tag(&FileFacts::Tags::album, QStringLiteral("album"));
    case Field::Title:
        return tag(&FileFacts::Tags::title, QStringLiteral("title"));
    case Field::Track:
        if (!facts || !facts->tags || facts->tags->track == 0)
            return lacking(FailureKind::FileLacksTag, QStringLiteral("track"));
        return counterText(facts->tags->track, part.width);
    case Field::Year:
        if (!facts || !facts->tags || facts->tags->year == 0)
            return lacking(FailureKind::FileLacksTag, QStringLiteral("year"));
        return QString::number(facts->tags->year);
    }
    return QString();
}

// Where a name's last extension begins: at its last dot, unless that is the first character (a
// hidden name) or there is none; the name's end then.
qsizetype extensionAt(QStringView name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? dot : name.size();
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
    rule.m_step = options.step;
    if (!options.pattern) {
        // Case escapes change what a pattern's replacement puts in; a plain replacement is put in
        // as typed, which is not what \U asks for.
        if (const qsizetype at = firstCaseEscape(replace); at >= 0)
            return problem(RuleProblem::Kind::CaseWithoutPattern, replace.sliced(at, 2), at);
    }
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
    rule.m_wanted = made->wanted;
    rule.m_asksOfFiles = made->asksOfFiles;
    rule.m_template = std::move(made);
    return rule;
}

std::variant<RenameRule, RuleProblem> RenameRule::fromCommandLine(const QStringList& finds,
                                                                  const QStringList& replaces,
                                                                  MatchMode mode,
                                                                  const RuleOptions& options) {
    // Made from the last to the first, each holding the one after it.
    std::shared_ptr<const RenameRule> then;
    FileFactsWanted wanted = 0;
    bool asksOfFiles = false;
    for (qsizetype index = std::min(finds.size(), replaces.size()) - 1; index >= 0; --index) {
        std::variant<RenameRule, RuleProblem> made =
            fromCommandLine(finds[index], replaces[index], mode, options);
        if (auto* wrong = std::get_if<RuleProblem>(&made)) {
            wrong->rule = static_cast<int>(index);
            return *wrong;
        }
        auto& rule = std::get<RenameRule>(made);
        wanted |= rule.m_wanted;
        asksOfFiles = asksOfFiles || rule.m_asksOfFiles;
        if (index == 0) {
            rule.m_then = std::move(then);
            for (const QString& glob : options.include)
                rule.m_include.push_back(nativePath(glob).value_or(glob.toUtf8()));
            for (const QString& glob : options.exclude)
                rule.m_exclude.push_back(nativePath(glob).value_or(glob.toUtf8()));
            rule.m_order = options.order;
            rule.m_reverse = options.reverse;
            if (options.order == FileOrder::Modified || options.order == FileOrder::Size)
                wanted |= static_cast<unsigned>(FileFact::Status);
            else if (options.order == FileOrder::Taken)
                wanted |= static_cast<unsigned>(FileFact::Taken);
            rule.m_wanted = wanted;
            rule.m_asksOfFiles = asksOfFiles || wanted != 0;
            return rule;
        }
        rule.m_then = std::move(then);
        then = std::make_shared<const RenameRule>(std::move(rule));
    }
    return RenameRule();
}

std::optional<RuleProblem> RenameRule::whyNumbersDoNotFit(qsizetype count) const {
    if (m_then) {
        if (std::optional<RuleProblem> further = m_then->whyNumbersDoNotFit(count))
            return further;
    }
    if (!m_template || m_template->narrowest == 0 || count == 0)
        return std::nullopt;
    const qint64 last = counterValue(m_start + count - 1);
    if (QString::number(last).size() <= m_template->narrowest)
        return std::nullopt;
    return problem(RuleProblem::Kind::CounterTooLarge, QString::number(last),
                   m_template->narrowest);
}

bool RenameRule::numbersNames() const {
    return (m_template && m_template->counted) || (m_then && m_then->numbersNames());
}

bool RenameRule::selects(const ListedName& file) const {
    if (m_include.isEmpty() && m_exclude.isEmpty())
        return true;
    // The shell's own matching: a leading dot is matched only by a dot, as `ls *` leaves hidden
    // names out.
    const QByteArray name = file.nativeName();
    const auto matches = [&](const QByteArray& glob) {
        return ::fnmatch(glob.constData(), name.constData(), FNM_PERIOD) == 0;
    };
    if (!m_include.isEmpty() && std::none_of(m_include.cbegin(), m_include.cend(), matches))
        return false;
    return std::none_of(m_exclude.cbegin(), m_exclude.cend(), matches);
}

bool RenameRule::before(const ListedName& a, const ListedName& b, FileFactsReader* facts) const {
    // Reversed, the whole order is: the files without a key come first.
    const ListedName& first = m_reverse ? b : a;
    const ListedName& second = m_reverse ? a : b;
    if (m_order == FileOrder::Name || !facts)
        return FileList::listedBefore(first, second);
    using Key = std::tuple<qint64, qint64, qint64, qint64, qint64, qint64>;
    // The key of each, where it has one; files without one come after those with one.
    const auto key = [this](const FileFacts& of) -> std::optional<Key> {
        switch (m_order) {
        case FileOrder::Name:
            return std::nullopt;
        case FileOrder::Modified:
            if (!of.status)
                return std::nullopt;
            return Key{of.status->modified.tv_sec, of.status->modified.tv_nsec, 0, 0, 0, 0};
        case FileOrder::Size:
            if (!of.status)
                return std::nullopt;
            return Key{of.status->size, 0, 0, 0, 0, 0};
        case FileOrder::Taken: {
            if (of.taken != FileFacts::Taken::Found)
                return std::nullopt;
            const std::tm& at = of.takenAt;
            return Key{at.tm_year, at.tm_mon, at.tm_mday, at.tm_hour, at.tm_min, at.tm_sec};
        }
        }
        return std::nullopt;
    };
    const std::optional<Key> keyA = key(facts->of(first));
    const std::optional<Key> keyB = key(facts->of(second));
    if (keyA && keyB && *keyA != *keyB)
        return *keyA < *keyB;
    if (keyA.has_value() != keyB.has_value())
        return keyA.has_value();
    return FileList::listedBefore(first, second);
}

bool RenameRule::changes(const ListedName& file) const {
    if (!selects(file))
        return false;
    // What the first rule leaves, a later one may change: each file is named, and those that
    // come out as they were are left out then.
    if (m_then)
        return true;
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
// two of the subject's code units in that form; the template's texts through `partText`, and
// what is made as text (counters, fields) through `fromText`. Nothing where the pattern gave up
// on the name; the present name, and in `refused` why, where the file lacks what a field asks.
template <typename Made, typename Piece, typename PartText, typename FromText>
std::optional<Made> RenameRule::replaceFound(QStringView subject, SubjectText text, Piece piece,
                                             PartText partText, FromText fromText, qint64 number,
                                             const FileContext& context,
                                             std::optional<Failure>& refused) const {
    using Field = Template::Field;
    Made made;
    qsizetype copied = 0;
    // Where the extension begins, found where a field first asks.
    qsizetype extension = -1;
    const auto extensionStart = [&] {
        if (extension < 0)
            extension = extensionAt(subject);
        return extension;
    };
    const auto outcome = forEachFound(subject, text, m_mode, [&](const Found& match) {
        made += piece(copied, match.start());
        copied = match.end();
        if (refused)
            return;
        // Case escapes change what the replacement puts in, and nothing else.
        CaseState letterCase;
        const auto add = [&](const auto& inserted) {
            if (letterCase.changesText())
                appendCased(made, ownedText(inserted), letterCase);
            else
                made += inserted;
        };
        for (const Part& part : m_template->parts) {
            switch (part.kind) {
            case Part::Kind::Text:
                add(partText(part));
                break;
            case Part::Kind::Group:
                if (match.start(part.group) >= 0)
                    add(piece(match.start(part.group), match.end(part.group)));
                break;
            case Part::Kind::Counter:
                add(fromText(counterText(counterValue(number), part.width)));
                break;
            case Part::Kind::PaddedGroup: {
                const Made captured =
                    match.start(part.group) >= 0
                        ? ownedText(piece(match.start(part.group), match.end(part.group)))
                        : Made();
                std::optional<Made> padded = paddedNumber(captured, part.width);
                if (!padded) {
                    refused = lacking(FailureKind::GroupNotANumber,
                                      QStringLiteral("$%1").arg(part.group));
                    return;
                }
                add(std::move(*padded));
                break;
            }
            case Part::Kind::Field:
                if (part.field == Field::Name) {
                    add(piece(0, extensionStart()));
                } else if (part.field == Field::Ext) {
                    add(piece(extensionStart(), subject.size()));
                } else {
                    std::variant<QString, Failure> fact = factText(part, context);
                    if (auto* failure = std::get_if<Failure>(&fact)) {
                        refused = std::move(*failure);
                        return;
                    }
                    add(fromText(std::get<QString>(fact)));
                }
                break;
            case Part::Kind::Case:
                letterCase.take(part.letterCase);
                break;
            }
        }
    });
    if (outcome == CompiledPattern::Outcome::GaveUp)
        return std::nullopt;
    made += piece(copied, subject.size());
    return made;
}

std::optional<QString> RenameRule::newText(QStringView name, qint64 number, SubjectText text,
                                           const FileContext& context,
                                           std::optional<Failure>& refused) const {
    if (!searches()) {
        if (!m_literal)
            return MakeNewName(name, QStringView(), m_replace, m_mode);
        return MakeNewName(name, *m_literal, m_replace, m_mode);
    }
    return replaceFound<QString>(
        name, text, [&](qsizetype start, qsizetype end) { return name.sliced(start, end - start); },
        [](const Part& part) -> const QString& { return part.text; },
        [](const QString& made) { return made; }, number, context, refused);
}

std::optional<QByteArray> RenameRule::newNative(const ListedName& file, qint64 number,
                                                const FileContext& context,
                                                std::optional<Failure>& refused) const {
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
        [](const QString& text) { return nativePath(text).value_or(text.toUtf8()); }, number,
        context, refused);
}

std::optional<NewName> RenameRule::newName(const ListedName& file, qint64 number,
                                           FileFactsReader* facts) const {
    FileContext context;
    if (facts && m_asksOfFiles) {
        context.parent = facts->folderName();
        if (m_wanted != 0)
            context.facts = &facts->of(file);
    }
    std::optional<NewName> made = ownNewName(file, number, context);
    for (const RenameRule* next = m_then.get(); next && made && !made->refused;
         next = next->m_then.get()) {
        // The name made so far, as a name made in memory, with its bytes where they were made.
        ListedName step;
        step.name = made->text;
        step.type = file.type;
        step.inode = file.inode;
        if (made->bytes == NewName::Bytes::Made) {
            step.bytes = made->native;
            decodeFileName(made->native, &step.exact);
        }
        std::optional<NewName> further = next->ownNewName(step, number, context);
        if (further && made->bytes == NewName::Bytes::NotExact && !further->refused)
            further->bytes = NewName::Bytes::NotExact;
        made = std::move(further);
    }
    if (made && made->refused) {
        // No name made: the line shows the present name.
        made->text = file.name.toString();
        made->native = file.nativeName();
        made->bytes = NewName::Bytes::Made;
    }
    return made;
}

std::optional<NewName> RenameRule::ownNewName(const ListedName& file, qint64 number,
                                              const FileContext& context) const {
    std::optional<Failure> refused;
    if (makesBytesFirst(file)) {
        std::optional<QByteArray> native = newNative(file, number, context, refused);
        if (!native)
            return std::nullopt;
        QString text = decodeFileName(*native);
        return NewName{std::move(text), std::move(*native), NewName::Bytes::Made,
                       std::move(refused)};
    }
    std::optional<QString> text = newText(file.name, number, textOf(file), context, refused);
    if (!text)
        return std::nullopt;
    if (refused || file.decodesExactly())
        return NewName{std::move(*text), {}, NewName::Bytes::OfText, std::move(refused)};
    // The shown name stands for bytes that are not UTF-8: the rule, which has no pattern and
    // always makes a name, is applied to those bytes, which are the new name's only where they
    // read as the name the user sees.
    QByteArray native = newNative(file, number, context, refused).value_or(QByteArray());
    if (decodeFileName(native) != *text)
        return NewName{std::move(*text), {}, NewName::Bytes::NotExact, {}};
    return NewName{std::move(*text), std::move(native), NewName::Bytes::Made, {}};
}
