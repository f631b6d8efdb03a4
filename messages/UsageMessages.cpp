/*
 * Builds the sentences the program prints when it refuses a command line for a rename or undo, or
 * cannot start its window. Each function returns one fixed QString and fills in its arguments with
 * QString::arg. Text the user typed goes through shellQuotedText, paths go through quotedPath, and
 * counts go through countText. Only ruleProblemText and the file's private entryNatureText choose
 * between several sentences, by the kind field of the value they are given. Nothing is stored
 * between calls, so the functions may be called in any order.
 */
#include "messages/UsageMessages.h"

#include "engine/RenameRule.h"
#include "messages/FailureText.h"
#include "messages/TextParts.h"
#include "platform/EntryNature.h"
#include "platform/Failure.h"

#include <algorithm>

QString findWithoutReplaceText(RenameOption given) {
    switch (given) {
    case RenameOption::Find:
        return QStringLiteral("--find needs --replace as well (--replace '' removes what is "
                              "found).");
    case RenameOption::Replace:
        return QStringLiteral("--replace needs --find as well (--find '' puts the replacement in "
                              "front of every name).");
    }
    // Reached only for a value outside the two enumerators, and then yields an empty string.
    return {};
}

// option is the name without its dashes: "first" yields "--first goes only with --find and
// --replace."
QString optionNeedsFindText(const QString& option) {
    return QStringLiteral("--%1 goes only with --find and --replace.").arg(option);
}

// The multi-line literal is one sentence, and the single %1 is filled by the chained arg below.
QString optionNotWithUndoText(const QString& option) {
    return QStringLiteral("--%1 goes only with --find and --replace: --undo takes --dry-run and "
                          "--json alone.")
        .arg(option);
}

QString optionGivenTwiceText(const QString& option) {
    return QStringLiteral("--%1 was given more than once.").arg(option);
}

QString dryRunWithYesText() {
    return QStringLiteral("--dry-run and --yes cannot go together: a dry run renames nothing.");
}

QString dryRunWithUpToStopText() {
    return QStringLiteral("--dry-run and --up-to-stop cannot go together: a dry run renames "
                          "nothing.");
}

QString startWithoutRegexText() {
    return QStringLiteral("--start goes only with --regex, whose replacement numbers the files "
                          "with {n}.");
}

// given is shown as the user typed it; the range named in the sentence is text only and is not
// checked here.
QString badStartText(const QString& given) {
    return QStringLiteral("--start takes a whole number from 0 to 999999999999, not %1.")
        .arg(shellQuotedText(given));
}

QString stepWithoutRegexText() {
    return QStringLiteral("--step goes only with --regex, whose replacement numbers the files "
                          "with {n}.");
}

QString badStepText(const QString& given) {
    return QStringLiteral("--step takes a whole number from 1 to 999999999, not %1.")
        .arg(shellQuotedText(given));
}

QString badSortText(const QString& given) {
    return QStringLiteral("--sort takes name, mtime, size or taken, not %1.")
        .arg(shellQuotedText(given));
}

// The counts may differ in either direction; the sentence names both, so the user sees which
// option is short.
QString findsAndReplacesUnpairedText(qsizetype finds, qsizetype replaces) {
    // Small counts become words. For example, finds 1 and replaces 2 read "--find was given once
    // and --replace twice", while 3 becomes countText of 3 followed by " times".
    const auto times = [](qsizetype count) {
        if (count <= 2)
            return count == 1 ? QStringLiteral("once") : QStringLiteral("twice");
        return QStringLiteral("%1 times").arg(countText(count));
    };
    // The two-argument arg fills %1 and %2 in one pass, so a "%2" inside the first filled text is
    // never replaced again.
    return QStringLiteral("--find was given %1 and --replace %2: each --find takes the "
                          "--replace that comes in the same place, one rule each.")
        .arg(times(finds), times(replaces));
}

QString badColourText(const QString& given) {
    return QStringLiteral("--color takes auto, always or never, not %1.")
        .arg(shellQuotedText(given));
}

QString undoWithFindText() {
    return QStringLiteral("--undo cannot go with --find: it undoes the last batch, and renames "
                          "nothing else.");
}

QString bothUndosText() {
    return QStringLiteral("--undo and --undo-in-window cannot go together: both undo the last "
                          "batch, one in a terminal, the other in boxes.");
}

