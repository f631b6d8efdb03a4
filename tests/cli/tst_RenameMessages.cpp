/*
 * Checks the command-line rename's user-facing texts, and the confirmation texts it shares with
 * the window, against exact expected strings. planOf builds a RenamePlan rooted at "/photos" from
 * bare names with a find and replace, so each row reads as a real plan. shellQuoting runs its rows
 * through shellQuoted. texts_data calls each message builder once per row and stores the result
 * beside the expected wording, and texts only compares the two.
 */
#include "engine/BatchPrediction.h"
#include "engine/BatchRename.h"
#include "engine/RenamePlan.h"
#include "messages/BatchMessages.h"
#include "messages/RenameMessages.h"
#include "messages/TextParts.h"
#include "messages/UsageMessages.h"

#include <QTest>

using namespace Qt::StringLiterals;

// The words of the command line's rename, beside the window's words that it shares: each text
// as the user reads it.
class RenameMessagesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void shellQuoting_data();
    void shellQuoting();
    void texts_data();
    void texts();
};

namespace {

// A plan from names alone, as the command would plan in "/photos".
RenamePlan planOf(const QByteArrayList& names, const QString& find, const QString& replace) {
    std::vector<ListedName> files;
    for (const QByteArray& name : names)
        files.push_back({QString::fromUtf8(name), {}});
    RenamePlan plan;
    plan.RebuildPlan(u"/photos"_s, files, find, replace, MatchMode::AllOccurrences);
    return plan;
}

// Yields "a0" up to "a" followed by count - 1, each distinct, so every one matches a find of "a".
QByteArrayList manyNames(int count) {
    QByteArrayList names;
    for (int i = 0; i < count; ++i)
        names << "a" + QByteArray::number(i);
    return names;
}

} // namespace

// Names come in as raw bytes, so rows can hold bytes that are not valid UTF-8. Plain names and
// other scripts stay bare. Spaces, a leading dash or tilde, and shell specials get single quotes.
// A single quote, a control character or a bad byte switches to $'...' with escapes.
void RenameMessagesTest::shellQuoting_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("quoted");
    QTest::newRow("plain") << QByteArray("IMG_0001.JPG") << u"IMG_0001.JPG"_s;
    QTest::newRow("plain-punctuation") << QByteArray("a%b+c,d-e.f/g:h=i@j_k")
                                       << u"a%b+c,d-e.f/g:h=i@j_k"_s;
    QTest::newRow("other-script") << QByteArray("\xc3\xa9t\xc3\xa9-\xe5\x86\x99")
                                  << u"\u00e9t\u00e9-\u5199"_s;
    QTest::newRow("empty") << QByteArray() << u"''"_s;
    QTest::newRow("space") << QByteArray("a b") << u"'a b'"_s;
    QTest::newRow("leading-dash") << QByteArray("-rf") << u"'-rf'"_s;
    QTest::newRow("leading-tilde") << QByteArray("~x") << u"'~x'"_s;
    // Dash and tilde force quoting only at the start, yet the space-free name is still quoted
    // here, as the row expects.
    QTest::newRow("inner-dash-and-tilde") << QByteArray("a-b~") << u"'a-b~'"_s;
    QTest::newRow("shell-specials") << QByteArray("$x*?[a]{b}(c)<d>|&;#!`\"")
                                    << u"'$x*?[a]{b}(c)<d>|&;#!`\"'"_s;
    QTest::newRow("no-break-space") << QByteArray("a\xc2\xa0" "b") << u"'a\u00a0b'"_s;
    QTest::newRow("single-quote") << QByteArray("it's") << u"$'it\\'s'"_s;
    QTest::newRow("backslash-with-control") << QByteArray("a\\b\tc") << u"$'a\\\\b\\tc'"_s;
    // Only when $'...' is already needed, as in the row above, does a backslash double. On its own
    // it sits unchanged inside plain single quotes.
    QTest::newRow("backslash-alone") << QByteArray("a\\b") << u"'a\\b'"_s;
    QTest::newRow("named-controls") << QByteArray("\a\b\t\n\v\f\r\x1b")
                                    << u"$'\\a\\b\\t\\n\\v\\f\\r\\e'"_s;
    // The escape always has two hex digits, so the following "A" stays a letter and is not read
    // into it.
    QTest::newRow("other-control-then-hex-letter") << QByteArray("\x01" "A\x7f")
                                                   << u"$'\\x01A\\x7F'"_s;
    QTest::newRow("bytes-not-utf8") << QByteArray("a\xff\xc3") << u"$'a\\xFF\\xC3'"_s;
    QTest::newRow("c1-control") << QByteArray("a\xc2\x85") << u"$'a\\u0085'"_s;
    QTest::newRow("zero-width-then-hex-letters") << QByteArray("a\xe2\x80\x8b" "BEEF")
                                                 << u"$'a\\u200BBEEF'"_s;
    QTest::newRow("right-to-left-override") << QByteArray("a\xe2\x80\xae" "fdp.exe")
                                            << u"$'a\\u202Efdp.exe'"_s;
    QTest::newRow("line-separator") << QByteArray("a\xe2\x80\xa8") << u"$'a\\u2028'"_s;
    // Above the BMP the eight-digit \U form is used.
    QTest::newRow("format-beyond-bmp") << QByteArray("a\xf3\xa0\x81\x81")
                                       << u"$'a\\U000E0041'"_s;
    // Emoji is printable, so it is neither quoted nor escaped.
    QTest::newRow("emoji") << QByteArray("\xf0\x9f\x98\x80") << u"\U0001F600"_s;
}

