/*
 * Checks each sentence the program shows against its exact wording in one data-driven Qt test.
 * texts_data builds the rows, each pairing the string a message function returns with the string
 * it must equal, and texts compares them. The rows are built from small fixtures: plans built from
 * lists of names, batch reports that stop at a chosen line, undo offers and interrupted batches,
 * so each message is seen with real counts. initTestCase fixes the time zone before the rows are
 * built. The locale rows switch the default locale and restore it afterwards, so the rows added
 * after them are built as before.
 */
#include "engine/BatchPrediction.h"
#include "engine/BatchRename.h"
#include "engine/DiskCheck.h"
#include "engine/RenamePlan.h"
#include "engine/undo/InterruptedBatches.h"
#include "engine/undo/UndoBatch.h"
#include "messages/BatchMessages.h"
#include "messages/DisplayMessages.h"
#include "messages/FolderMessages.h"
#include "messages/ProgressMessages.h"
#include "messages/RenameMessages.h"
#include "messages/TextParts.h"
#include "messages/UndoMessages.h"
#include "messages/UsageMessages.h"
#include "platform/NativePath.h"

#include <QLocale>
#include <QTest>
#include <ctime>

using namespace Qt::StringLiterals;

// Every sentence the program says, in one table: the window, --undo and the command line read
// their words from here, so a change of wording is seen, and made, in one place.
class MessagesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before texts_data, so the batch times in the rows are already formatted in
    // the zone it sets.
    void initTestCase();
    // Every message function is called here while the rows are built; each row stores finished
    // text, not a call.
    void texts_data();
    // Runs once per row and compares the two strings exactly, so a changed space, quote mark or
    // number form fails that row.
    void texts();
};

namespace {

// The folder the fixtures name; the expected texts show it between curly quotes.
const QString Folder = u"/home/me/Holiday"_s;
// The same folder as bytes, for the undo offers and interrupted batches, which keep their folder
// in that form.
const QByteArray FolderBytes = "/home/me/Holiday";
// Given in UTC, so with TZ set to UTC the expected texts show this clock time unchanged; its
// seconds appear in no expected text.
const QDateTime BatchTime(QDate(2026, 3, 1), QTime(14, 5, 42), Qt::UTC);
// The refusal most rows use: a name already taken, with errno EEXIST and no path. Its text is "a
// file with that name already exists".
const Failure Taken{FailureKind::AlreadyExists, EEXIST, {}};

// Builds a plan in Folder that replaces every occurrence. Only names that change become entries,
// so {a1, a2, a3, b2} with find "a" and replace "b" gives three entries, because b2 stays b2. With
// an empty find, every name gets the replacement in front, so every listed name changes.
RenamePlan planOf(const QStringList& names, const QString& find, const QString& replace) {
    std::vector<ListedName> listed;
    for (const QString& name : names)
        listed.push_back({name, {}});
    RenamePlan plan;
    plan.build(Folder, listed, {find, replace, MatchMode::AllOccurrences});
    return plan;
}

// One line of the plan as the terminal gets it, read back as text.
QString planLineText(const RenamePlan& plan, const BatchPrediction& prediction, qsizetype slot) {
    // appendPlanLine writes the bytes a terminal receives; reading them back as UTF-8 lets the row
    // compare them as text.
    QByteArray line;
    appendPlanLine(line, plan, prediction, slot);
    return QString::fromUtf8(line);
}

BatchReport stoppedAt(qsizetype planned, qsizetype renamed, const QString& oldName,
                      const QString& newName, Failure why) {
    return {planned, renamed, BatchRefusal{renamed + 1, oldName, newName, std::move(why)}};
}

// An undo offer for the fixed folder and time in which all `lines` lines belong to the batch;
// cutShort selects the wording for a batch that did not finish.
UndoOffer offerOf(qsizetype lines, bool cutShort) {
    UndoOffer offer;
    offer.folderPath = FolderBytes;
    offer.time = BatchTime;
    offer.lines = lines;
    offer.batchLines = lines;
    offer.cutShort = cutShort;
    return offer;
}

// An interrupted batch of `lines` lines. `renamed` is empty when how far it got cannot be told,
// and whyUnknown then gives the reason; the remaining members start empty.
InterruptedBatch interrupted(qsizetype lines, std::optional<qsizetype> renamed, bool duringUndo,
                             std::optional<Failure> whyUnknown = {}) {
    return {FolderBytes, BatchTime, lines, duringUndo, renamed, std::move(whyUnknown), {}, {}, {}};
}

} // namespace

// Setting TZ alone does not make the C library reread the zone, so tzset follows it before any
// local time is formatted.
void MessagesTest::initTestCase() {
    // Times are shown in local time; here that is UTC.
    qputenv("TZ", "UTC");
    ::tzset();
}