QString windowProgramUsageText() {
    return QStringLiteral("tolvane-window takes a FOLDER or --undo-in-window, and no more: tolvane "
                          "answers every other command line.");
}

QString windowNotStartedText(const QString& program, const Failure& why) {
    return QStringLiteral("The window cannot be started: its program %1 cannot be run: %2.")
        .arg(quotedPath(program), failureText(why));
}

QString ruleProblemText(const RuleProblem& problem, const QString& pattern) {
    using Kind = RuleProblem::Kind;
    switch (problem.kind) {
    case Kind::InvalidPattern: {
        // at is a position in the pattern. At 0 or below the error is "at its start"; otherwise
        // the first at characters are quoted, so pattern "ab(c" with at 3 reads "after 'ab('".
        // std::min keeps first() within the pattern when at runs past its end.
        const QString where = problem.at <= 0 ? QStringLiteral("at its start")
                                              : QStringLiteral("after %1")
                                                    .arg(shellQuotedText(QStringView(pattern).first(
                                                        std::min(problem.at, pattern.size()))));
        // One multi-argument arg call, so a % sign in the user's pattern or in the detail is never
        // taken for a placeholder.
        return QStringLiteral("the pattern %1 is not valid: %2, %3.")
            .arg(shellQuotedText(pattern), problem.detail, where);
    }
    case Kind::PatternNotUtf8:
        return QStringLiteral("--find holds bytes that are not UTF-8, which --regex and "
                              "--ignore-case cannot match; without them, --find matches such "
                              "bytes exactly.");
    case Kind::NoSuchGroup: {
        // "$10" is group 10: where the user meant group 1 and then a 0, say how to write that.
        const QStringView digits =
            problem.detail.startsWith(u'$') ? QStringView(problem.detail).sliced(1) : QStringView();
        // At least two characters, all ASCII digits. "$10" qualifies, while "$1" and "${x}" do
        // not.
        const bool severalDigits =
            digits.size() > 1 && std::all_of(digits.begin(), digits.end(),
                                             [](QChar c) { return c >= u'0' && c <= u'9'; });
        if (severalDigits) {
            // For detail "$10" this reads "${1}0 is group 1 followed by 0": the first digit goes
            // in braces and the rest follow.
            return QStringLiteral("--replace refers to %1, but the pattern has no group of that "
                                  "number: all the digits after $ are the group's; ${%2}%3 is "
                                  "group %2 followed by %3, and $$ is a dollar sign.")
                .arg(problem.detail, digits.first(1), digits.sliced(1));
        }
        return QStringLiteral("--replace refers to %1, but the pattern has no group of that "
                              "number or name; $$ is a dollar sign.")
            .arg(problem.detail);
    }
    case Kind::LoneDollar:
        // at counts from 0, so adding 1 gives the character number a user counts from 1: at 0 is
        // character 1.
        return QStringLiteral("--replace has a $ at character %1 that is followed by none of a "
                              "digit, {name} and $: $$ is a dollar sign.")
            .arg(countText(problem.at + 1));
    case Kind::LoneBrace:
        // detail holds the brace itself, and the position is shown from 1 as above.
        return QStringLiteral("--replace has a lone %1 at character %2: {{ and }} are braces, "
                              "{n} and {n:3} number the files.")
            .arg(problem.detail)
            .arg(countText(problem.at + 1));
    case Kind::UnknownField:
        return QStringLiteral("--replace has %1 at character %2, which is no counter and no "
                              "field: {n} and {n:3} number the files, {$1:3} pads group 1; "
                              "{name}, {ext}, {parent}, {mtime:FORMAT}, {taken:FORMAT}, "
                              "{artist}, {album}, {title}, {track}, {track:2} and {year} are the "
                              "fields; {{ and }} are braces.")
            .arg(problem.detail)
            .arg(countText(problem.at + 1));
    case Kind::BadTimeFormat:
        return QStringLiteral("--replace has %1 at character %2, whose FORMAT is not one date "
                              "and strftime write: each % is followed by a conversion, as in "
                              "%Y-%m-%d or %H.%M.%S.")
            .arg(problem.detail)
            .arg(countText(problem.at + 1));
    // Both --regex and a pattern are needed before such a sequence means a case change.
    case Kind::CaseWithoutPattern:
        return QStringLiteral("--replace has %1 at character %2, which changes case only in the "
                              "replacement of a pattern: add --regex (and a pattern to --find), "
                              "or write \\\\ for a backslash.")
            .arg(problem.detail)
            .arg(countText(problem.at + 1));
    case Kind::CounterTooLarge:
        // Here at is the counter's digit count, not a position, so no 1 is added; both %1 take it.
        // For example, at 3 with detail "1000" reads "{n:3} cannot hold 1000 in 3 digits".
        return QStringLiteral("the counter {n:%1} cannot hold %2 in %1 digits; nothing was "
                              "renamed. Give the counter more digits or a smaller --start.")
            .arg(problem.at)
            .arg(problem.detail);
    }
    return {};
}

