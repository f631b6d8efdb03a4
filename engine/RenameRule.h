#pragma once

#include "engine/CompiledPattern.h"
#include "engine/FileFacts.h"
#include "engine/NameRules.h"
#include "platform/Failure.h"
#include "platform/FileList.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <variant>

// Why the find text or the replacement of a rule from the command line cannot be used.
struct RuleProblem {
    enum class Kind {
        InvalidPattern,     // detail: what the pattern engine says; at: where in the pattern
        PatternNotUtf8,     // a pattern is text: it cannot hold bytes that are not UTF-8
        NoSuchGroup,        // detail: the reference as written ("$3", "$10", "${year}"); at: where
        LoneDollar,         // at: where in the replacement
        LoneBrace,          // detail: the brace; at: where in the replacement
        UnknownField,       // detail: the field as written ("{x}"); at: where
        CounterTooLarge,    // detail: the number that overflows
        BadTimeFormat,      // detail: the field as written ("{mtime:%Q}"); at: where
        CaseWithoutPattern, // detail: the escape as written ("\\U"); at: where
    };
    Kind kind = Kind::InvalidPattern;
    QString detail;
    qsizetype at = -1;
    int rule = 0; // which of the find texts and replacements given, from 0
};

// The order of a plan, its counters and its batch: the file view's natural order of names, or
// the files' modification times, sizes or dates taken (oldest and smallest first; the names'
// order among equals, and after them the files that have none), perhaps reversed.
enum class FileOrder { Name, Modified, Size, Taken };

// What a rule from the command line may add to the window's.
struct RuleOptions {
    bool pattern = false;    // the find text is a Perl-compatible regular expression
    bool ignoreCase = false; // letters match in either case, by Unicode case folding
    qint64 start = 1;        // the number of the first file, for the counters of a pattern
    qint64 step = 1;         // what the counters add from one file to the next
    // Globs as the shell matches them against a name; a file is taken where it matches one of
    // `include` (or there is none) and none of `exclude`.
    QStringList include;
    QStringList exclude;
    FileOrder order = FileOrder::Name;
    bool reverse = false;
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
    // Why the replacement makes no name for this file: it lacks what the replacement asks of it
    // (a date taken, a tag, a number in a group); text and bytes are then the present name's.
    std::optional<Failure> refused;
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
    // Several find texts and replacements, paired in order, applied in turn to each name, each to
    // the name the one before made; the options go for all of them. The replacement of a pattern
    // may also hold case escapes (\L, \U up to \E or its end, \u, \l for the next character),
    // the name's parts ({name}, {ext}, {parent}), the file's facts ({mtime:FORMAT},
    // {taken:FORMAT}, {artist}, {album}, {title}, {track}, {track:WIDTH}, {year}) and a group's
    // number padded ({$1:3}).
    static std::variant<RenameRule, RuleProblem> fromCommandLine(const QStringList& finds,
                                                                 const QStringList& replaces,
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
    bool mayKeepName() const { return searches() || m_then; }
    // Whether the file is among those the rule takes (its include and exclude globs).
    bool selects(const ListedName& file) const;
    // What the rule reads of the files beyond their names; a plan that is given none of it reads
    // nothing and names no file by it.
    FileFactsWanted factsWanted() const { return m_wanted; }
    // Whether the rule asks for the files' folder or facts: a plan then reads them with a
    // FileFactsReader.
    bool asksOfFiles() const { return m_asksOfFiles; }
    // Whether the rule orders the files otherwise than the file view does.
    bool ordersFiles() const { return m_order != FileOrder::Name || m_reverse; }
    // Whether `a` comes before `b` in the rule's order.
    bool before(const ListedName& a, const ListedName& b, FileFactsReader* facts) const;
    // Whether the new names hold the files' numbers, so that what a name comes out as hangs on
    // its place among the names that change.
    bool numbersNames() const;
    // The name the rule gives the file that has the given number, or nothing where the pattern
    // gave up on the name (CompiledPattern's limits), which no part of the name is made from.
    // What the rule asks of the file beyond its name comes from `facts`.
    std::optional<NewName> newName(const ListedName& file, qint64 number = 0,
                                   FileFactsReader* facts = nullptr) const;
    // Whether the rule's texts hold bytes that are not UTF-8: it then works on the bytes of every
    // name, and the text of a new name is what its bytes read as.
    bool worksOnBytes() const { return m_onBytes; }

    struct Template; // the replacement of a pattern, read once
    // What a replacement may ask of the file it names, beyond the name.
    struct FileContext {
        const FileFacts* facts = nullptr;
        QString parent;
    };

private:
    // The name this rule alone makes, without the rules after it.
    std::optional<NewName> ownNewName(const ListedName& file, qint64 number,
                                      const FileContext& context) const;
    // The number the counters show for the file that takes `number`.
    qint64 counterValue(qint64 number) const { return m_start + (number - m_start) * m_step; }
    // Whether the new name of this file is made as bytes, its text read from them: where the
    // rule works on bytes, and for a pattern, where the name is not UTF-8.
    bool makesBytesFirst(const ListedName& file) const {
        return m_onBytes || (searches() && !file.decodesExactly());
    }
    // Whether the file's name is known to be valid UTF-16, as a pattern may be told.
    static SubjectText textOf(const ListedName& file);
    // The new name made from the name's text; valid UTF-16 where `text` says the name is.
    std::optional<QString> newText(QStringView name, qint64 number, SubjectText text,
                                   const FileContext& context,
                                   std::optional<Failure>& refused) const;
    // The new name made from the bytes of the file's present name.
    std::optional<QByteArray> newNative(const ListedName& file, qint64 number,
                                        const FileContext& context,
                                        std::optional<Failure>& refused) const;
    template <typename Made, typename Piece, typename PartText, typename FromText>
    std::optional<Made> replaceFound(QStringView subject, SubjectText text, Piece piece,
                                     PartText partText, FromText fromText, qint64 number,
                                     const FileContext& context,
                                     std::optional<Failure>& refused) const;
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
    qint64 m_step = 1;
    // The rule applied next to the name this one makes; none for the last.
    std::shared_ptr<const RenameRule> m_then;
    // Of the whole chain, kept by its first rule.
    QList<QByteArray> m_include;
    QList<QByteArray> m_exclude;
    FileOrder m_order = FileOrder::Name;
    bool m_reverse = false;
    FileFactsWanted m_wanted = 0;
    bool m_asksOfFiles = false;
};