void RenameMessagesTest::shellQuoting() {
    QFETCH(QByteArray, name);
    QFETCH(QString, quoted);
    QCOMPARE(shellQuoted(name), quoted);
}

void RenameMessagesTest::texts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    const RenamePlan three = planOf({"a1", "a2", "a3"}, u"a"_s, u"b"_s);
    // With no stop predicted, plan lines carry no trailing note.
    const BatchPrediction runsThrough;
    // Predicts a stop at step 2 with an already-exists failure. In three, step 1 prints plainly,
    // step 2 is marked "stops here" with the reason, and step 3 is marked "not tried".
    const BatchPrediction stopsAt2{2, Failure{FailureKind::AlreadyExists, EEXIST, {}}};
    QTest::newRow("plan-line") << planLineText(three, runsThrough, 1) << u"a1 -> b1"_s;
    QTest::newRow("plan-line-before-stop") << planLineText(three, stopsAt2, 1) << u"a1 -> b1"_s;
    QTest::newRow("plan-line-stop")
        << planLineText(three, stopsAt2, 2)
        << u"a2 -> b2  # stops here: a file with that name already exists"_s;
    QTest::newRow("plan-line-after-stop") << planLineText(three, stopsAt2, 3)
                                          << u"a3 -> b3  # not tried"_s;
    // Replacing "y" with a quote gives the new name "x '". The old name needs only single quotes,
    // but the new one needs $'...' with \'.
    const RenamePlan quoted = planOf({"x y"}, u"y"_s, u"'"_s);
    QTest::newRow("plan-line-quoted") << planLineText(quoted, runsThrough, 1)
                                      << u"'x y' -> $'x \\''"_s;
    // An empty replacement empties the whole name, which the prediction reports as NameEmpty at
    // step 1.
    const RenamePlan notAllowed = planOf({"x"}, u"x"_s, QString());
    QTest::newRow("plan-line-empty-new-name")
        << planLineText(notAllowed, BatchPrediction{1, Failure{FailureKind::NameEmpty, 0, {}}}, 1)
        << u"x -> ''  # stops here: not allowed: the new name is empty"_s;

    // With 5002 names, 5000 go into the batch and 2 are left over. That is where "2 files more"
    // comes from, and why the window asks about 5000.
    const RenamePlan capped = planOf(manyNames(5002), u"a"_s, u"b"_s);
    QTest::newRow("further-changes")
        << furtherChangesLine(capped)
        << u"# 2 files more would change as well; they are not in this batch. Once it is done, "
           u"the same command renames them."_s;
    // An uncapped plan gives an empty line, so callers can append it unconditionally.
    QTest::newRow("no-further-changes") << furtherChangesLine(three) << QString();
    QTest::newRow("nothing-to-rename")
        << nothingToRenameText(u"/photos"_s)
        << u"No name in \u201c/photos\u201d would change: there is nothing to rename."_s;
    QTest::newRow("question") << terminalQuestion(three) << u"OK to rename 3 files? [y/N] "_s;
    QTest::newRow("no-terminal")
        << noTerminalText()
        << u"Nothing was renamed: there is no terminal to ask on. Add --yes to rename without "
           u"asking, or --dry-run to see the plan only."_s;
    QTest::newRow("not-confirmed") << notConfirmedText() << u"Nothing was renamed."_s;
    QTest::newRow("plan-not-written")
        << planNotWrittenText()
        << u"Nothing was renamed: the plan could not be written to standard output."_s;
    // The expected texts read the first count as the batch size and the second as files renamed.
    // Equal counts give "Renamed N", and a refusal with fewer renamed gives "1 of 3". A count of 1
    // takes the singular.
    QTest::newRow("renamed-all") << renamedText(BatchReport{3, 3, {}}, u"/photos"_s)
                                 << u"Renamed 3 files in \u201c/photos\u201d."_s;
    QTest::newRow("renamed-one") << renamedText(BatchReport{1, 1, {}}, u"/photos"_s)
                                 << u"Renamed 1 file in \u201c/photos\u201d."_s;
    QTest::newRow("renamed-some")
        << renamedText(BatchReport{3, 1, BatchRefusal{2, u"a2"_s, u"b2"_s, {}}}, u"/photos"_s)
        << u"Renamed 1 of 3 files in \u201c/photos\u201d."_s;
    QTest::newRow("progress")
        << batchProgressText(1200, 5000)
        << u"Renamed 1200 of 5000 files so far; Ctrl+C stops after the rename in progress."_s;

    // One builder serves both directions, and the option passed names the one given.
    QTest::newRow("find-without-replace")
        << findWithoutReplaceText(RenameOption::Find)
        << u"--find needs --replace as well (--replace '' removes what is found)."_s;
    QTest::newRow("replace-without-find")
        << findWithoutReplaceText(RenameOption::Replace)
        << u"--replace needs --find as well (--find '' puts the replacement in front of every "
           u"name)."_s;
    QTest::newRow("option-needs-find") << optionNeedsFindText(u"dry-run"_s)
                                       << u"--dry-run goes only with --find and --replace."_s;
    QTest::newRow("option-twice") << optionGivenTwiceText(u"find"_s)
                                  << u"--find was given more than once."_s;
    QTest::newRow("dry-run-with-yes")
        << dryRunWithYesText()
        << u"--dry-run and --yes cannot go together: a dry run renames nothing."_s;
    QTest::newRow("undo-with-find")
        << undoWithFindText()
        << u"--undo cannot go with --find: it undoes the last batch, and renames nothing else."_s;

    // The window's confirmation, made of the same parts, reads as it always has.
    QTest::newRow("window-confirmation")
        << confirmationText(capped, true) + predictedStopLine(capped, stopsAt2)
        << u"OK to rename 5000 files?\n2 files more would change as well; they are not in this "
           u"batch.\nThis folder's file system cannot rename without a moment's risk: a file "
           u"that another program creates here during the batch, under one of the new names, "
           u"could be replaced.\nThe batch would stop at renaming \u201ca1\u201d to "
           u"\u201cb1\u201d: a file with that name already exists. 1 file would be renamed "
           u"before it."_s;
    QTest::newRow("window-confirmation-plain") << confirmationText(three, false)
                                               << u"OK to rename 3 files?"_s;
    // Starts with a newline so it can follow another message directly.
    QTest::newRow("window-unjournaled")
        << unjournaledBatchLine(Failure{FailureKind::DiskFull, ENOSPC, {}})
        << u"\nThis batch could not be undone: the disk is full."_s;
}

void RenameMessagesTest::texts() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(text, expected);
}

// Runs the tests without constructing an application object.
QTEST_APPLESS_MAIN(RenameMessagesTest)
#include "tst_RenameMessages.moc"
