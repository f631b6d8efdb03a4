#pragma once

#include "engine/CompiledPattern.h"
#include "engine/NameRules.h"
#include "platform/FileList.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <variant>

// Why the find text or the replacement of a rule from the command line cannot be used.
struct RuleProblem {
    enum class Kind {
        InvalidPattern,  // detail: what the pattern engine says; at: where in the pattern
        PatternNotUtf8,  // a pattern is text: it cannot hold bytes that are not UTF-8
        NoSuchGroup,     // detail: the reference as written ("$3", "$10", "${year}"); at: where
        LoneDollar,      // at: where in the replacement
        LoneBrace,       // detail: the brace; at: where in the replacement
        UnknownField,    // detail: the field as written ("{x}"); at: where
        CounterTooLarge, // detail: the number that overflows
    };
    Kind kind = Kind::InvalidPattern;
    QString detail;
    qsizetype at = -1;
};

// What a rule from the command line may add to the window's.
struct RuleOptions {
    bool pattern = false;    // the find text is a Perl-compatible regular expression
    bool ignoreCase = false; // letters match in either case, by Unicode case folding
    qint64 start = 1;        // the number of the first file, for the counters of a pattern
};

// A name a rule makes: its text, and its bytes.
struct NewName {
    enum class Bytes {
        OfText,   // the text's UTF-8
        Made,     // `native`, made from the bytes of the present name
        NotExact, // none: the present name is not UTF-8 and its bytes give no name that reads as
                  // the text
    };
    QString text;
    QByteArray native;
    Bytes bytes = Bytes::OfText;
};

// How the new names of a plan are made: the find text, prepared once for every name, the text put
// in its place and which occurrences are replaced. The plan holds one and asks it of each file.
class RenameRule {
public:
    // The rule that changes no name.
    RenameRule() = default;
    // The window's rule: the find text found as NameRules.h describes, case and all, or, where it
    // is empty, the replacement put in front of every name.
    RenameRule(const QString& find, const QString& replace, MatchMode mode);
    // A rule from the command line. Its texts keep bytes that are not UTF-8 as NativePath.h keeps
    // them in paths; a find text or replacement holding such bytes is matched and put in as bytes.
    // With a pattern, the replacement may hold $1, $10 (all the digits are the group's number),
    // ${10}, ${name}, $$, the counters {n} and {n:WIDTH}, and {{ and }} for braces.
    static std::variant<RenameRule, RuleProblem> fromCommandLine(const QString& find,
                                                                 const QString& replace,
                                                                 MatchMode mode,
                                                                 const RuleOptions& options);

    const QString& findText() const { return m_find; }
    const QString& replaceText() const { return m_replace; }
    MatchMode mode() const { return m_mode; }
    // The number the counters give the first file of a plan.
    qint64 firstNumber() const { return m_start; }
    // Why the numbers of `count` files numbered in turn from the first number do not fit the
    // widths the replacement gives them, or nothing.
    std::optional<RuleProblem> whyNumbersDoNotFit(qsizetype count) const;

    // Whether the rule may give the file another name: for a pattern (and a find text that
    // ignores case), whether it finds something in the name, which may yet come out as it was,
    // or gives up on the name, which the plan then refuses.
    bool changes(const ListedName& file) const;
    // Whether a name that changes() may come out as it was all the same.
    bool mayKeepName() const { return searches(); }
    // Whether the new names hold the files' numbers, so that what a name comes out as hangs on
    // its place among the names that change.
    bool numbersNames() const;
    // The name the rule gives the file that has the given number, or nothing where the pattern
    // gave up on the name (CompiledPattern's limits), which no part of the name is made from.
    std::optional<NewName> newName(const ListedName& file, qint64 number = 0) const;
    // Whether the rule's texts hold bytes that are not UTF-8: it then works on the bytes of every
    // name, and the text of a new name is what its bytes read as.
    bool worksOnBytes() const { return m_onBytes; }

    struct Template; // the replacement of a pattern, read once

private:
    // Whether the new name of this file is made as bytes, its text read from them: where the
    // rule works on bytes, and for a pattern, where the name is not UTF-8.
    bool makesBytesFirst(const ListedName& file) const {
        return m_onBytes || (searches() && !file.decodesExactly());
    }
    // Whether the file's name is known to be valid UTF-16, as a pattern may be told.
    static SubjectText textOf(const ListedName& file);
    // The new name made from the name's text; valid UTF-16 where `text` says the name is.
    std::optional<QString> newText(QStringView name, qint64 number, SubjectText text) const;
    // The new name made from the bytes of the file's present name.
    std::optional<QByteArray> newNative(const ListedName& file, qint64 number) const;
    template <typename Made, typename Piece, typename PartText, typename Counter>
    std::optional<Made> replaceFound(QStringView subject, SubjectText text, Piece piece,
                                     PartText partText, Counter counter) const;
    // Whether new names are made from what a search finds: a pattern, or a find text that
    // ignores case. Each is replaced by the template, as a pattern's matches are.
    bool searches() const { return m_pattern.has_value() || m_ignoresCase; }
    template <typename Replace>
    CompiledPattern::Outcome forEachFound(QStringView subject, SubjectText text, MatchMode mode,
                                          Replace replace) const;

    QString m_find;
    QString m_replace;
    MatchMode m_mode = MatchMode::AllOccurrences;
    // The window's way of finding, or with m_ignoresCase the same ignoring case; none for an
    // empty find.
    std::optional<LiteralFind> m_literal;
    bool m_ignoresCase = false;
    QByteArray m_findNative;
    QByteArray m_replaceNative;
    bool m_onBytes = false;
    qint64 m_start = 1;
    // A pattern; none for a find text.
    std::optional<CompiledPattern> m_pattern;
    // The form of the pattern's text, which names are brought to before it is matched.
    std::optional<QString::NormalizationForm> m_patternForm;
    std::shared_ptr<const Template> m_template;
};