void MessagesTest::texts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // The name given here is what Qt Test prints for a row that fails, so each row's name says
    // which case it covers.
    const auto row = [](const char* name, const QString& text, const QString& expected) {
        QTest::newRow(name) << text << expected;
    };

    // The confirmation: the prompt stands as it is; lines after it say more.
    const RenamePlan three = planOf({u"a1"_s, u"a2"_s, u"a3"_s, u"b2"_s}, u"a"_s, u"b"_s);
    // The count is the plan's entries, not the names listed: four names give three entries.
    row("confirmation", batchQuestion(three, UndoKey::CtrlZ), u"OK to rename 3 files?"_s);
    // A single entry still reads "1 files": the question keeps one form for every count.
    row("confirmation-one-file", batchQuestion(planOf({u"a"_s}, u"a"_s, u"b"_s), UndoKey::CtrlZ),
        u"OK to rename 1 files?"_s);
    // A default-constructed plan asks about 0 files.
    row("confirmation-empty-plan", batchQuestion(RenamePlan(), UndoKey::CtrlZ),
        u"OK to rename 0 files?"_s);
    QStringList many;
    // With an empty find every one of these 5002 names changes, two more than the 5000 entries a
    // plan holds.
    for (int i = 0; i < 5002; ++i)
        many << u"f%1"_s.arg(i);
    // The two names past the cap add a second line after the question.
    row("confirmation-more-than-a-plan-holds",
        batchQuestion(planOf(many, {}, u"x"_s), UndoKey::CtrlZ),
        u"OK to rename 5000 files?\n2 more files would change as well; they are not in this "
        u"batch."_s);
    row("confirmation-reservation-only", mayReplaceNewFilesText(),
        u"This folder's file system cannot keep a rename from replacing a "
        u"file by itself. A file that another program writes here under one of the new names "
        u"while the batch runs could be lost: let copies, downloads and syncs into this folder "
        u"finish first."_s);
    row("predicted-stop", predictedStopText(three, {2, Taken}),
        u"The batch would stop at renaming \u201ca2\u201d to \u201cb2\u201d: a file with that "
        u"name already exists. 1 file would be renamed before it."_s);
    row("predicted-stop-name-twice",
        predictedStopText(three, {3, {FailureKind::TakenByEarlierLine, 0, u"1"_s}}),
        u"The batch would stop at renaming \u201ca3\u201d to \u201cb3\u201d: two files would "
        u"get this name; line 1 takes it first. 2 files would be renamed before it."_s);
    // A default prediction has no stop and gives an empty string, not a sentence.
    row("predicted-stop-none", predictedStopText(three, {}), QString());
    // A journal failure names its folder and adds the cause its errno gives.
    row("unjournaled",
        unjournaledBatchText({FailureKind::JournalNotWritable, ENOTDIR, u"/state/Tolvane"_s}),
        u"This batch could not be undone: the undo journal in \u201c/state/Tolvane\u201d cannot "
        u"be written: a part of the path is not a folder."_s);

    // The marks of the plan's lines.
    row("tooltip-refused", predictionToolTip({2, Taken}, 2),
        u"This rename would be refused, and the batch would stop here: a file with that name "
        u"already exists."_s);
    row("tooltip-not-tried", predictionToolTip({2, Taken}, 3),
        u"Not tried: the batch would stop at line 2."_s);
    row("tooltip-renamed", carriedOutToolTip(stoppedAt(4, 2, u"a3"_s, u"b3"_s, Taken), 2),
        u"Renamed"_s);
    // At the stop line the tooltip is the refusal itself, in the past tense.
    row("tooltip-stopped-here", carriedOutToolTip(stoppedAt(4, 2, u"a3"_s, u"b3"_s, Taken), 3),
        u"This rename was refused, and the batch stopped here: a file with that name already "
        u"exists."_s);
    // StoppedByUser at the stop line reads as "not tried" rather than as a refusal.
    row("tooltip-stopped-by-user",
        carriedOutToolTip(stoppedAt(4, 2, u"a3"_s, u"b3"_s, {FailureKind::StoppedByUser, 0, {}}),
                          3),
        u"Not tried: you stopped the batch here."_s);
    // Lines after a stop that already happened name the line where the batch stopped.
    row("tooltip-not-tried-after-stop",
        carriedOutToolTip(stoppedAt(4, 2, u"a3"_s, u"b3"_s, Taken), 4),
        u"Not tried: the batch stopped at line 3."_s);

    // After a batch.
    row("refusal", refusalText(stoppedAt(3, 1, u"a2"_s, u"b2"_s, Taken)),
        u"\u201ca2\u201d could not be renamed to \u201cb2\u201d: a file with that name already "
        u"exists.\n1 file renamed before it; 1 file not tried."_s);
    // A newline inside a name is shown as U+240A, so the name stays on one line of the message.
    row("refusal-names-shown-on-one-line",
        refusalText(
            stoppedAt(1, 0, u"two\nlines"_s, u"x"_s, {FailureKind::PermissionDenied, EACCES, {}})),
        u"\u201ctwo\u240Alines\u201d could not be renamed to \u201cx\u201d: permission denied.\n0 "
        u"files renamed before it; 0 files not tried."_s);
    // FolderReplaced carries no errno; its text lists the ways the folder may have gone.
    row("refusal-folder-gone",
        refusalText(stoppedAt(1, 0, u"a.txt"_s, u"xa.txt"_s, {FailureKind::FolderReplaced, 0, {}})),
        u"\u201ca.txt\u201d could not be renamed to \u201cxa.txt\u201d: the folder is no longer "
        u"where its files were listed (moved, removed or replaced).\n0 files renamed before it; 0 "
        u"files not tried."_s);
    row("refusal-stopped-by-you",
        refusalText(stoppedAt(5, 2, u"a3"_s, u"b3"_s, {FailureKind::StoppedByUser, 0, {}})),
        u"\u201ca3\u201d could not be renamed to \u201cb3\u201d: stopped by you.\n2 files renamed "
        u"before it; 2 files not tried."_s);
    // A report without a refusal gives no text.
    row("no-refusal", refusalText({3, 3, std::nullopt}), QString());
    using Kind = DiskDiscrepancy::Kind;
    // One discrepancy of each kind; each becomes a bulleted sentence after the heading line.
    std::vector<DiskDiscrepancy> found{{Kind::NewNameMissing, u"a."_s, u"b."_s},
                                       {Kind::OldNameStillThere, u"c"_s, u"d"_s},
                                       {Kind::VanishedOnRefusal, u"e"_s, u"f:"_s}};
    row("disk-check", discrepancyText(found),
        u"The folder, listed again, does not show what the batch did:\n\u2022 \u201ca.\u201d was "
        u"renamed to \u201cb.\u201d, but no file bears that name now: the file system may have "
        u"changed it.\n\u2022 \u201cc\u201d was renamed to \u201cd\u201d, but a file still bears "
        u"the old name.\n\u2022 \u201ce\u201d was not renamed to \u201cf:\u201d, and no file "
        u"bears the old name now: the file system may have lost it."_s);
    // Twelve discrepancies: ten are listed and the last line counts the other 2.
    found.assign(12, {Kind::OldNameStillThere, u"c"_s, u"d"_s});
    const QString twelve = discrepancyText(found);
    // Only the text after the last newline is compared, the line that counts what is not listed.
    row("disk-check-ten-shown", twelve.sliced(twelve.lastIndexOf(u'\n') + 1),
        u"\u2022 and 2 more."_s);

    // Folders and the setting.
    row("folder-cannot-be-opened",
        folderFailureText(u"/media/card/DCIM"_s, {FailureKind::NoLongerExists, ENOENT, {}}),
        u"The folder \u201c/media/card/DCIM\u201d cannot be opened: the file or folder no longer "
        u"exists."_s);
    // VolumeRemoved has no errno and has its own cause text.
    row("folder-volume-removed",
        folderFailureText(u"/media/card/DCIM"_s, {FailureKind::VolumeRemoved, 0, {}}),
        u"The folder \u201c/media/card/DCIM\u201d cannot be opened: the volume was removed."_s);
    // A path byte that is not valid UTF-8 shows as U+FFFD in the folder's name.
    row("folder-stray-byte",
        folderFailureText(pathFromNative("/tmp/caf\xe9"),
                          {FailureKind::PermissionDenied, EACCES, {}}),
        u"The folder \u201c/tmp/caf\uFFFD\u201d cannot be opened: permission denied."_s);
    // The settings file's path is written without the curly quotes the folders get.
    row("setting-not-saved",
        saveFailureText({FailureKind::SettingsNotWritable, EACCES, u"/home/me/Tolvane.conf"_s}),
        u"The folder could not be remembered for the next start: the settings file "
        u"/home/me/Tolvane.conf cannot be written."_s);

    // Undo.
    row("undo-question", undoConfirmationText(offerOf(2, false)),
        u"OK to give 2 files in \u201c/home/me/Holiday\u201d their names back?\nThey were renamed "
        u"by the batch of 2026-03-01 14:05."_s);
    // One file in a batch that was cut short: singular words and the "did not finish" clause.
    row("undo-question-one-file-cut-short", undoConfirmationText(offerOf(1, true)),
        u"OK to give 1 file in \u201c/home/me/Holiday\u201d its name back?\nIt was renamed by "
        u"the batch of 2026-03-01 14:05, which did not finish."_s);
    // A report with every line done gives one sentence with the batch's time.
    row("undone", undoneText(offerOf(3, false), {3, 3, std::nullopt}),
        u"Gave 3 files in \u201c/home/me/Holiday\u201d their names back (the batch of 2026-03-01 "
        u"14:05)."_s);
    // The report's fourth value counts files that already had their old names and adds a second
    // sentence.
    row("undone-with-lost-tail", undoneText(offerOf(20, false), {20, 20, std::nullopt, 5}),
        u"Gave 20 files in \u201c/home/me/Holiday\u201d their names back (the batch of "
        u"2026-03-01 14:05).\n5 files already had their old names: the batch's last renames never "
        u"reached the disk."_s);
    // A count of 1 in that sentence turns it singular.
    row("undone-with-lost-tail-of-one", undoneText(offerOf(2, false), {2, 2, std::nullopt, 1}),
        u"Gave 2 files in \u201c/home/me/Holiday\u201d their names back (the batch of "
        u"2026-03-01 14:05).\n1 file already had its old name: the batch's last renames never "
        u"reached the disk."_s);
    const BatchReport undoStopped = stoppedAt(3, 1, u"b2"_s, u"a2"_s, Taken);
    // A refusal turns the count into "1 of 3".
    row("undone-in-part", undoneText(offerOf(3, false), undoStopped),
        u"Gave 1 of 3 files in \u201c/home/me/Holiday\u201d their names back (the batch of "
        u"2026-03-01 14:05)."_s);
    // 3 - 1 = 2 files kept their new names; UndoKey chooses how the user is told to go on.
    row("undo-refusal-window", undoRefusalText(undoStopped, UndoKey::CtrlZ),
        u"\u201cb2\u201d could not get its name \u201ca2\u201d back: a file with that name already "
        u"exists.\n1 file got its name back; 2 files kept their new names. Once the cause is "
        u"gone, Ctrl+Z goes on from there."_s);
    // The Command key names the command-line option instead of the key combination.
    row("undo-refusal-terminal",
        undoRefusalText(stoppedAt(2, 1, u"b1"_s, u"a1"_s, Taken), UndoKey::Command),
        u"\u201cb1\u201d could not get its name \u201ca1\u201d back: a file with that name already "
        u"exists.\n1 file got its name back; 1 file kept its new name. Once the cause is gone, "
        u"tolvane --undo goes on from there."_s);
    // The DesktopAction key names the desktop action in quotes.
    row("undo-refusal-desktop",
        undoRefusalText(stoppedAt(2, 1, u"b1"_s, u"a1"_s, Taken), UndoKey::DesktopAction),
        u"\u201cb1\u201d could not get its name \u201ca1\u201d back: a file with that name already "
        u"exists.\n1 file got its name back; 1 file kept its new name. Once the cause is gone, "
        u"\u201cUndo Last Batch\u201d goes on from there."_s);
    // An incomplete journal file is named by its full path.
    row("undo-failed",
        undoFailureText({FailureKind::JournalIncomplete, 0, u"/state/Tolvane/00000001.batch"_s}),
        u"Nothing was renamed: the undo journal file \u201c/state/Tolvane/00000001.batch\u201d is "
        u"incomplete: its end is missing."_s);
    // Takes no arguments: the text is fixed.
    row("nothing-to-undo", nothingToUndoText(), u"There is no batch to undo."_s);
    // A look at an undo of four lines: the last found back already, the third given back, the
    // second stopping, the first not tried.
    const UndoLines foreseen{
        {{4, "b4", "a4", false},
         {3, "b3", "a 3", false},
         {2, "b2", "a2", false},
         {1, "b1", "a1", false}},
        {4, 2, BatchRefusal{2, u"b2"_s, u"a2"_s, {FailureKind::NoLongerExists, ENOENT, {}}}, 1}};
    row("undo-line-back-already", undoForecastLineText(foreseen, 0),
        u"b4 -> a4  # has it already"_s);
    // A new name holding a space is shell-quoted; b3 needs no quotes.
    row("undo-line", undoForecastLineText(foreseen, 1), u"b3 -> 'a 3'"_s);
    // The stop line gets the refusal's cause after the marker.
    row("undo-line-stop", undoForecastLineText(foreseen, 2),
        u"b2 -> a2  # stops here: the file or folder no longer exists"_s);
    // A line past the stop is marked as not tried.
    row("undo-line-after-stop", undoForecastLineText(foreseen, 3), u"b1 -> a1  # not tried"_s);
    // A dry run without a refusal is a single sentence in the conditional.
    row("undo-dry-run", undoDryRunSummaryText(offerOf(3, false), {{}, {3, 3, std::nullopt}}),
        u"3 files in \u201c/home/me/Holiday\u201d would get their names back (the batch of "
        u"2026-03-01 14:05)."_s);
    // A dry run that would stop names the file and the cause, and counts the 1 file that comes
    // before it.
    row("undo-dry-run-stops",
        undoDryRunSummaryText(
            offerOf(3, false),
            {{}, stoppedAt(3, 1, u"b2"_s, u"a2"_s, {FailureKind::NoLongerExists, ENOENT, {}})}),
        u"3 files in \u201c/home/me/Holiday\u201d would get their names back (the batch of "
        u"2026-03-01 14:05); the undo would stop at \u201cb2\u201d, which would not get its name "
        u"\u201ca2\u201d back: the file or folder no longer exists. 1 file would get its name back "
        u"before it."_s);
    row("undo-refusal-not-the-file",
        undoRefusalText(stoppedAt(2, 0, u"b2"_s, u"a2"_s, {FailureKind::NameNowFolder, 0, {}}),
                        UndoKey::CtrlZ),
        u"\u201cb2\u201d could not get its name \u201ca2\u201d back: a folder bears that name "
        u"now, not the file the batch renamed.\n0 files got their names back; 2 files kept their "
        u"new names. Once the cause is gone, Ctrl+Z goes on from there."_s);
    // BatchFolderOtherVolume names the folder that was given, not the batch's.
    row("undo-other-volume",
        undoFailureText({FailureKind::BatchFolderOtherVolume, 0, u"/media/card/DCIM"_s}),
        u"Nothing was renamed: the folder \u201c/media/card/DCIM\u201d is not the one the batch "
        u"renamed in: it is on another volume (another memory card or disk)."_s);
    // A journal folder shared with others is refused, and the text states what the folder must be.
    row("undo-journal-not-private",
        undoFailureText({FailureKind::JournalFolderNotPrivate, 0, u"/state/Tolvane"_s}),
        u"Nothing was renamed: the undo journal folder \u201c/state/Tolvane\u201d is not yours "
        u"alone, so it was not used: it must be a folder of yours, not a link, that no one else "
        u"may write to."_s);
    // BatchUndoneElsewhere carries no path, only its fixed sentence.
    row("undone-elsewhere", undoFailureText({FailureKind::BatchUndoneElsewhere, 0, {}}),
        u"Nothing was renamed: another Tolvane gave this batch's names back first."_s);

    // Batches found cut short at start.
    row("cut-short", interruptedBatchesText({interrupted(4, 3, false)}, UndoKey::CtrlZ),
        u"The batch of 2026-03-01 14:05 in \u201c/home/me/Holiday\u201d did not finish: 3 of 4 "
        u"files were renamed. Ctrl+Z gives them their names back."_s);
    // One of four renamed: "was" and "it" take the singular.
    row("cut-short-one-terminal",
        interruptedBatchesText({interrupted(4, 1, false)}, UndoKey::Command),
        u"The batch of 2026-03-01 14:05 in \u201c/home/me/Holiday\u201d did not finish: 1 of 4 "
        u"files was renamed. tolvane --undo gives it its name back."_s);
    // duringUndo counts the files still bearing new names rather than the files renamed.
    row("undo-cut-short", interruptedBatchesText({interrupted(4, 2, true)}, UndoKey::CtrlZ),
        u"Giving back the names of the batch of 2026-03-01 14:05 in \u201c/home/me/Holiday\u201d "
        u"did not finish: 2 of 4 files still bear their new names. Ctrl+Z gives them their names "
        u"back."_s);
    // A file found under a temporary name and a doubtful empty file each add a sentence to the
    // same paragraph.
    InterruptedBatch aside = interrupted(4, 1, false);
    aside.temporaryName = "tolvane-00000000000000ff-2.tmp";
    aside.oldName = "IMG_2.JPG";
    aside.doubtful = {"IMG_3.jpg"};
    row("cut-short-file-aside-and-doubtful", interruptedBatchesText({aside}, UndoKey::CtrlZ),
        u"The batch of 2026-03-01 14:05 in \u201c/home/me/Holiday\u201d did not finish: 1 of 4 "
        u"files was renamed. \u201cIMG_2.JPG\u201d was found under the name "
        u"\u201ctolvane-00000000000000ff-2.tmp\u201d. Ctrl+Z gives them their names back. The "
        u"empty file \u201cIMG_3.jpg\u201d may have been left by Tolvane, but that cannot be told "
        u"for certain, so it was left as it is."_s);
    // The reason why the batch's progress cannot be told, carrying the folder it concerns.
    const Failure beyondTelling{FailureKind::BatchProgressUnknown, 0, Folder};
    // With no renamed count and BatchProgressUnknown, the text says how far the batch got cannot
    // be told and that nothing was renamed.
    row("cut-short-beyond-telling",
        interruptedBatchesText({interrupted(4, std::nullopt, false, beyondTelling)},
                               UndoKey::CtrlZ),
        u"The batch of 2026-03-01 14:05 in \u201c/home/me/Holiday\u201d did not finish, and the "
        u"names in \u201c/home/me/Holiday\u201d have changed since, so how far the batch got "
        u"cannot be told. Nothing was renamed."_s);
    // Two batches are joined by a blank line, in the order given; the first embeds the folder
    // failure's own sentence.
    row("cut-short-folder-gone",
        interruptedBatchesText(
            {interrupted(4, std::nullopt, false,
                         Failure{FailureKind::BatchFolderUnreachable, ENOENT, Folder}),
             interrupted(2, 2, false)},
            UndoKey::CtrlZ),
        u"The batch of 2026-03-01 14:05 in \u201c/home/me/Holiday\u201d did not finish, and how "
        u"far it got cannot be told: the folder \u201c/home/me/Holiday\u201d cannot be opened: the "
        u"file or folder no longer exists. Nothing was renamed.\n\nThe batch of 2026-03-01 14:05 "
        u"in \u201c/home/me/Holiday\u201d did not finish: 2 of 2 files were renamed. Ctrl+Z gives "
        u"them their names back."_s);

    // No display for the window: each platform Qt tried, and why it could not show it.
    row("no-display-x-unset",
        noDisplayText({platformFailureText(u"xcb"_s, PlatformPlugin::Found, {})}),
        u"No display to show the window on (DISPLAY is not set)"_s);
    // Each platform's failure is joined with "; " inside one pair of parentheses.
    row("no-display-wayland-then-x",
        noDisplayText({platformFailureText(u"wayland"_s, PlatformPlugin::Found, u"wayland-0"_s),
                       platformFailureText(u"xcb"_s, PlatformPlugin::Found, u":5"_s)}),
        u"No display to show the window on (cannot connect to the Wayland display wayland-0; "
        u"cannot connect to the X display :5)"_s);
    // A missing plugin is reported as not installed, whatever display name was given.
    row("no-display-plugins-missing",
        noDisplayText(
            {platformFailureText(u"wayland-egl"_s, PlatformPlugin::Missing, u"wayland-0"_s),
             platformFailureText(u"xcb"_s, PlatformPlugin::Missing, {})}),
        u"No display to show the window on (Qt's Wayland plugin is not installed; Qt's X11 "
        u"plugin is not installed)"_s);
    // Platforms other than wayland and xcb get generic wording, whether found or missing.
    row("no-display-other-platforms",
        noDisplayText({platformFailureText(u"eglfs"_s, PlatformPlugin::Found, {}),
                       platformFailureText(u"bogus"_s, PlatformPlugin::Missing, {})}),
        u"No display to show the window on (the Qt platform eglfs could not start; Qt has no "
        u"platform plugin bogus)"_s);
    // An empty list gets its own reason.
    row("no-display-unknown", noDisplayText({}),
        u"No display to show the window on (Qt found no platform to show windows on)"_s);

    // The command line's rename: the plan as lines, the question, what the batch did, and the
    // command lines it cannot follow.
    row("plan-line", planLineText(three, {}, 1), u"a1 -> b1"_s);
    // A line before the predicted stop carries no marker.
    row("plan-line-before-stop", planLineText(three, {2, Taken}, 1), u"a1 -> b1"_s);
    // The stop line carries the refusal's cause after "#".
    row("plan-line-stop", planLineText(three, {2, Taken}, 2),
        u"a2 -> b2  # stops here: a file with that name already exists"_s);
    // A line after the stop is marked as not tried.
    row("plan-line-after-stop", planLineText(three, {2, Taken}, 3), u"a3 -> b3  # not tried"_s);
    // A name with a space is single-quoted; a new name holding a single quote takes the $'...'
    // form with \'.
    row("plan-line-quoted", planLineText(planOf({u"x y"_s}, u"y"_s, u"'"_s), {}, 1),
        u"'x y' -> $'x \\''"_s);
    // An empty new name is shown as '' so the line still shows both names.
    row("plan-line-empty-new-name",
        planLineText(planOf({u"x"_s}, u"x"_s, {}), {1, {FailureKind::NameEmpty, 0, {}}}, 1),
        u"x -> ''  # stops here: not allowed: the new name is empty"_s);
    // The terminal's line starts with "#" and adds that the same command renames the rest
    // afterwards.
    row("plan-further-changes", furtherChangesLine(planOf(many, {}, u"x"_s)),
        u"# 2 more files would change as well; they are not in this batch. Once it is done, the "
        u"same command renames them."_s);
    // A plan within the cap gives no line.
    row("plan-no-further-changes", furtherChangesLine(three), QString());
    row("nothing-to-rename", nothingToRenameText(Folder),
        u"No name in \u201c/home/me/Holiday\u201d would change: there is nothing to rename."_s);
    // In a terminal the question adds the answer prompt and a trailing space.
    row("terminal-question", batchQuestion(three, UndoKey::Command),
        u"OK to rename 3 files? [y/N] "_s);
    // Takes no arguments; it names the two options that avoid the question.
    row("no-terminal", noTerminalText(),
        u"Nothing was renamed: there is no terminal to ask on. Add --yes to rename without "
        u"asking, or --dry-run to see the plan only."_s);
    // Takes no arguments.
    row("not-confirmed", notConfirmedText(), u"Nothing was renamed."_s);
    // Takes no arguments.
    row("plan-not-written", planNotWrittenText(),
        u"Nothing was renamed: the plan could not be written to standard output."_s);
    // A finished report names the folder and the count.
    row("renamed", renamedText({3, 3, std::nullopt}, Folder),
        u"Renamed 3 files in \u201c/home/me/Holiday\u201d."_s);
    // One file is singular.
    row("renamed-one", renamedText({1, 1, std::nullopt}, Folder),
        u"Renamed 1 file in \u201c/home/me/Holiday\u201d."_s);
    // A stopped report reads as "1 of 3".
    row("renamed-in-part", renamedText(stoppedAt(3, 1, u"a2"_s, u"b2"_s, Taken), Folder),
        u"Renamed 1 of 3 files in \u201c/home/me/Holiday\u201d."_s);
    // The progress line during a batch says how Ctrl+C stops it.
    row("batch-progress", batchProgressText(1200, 5000),
        u"Renamed 1200 of 5000 files so far; Ctrl+C stops after the rename in progress."_s);
    // A terminal gets the same text as the window from the same function.
    row("predicted-stop-in-a-terminal", predictedStopText(three, {2, Taken}),
        u"The batch would stop at renaming \u201ca2\u201d to \u201cb2\u201d: a file with that "
        u"name already exists. 1 file would be renamed before it."_s);
    // RenameOption names the option that was given; the other is the one asked for.
    row("usage-find-without-replace", findWithoutReplaceText(RenameOption::Find),
        u"--find needs --replace as well (--replace '' removes what is found)."_s);
    // The hint for the missing --find says what an empty find does.
    row("usage-replace-without-find", findWithoutReplaceText(RenameOption::Replace),
        u"--replace needs --find as well (--find '' puts the replacement in front of every "
        u"name)."_s);
    // The option is passed by name without its dashes, which the text adds.
    row("usage-option-needs-find", optionNeedsFindText(u"dry-run"_s),
        u"--dry-run goes only with --find and --replace."_s);
    // The option's name comes first; --undo's own options are listed after it.
    row("usage-option-not-with-undo", optionNotWithUndoText(u"yes"_s),
        u"--yes goes only with --find and --replace: --undo takes --dry-run and --json alone."_s);
    // The option is passed without its dashes.
    row("usage-option-twice", optionGivenTwiceText(u"find"_s),
        u"--find was given more than once."_s);
    // Takes no arguments.
    row("usage-dry-run-with-yes", dryRunWithYesText(),
        u"--dry-run and --yes cannot go together: a dry run renames nothing."_s);
    // Takes no arguments.
    row("usage-undo-with-find", undoWithFindText(),
        u"--undo cannot go with --find: it undoes the last batch, and renames nothing else."_s);
    // Takes no arguments.
    row("usage-both-undos", bothUndosText(),
        u"--undo and --undo-in-window cannot go together: both undo the last batch, one in a "
        u"terminal, the other in boxes."_s);
    // The window program's path is quoted and followed by the cause its errno gives.
    row("window-not-started",
        windowNotStartedText(u"/usr/libexec/tolvane/tolvane-window"_s,
                             {FailureKind::NoLongerExists, ENOENT, {}}),
        u"The window cannot be started: its program "
        u"\u201c/usr/libexec/tolvane/tolvane-window\u201d cannot be run: the file or folder no "
        u"longer exists."_s);

    // Names as a shell reads them back: bare, in single quotes, or in the $'...' form.
    const std::vector<std::pair<QByteArray, QString>> shellWords{
        {"IMG_0001.JPG", u"IMG_0001.JPG"_s},
        {"a%b+c,d-e.f/g:h=i@j_k", u"a%b+c,d-e.f/g:h=i@j_k"_s},
        {"\xc3\xa9t\xc3\xa9-\xe5\x86\x99", u"\u00e9t\u00e9-\u5199"_s},
        {"\xf0\x9f\x98\x80", u"\U0001F600"_s},
        {"", u"''"_s},
        {"a b", u"'a b'"_s},
        {"-rf", u"'-rf'"_s},
        {"~x", u"'~x'"_s},
        {"a-b~", u"'a-b~'"_s},
        {"$x*?[a]{b}(c)<d>|&;#!`\"", u"'$x*?[a]{b}(c)<d>|&;#!`\"'"_s},
        {"a\xc2\xa0"
         "b",
         u"$'a\\xC2\\xA0b'"_s},
        {"a\\b", u"'a\\b'"_s},
        {"it's", u"$'it\\'s'"_s},
        {"a\\b\tc", u"$'a\\\\b\\tc'"_s},
        {"\a\b\t\n\v\f\r\x1b", u"$'\\a\\b\\t\\n\\v\\f\\r\\e'"_s},
        {"\x01"
         "A\x7f",
         u"$'\\x01A\\x7F'"_s},
        {"a\xff\xc3", u"$'a\\xFF\\xC3'"_s},
        {"a\xc2\x85", u"$'a\\xC2\\x85'"_s},
        {"a\xe2\x80\x8b"
         "BEEF",
         u"$'a\\xE2\\x80\\x8BBEEF'"_s},
        {"a\xe2\x80\xae"
         "fdp.exe",
         u"$'a\\xE2\\x80\\xAEfdp.exe'"_s},
        {"a\xe2\x80\xa8", u"$'a\\xE2\\x80\\xA8'"_s},
        {"a\xf3\xa0\x81\x81", u"$'a\\xF3\\xA0\\x81\\x81'"_s},
    };
    // Rows are named by their index in shellWords; each passes raw bytes to shellQuoted and
    // expects the quoted word paired with them.
    for (size_t i = 0; i < shellWords.size(); ++i)
        QTest::addRow("shell-word-%zu", i)
            << shellQuoted(shellWords[i].first) << shellWords[i].second;

    // One rule for every count: the singular for exactly one, the plural for any other number.
    many.removeLast();
    // many now holds 5001 names, one past the cap, so exactly one more file is left out.
    const RenamePlan oneMore = planOf(many, {}, u"x"_s);
    // The count of 1 turns both clauses singular.
    row("one-more-file", furtherChangesText(oneMore),
        u"1 more file would change as well; it is not in this batch."_s);
    // The terminal's line turns "them" into "it" as well.
    row("one-more-file-in-a-terminal", furtherChangesLine(oneMore),
        u"# 1 more file would change as well; it is not in this batch. Once it is done, the same "
        u"command renames it."_s);
    // A total of 1 makes "file" singular.
    row("progress-one-file", progressText(ProgressKind::Renaming, 1, 1), u"Renaming 1 of 1 file"_s);
    // A total of 1 turns "their names" into "its name".
    row("progress-giving-one-back", progressText(ProgressKind::GivingBack, 1, 1),
        u"Giving 1 of 1 file its name back"_s);
    // 2 of 3 keeps the plural, since the total decides the form.
    row("progress-giving-back", progressText(ProgressKind::GivingBack, 2, 3),
        u"Giving 2 of 3 files their names back"_s);
    // 44 seconds reads as 40.
    row("time-left-seconds", timeLeftText(44), u"About 40 seconds left"_s);
    // 80 seconds reads as 1 minute, singular.
    row("time-left-one-minute", timeLeftText(80), u"About 1 minute left"_s);
    // 150 seconds reads as 3 minutes.
    row("time-left-minutes", timeLeftText(150), u"About 3 minutes left"_s);
    // Exactly one hour is singular.
    row("time-left-one-hour", timeLeftText(3600), u"About 1 hour left"_s);
    // Three hours take the plural.
    row("time-left-hours", timeLeftText(3 * 3600), u"About 3 hours left"_s);
    // 3 planned and 2 given back: the stopped line is the 1 file that kept its new name.
    row("undo-stopped-one-kept",
        undoStoppedText(stoppedAt(3, 2, u"b3"_s, u"a3"_s, {FailureKind::StoppedByUser, 0, {}}),
                        UndoKey::CtrlZ),
        u"You stopped giving the names back before \u201cb3\u201d got its name \u201ca3\u201d "
        u"back.\n2 files got their names back; 1 file kept its new name. Ctrl+Z goes on from "
        u"there."_s);
    // Stopped before the first line: 0 renamed and both lines not tried.
    row("batch-stopped-none-renamed",
        batchStoppedText(stoppedAt(2, 0, u"a1"_s, u"b1"_s, {FailureKind::StoppedByUser, 0, {}}),
                         UndoKey::CtrlZ),
        u"You stopped the batch before \u201ca1\u201d was renamed to \u201cb1\u201d.\n0 files "
        u"renamed; 2 files not tried."_s);

    // Numbers as the user's locale writes them, alike in the window's boxes and in a terminal;
    // the confirmation's question keeps its plain digits. The tests run in the C locale, which
    // groups no digits.
    const BatchReport longUndo = stoppedAt(5000, 1266, u"b"_s, u"a"_s, Taken);
    const BatchPrediction lateStop{1277, {FailureKind::TakenByEarlierLine, 0, u"1024"_s}};
    // 5000 names starting with "f", all of which change, filling the plan to its cap.
    QStringList thousands;
    for (int i = 0; i < 5000; ++i)
        thousands << u"f%1"_s.arg(i);
    // Replacing "f" with "g" changes every one of the 5000 names.
    const RenamePlan big = planOf(thousands, u"f"_s, u"g"_s);
    // Each locale's expected strings sit at the same index in the lists below.
    const std::vector<std::pair<QLocale, const char*>> locales{
        {QLocale::c(), "c"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "english"},
        {QLocale(QLocale::German, QLocale::Germany), "german"}};
    const QStringList progress{u"Renaming 1277 of 5000 files"_s, u"Renaming 1,277 of 5,000 files"_s,
                               u"Renaming 1.277 of 5.000 files"_s};
    const QString undoneTail = u" Once the cause is gone, tolvane --undo goes on from there."_s;
    const QStringList undone{
        u"1266 files got their names back; 3734 files kept their new names."_s + undoneTail,
        u"1,266 files got their names back; 3,734 files kept their new names."_s + undoneTail,
        u"1.266 files got their names back; 3.734 files kept their new names."_s + undoneTail};
    const QStringList stop{u"line 1024 takes it first. 1276 files would be renamed before it."_s,
                           u"line 1,024 takes it first. 1,276 files would be renamed before it."_s,
                           u"line 1.024 takes it first. 1.276 files would be renamed before it."_s};
    const QStringList notTried{u"Not tried: the batch would stop at line 1277."_s,
                               u"Not tried: the batch would stop at line 1,277."_s,
                               u"Not tried: the batch would stop at line 1.277."_s};
    const QStringList inFlight{u"Renamed 1200 of 5000 files so far"_s,
                               u"Renamed 1,200 of 5,000 files so far"_s,
                               u"Renamed 1.200 of 5.000 files so far"_s};
    // Takes the default locale before the loop replaces it, so it can be restored afterwards.
    const QLocale userLocale;
    for (qsizetype i = 0; i < std::ssize(locales); ++i) {
        const char* name = locales[static_cast<size_t>(i)].second;
        // The default locale applies to the message functions called in this pass; the rows keep
        // the finished text.
        QLocale::setDefault(locales[static_cast<size_t>(i)].first);
        const auto localeRow = [name](const char* what, const QString& text,
                                      const QString& expected) {
            QTest::addRow("%s-%s", what, name) << text << expected;
        };
        localeRow("progress", progressText(ProgressKind::Renaming, 1277, 5000), progress[i]);
        const QString undoRefusal = undoRefusalText(longUndo, UndoKey::Command);
        // Only the text after the first newline is compared: 5000 - 1266 = 3734 files kept their
        // new names.
        localeRow("undo-report", undoRefusal.sliced(undoRefusal.indexOf(u'\n') + 1), undone[i]);
        const QString stopText = predictedStopText(big, lateStop);
        // The text is compared from the word "line" onwards, where the two numbers appear.
        localeRow("predicted-stop", stopText.sliced(stopText.indexOf(u"line"_s)), stop[i]);
        localeRow("not-tried", predictionToolTip(lateStop, 1300), notTried[i]);
        // Only the part before the first ";" is compared.
        localeRow("in-flight", batchProgressText(1200, 5000).section(u';', 0, 0), inFlight[i]);
        // The question keeps plain digits in every locale.
        localeRow("question", batchQuestion(big, UndoKey::CtrlZ), u"OK to rename 5000 files?"_s);
    }
    // Restores the default locale so the rows added after the loop are built as before it.
    QLocale::setDefault(userLocale);

    // The pieces.
    row("count-one", fileCount(1), u"1 file"_s);
    // Zero takes the plural.
    row("count-none", fileCount(0), u"0 files"_s);
    // 1234 is written without grouping.
    row("count-many", fileCount(1234), u"1234 files"_s);
    // A byte that is not valid UTF-8 becomes U+FFFD between the curly quotes.
    row("folder-not-utf8", quotedFolder("/tmp/caf\xe9"), u"\u201c/tmp/caf\uFFFD\u201d"_s);
}

void MessagesTest::texts() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(text, expected);
}

// Runs the test with a core application only, so no display is needed.
QTEST_GUILESS_MAIN(MessagesTest)
#include "tst_Messages.moc"