QString folderAmongFilesText(const QString& path, bool link) {
    // link only picks the wording; the path is quoted the same way in both sentences.
    return (link ? QStringLiteral("%1 is a symbolic link to a folder: give one FOLDER, or only "
                                  "FILEs of one folder.")
                 : QStringLiteral("%1 is a folder: give one FOLDER, or only FILEs of one folder."))
        .arg(quotedPath(path));
}

QString filesInTwoFoldersText(const QString& first, const QString& second) {
    return QStringLiteral("the FILEs given lie in %1 and in %2: one batch renames in one "
                          "folder.")
        .arg(quotedPath(first), quotedPath(second));
}

namespace {

// What an entry that is no file is, after "is": "a named pipe", "a symbolic link to a
// socket", "a dangling symbolic link (what it points to is not there)".
QString entryNatureText(const EntryNature& nature) {
    using Kind = EntryNature::Kind;
    QString what;
    // The first six kinds only set what and fall through to the end, where a link gets its prefix.
    // Nothing and Unreachable return at once, so that prefix never applies to them.
    switch (nature.kind) {
    case Kind::File:
        what = QStringLiteral("a file");
        break;
    case Kind::Folder:
        what = QStringLiteral("a folder");
        break;
    case Kind::Fifo:
        what = QStringLiteral("a named pipe");
        break;
    case Kind::Socket:
        what = QStringLiteral("a socket");
        break;
    case Kind::Device:
        what = QStringLiteral("a device");
        break;
    case Kind::Other:
        what = QStringLiteral("neither a file nor a folder");
        break;
    case Kind::Nothing:
        return QStringLiteral("a dangling symbolic link (what it points to is not there)");
    case Kind::Unreachable:
        // The errno kept in nature is turned into a Failure and worded like any other failure.
        return QStringLiteral("a symbolic link that cannot be followed (%1)")
            .arg(failureText(failureFromErrno(nature.error)));
    }
    return nature.link ? QStringLiteral("a symbolic link to %1").arg(what) : what;
}

} // namespace

QString notAFileText(const QString& path, const EntryNature& nature) {
    return QStringLiteral("%1 is %2: only files and links to files are renamed.")
        .arg(quotedPath(path), entryNatureText(nature));
}

QString missingFileText(const QString& path, bool givenAlone) {
    // givenAlone widens the sentence to a folder, since a lone path may have been meant as the
    // FOLDER.
    return (givenAlone ? QStringLiteral("The file or folder %1 does not exist.")
                       : QStringLiteral("The file %1 does not exist."))
        .arg(quotedPath(path));
}

QString unmatchedPatternText(const QString& given) {
    return QStringLiteral("No file matches %1: the shell passed the pattern as it is.")
        .arg(quotedPath(given));
}

QString foldersGivenText(qsizetype given) {
    // The count comes through countText; the sentence is worded for more than one.
    return QStringLiteral("only one FOLDER can be opened; %1 were given.").arg(countText(given));
}

QString emptyFolderGivenText() {
    return QStringLiteral("the FOLDER given is empty.");
}

QString dashIsNoFolderText() {
    return QStringLiteral("'-' is not a folder: Tolvane reads no names from standard input. Give "
                          "the folder, or the files, as arguments (./- for a file named -).");
}

QString answerGoesAloneText(const QString& option) {
    return QStringLiteral("--%1 goes alone: it would drop everything else given with it.")
        .arg(option);
}

QString windowOptionWithoutWindowText(const QString& option) {
    // Only one dash is put before the name here, where the other option sentences put two.
    return QStringLiteral("-%1 is an option of the window, which a rename or an undo does not "
                          "open.")
        .arg(option);
}
