#include "engine/undo/UndoJournal.h"
#include "messages/TextParts.h"
#include "tests/TestFiles.h"
#include "tests/TestJournal.h"
#include "tests/ui/WindowDriver.h"
#include "tests/ui/WindowTestEnvironment.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using Contents = std::map<QByteArray, QByteArray>;

// Ctrl+Z in the real window: the box that asks first, the names given back, the file view, and
// the keys the text boxes keep for themselves.
class WindowUndoTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void undoAfterOk();
    void undoDeclined();
    void undoStopsAtRefusal();
    void oneBatchFurtherEachTime();
    void textBoxesKeepTheirUndo_data();
    void textBoxesKeepTheirUndo();
    void declinedBatchIsNotUndone();
    void journalCannotBeWritten_data();
    void journalCannotBeWritten();
    void damagedJournal();
    void batchCutShortToldAtStart();
    void batchCutShortBeyondTelling();

private:
    QString work() const { return m_environment.work(); }
    UndoJournal journal() const { return UndoJournal(m_environment.journalFolder().toUtf8()); }
    // Renames through the window: find, replace, OK, confirmed.
    void rename(WindowDriver& driver, const QString& find, const QString& replace);
    // The time of the newest batch, as the boxes show it.
    QString newestBatchTime() const;

    WindowTestEnvironment m_environment;
};

void WindowUndoTest::initTestCase() {
    m_environment.setUp();
}

void WindowUndoTest::init() {
    m_environment.startCase();
}

void WindowUndoTest::rename(WindowDriver& driver, const QString& find, const QString& replace) {
    driver.control<QLineEdit>("FindText")->clear();
    driver.control<QLineEdit>("ReplaceText")->clear();
    driver.type("FindText", find);
    driver.type("ReplaceText", replace);
    driver.confirm(MessageBox::Answer::Ok);
}

QString WindowUndoTest::newestBatchTime() const {
    const Result<std::vector<qsizetype>> ids = journal().batchIds();
    return timeText(journal().read(ids.value().front()).value().batch->time);
}

void WindowUndoTest::undoAfterOk() {
    testfiles::writeFiles(work(), {"a1", "a2", "notes"});
    WindowDriver driver;
    driver.showActive();
    rename(driver, u"a"_s, u"b"_s);
    QCOMPARE(testfiles::entries(work()), (QByteArrayList{"b1", "b2", "notes"}));
    // After OK the focus is on OK, where Ctrl+Z undoes the batch.
    QCOMPARE(QApplication::focusWidget(), driver.control("OKButton"));
    MessageBox::takeShownTexts();

    MessageBox::answerNextWith(MessageBox::Answer::Ok);
    driver.pressUndo();
    QCOMPARE(MessageBox::takeShownTexts(),
             QStringList{u"OK to give 2 files in \u201c%1\u201d their names back?\nThey were "
                         u"renamed by the batch of %2."_s.arg(work(), newestBatchTime())});
    QCOMPARE(testfiles::snapshot(work()),
             (Contents{{"a1", "a1"}, {"a2", "a2"}, {"notes", "notes"}}));
    // The file view shows the names given back; the plan is not rebuilt.
    QCOMPARE(driver.lines("File1"), (QStringList{u"a1"_s, u"a2"_s, u"notes"_s}));
    QCOMPARE(driver.lines("OldListBox"), (QStringList{u"a1"_s, u"a2"_s}));
    QCOMPARE(driver.lines("NewListBox"), (QStringList{u"b1"_s, u"b2"_s}));
}

void WindowUndoTest::undoDeclined() {
    testfiles::writeFiles(work(), {"a1"});
    WindowDriver driver;
    driver.showActive();
    rename(driver, u"a"_s, u"b"_s);
    MessageBox::takeShownTexts();
    MessageBox::answerNextWith(MessageBox::Answer::Cancel);
    driver.pressUndo("EndButton");
    QCOMPARE(MessageBox::takeShownTexts().size(), 1);
    QCOMPARE(testfiles::entries(work()), QByteArrayList{"b1"});
    // Still there to undo.
    MessageBox::answerNextWith(MessageBox::Answer::Ok);
    driver.pressUndo("OldListBox");
    QCOMPARE(MessageBox::takeShownTexts().value(0),
             u"OK to give 1 file in \u201c%1\u201d its name back?\nThey were renamed by the batch "
             u"of %2."_s.arg(work(), newestBatchTime()));
    QCOMPARE(testfiles::entries(work()), QByteArrayList{"a1"});
}

void WindowUndoTest::undoStopsAtRefusal() {
    testfiles::writeFiles(work(), {"a1", "a2", "a3"});
    WindowDriver driver;
    driver.showActive();
    rename(driver, u"a"_s, u"b"_s);
    testfiles::writeFile(work(), "a2", "another file");
    MessageBox::takeShownTexts();

    MessageBox::answerNextWith(MessageBox::Answer::Ok);
    driver.pressUndo();
    const QStringList shown = MessageBox::takeShownTexts();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[1], u"\u201cb2\u201d could not get its name \u201ca2\u201d back: a file with "
                       u"that name already exists.\n1 file got its name back; 2 files kept their "
                       u"new names. Once the cause is gone, Ctrl+Z goes on from there."_s);
    QCOMPARE(testfiles::snapshot(work()),
             (Contents{{"a2", "another file"}, {"a3", "a3"}, {"b1", "a1"}, {"b2", "a2"}}));
    QCOMPARE(driver.lines("File1"), (QStringList{u"a2"_s, u"a3"_s, u"b1"_s, u"b2"_s}));

    // The cause gone, the next Ctrl+Z gives back the rest.
    QVERIFY(QFile::remove(work() + u"/a2"_s));
    MessageBox::answerNextWith(MessageBox::Answer::Ok);
    driver.pressUndo();
    QVERIFY(MessageBox::takeShownTexts().value(0).startsWith(u"OK to give 2 files in"_s));
    QCOMPARE(testfiles::entries(work()), (QByteArrayList{"a1", "a2", "a3"}));
}

void WindowUndoTest::oneBatchFurtherEachTime() {
    testfiles::writeFiles(work(), {"photo"});
    WindowDriver driver;
    driver.showActive();
    rename(driver, u"photo"_s, u"image"_s);
    rename(driver, u"image"_s, u"picture"_s);
    MessageBox::takeShownTexts();
    for (const QByteArray name : {"image", "photo"}) {
        MessageBox::answerNextWith(MessageBox::Answer::Ok);
        driver.pressUndo();
        QCOMPARE(testfiles::entries(work()), QByteArrayList{name});
    }
    MessageBox::takeShownTexts();
    driver.pressUndo();
    QCOMPARE(MessageBox::takeShownTexts(), QStringList{u"There is no batch to undo."_s});
    QCOMPARE(testfiles::entries(work()), QByteArrayList{"photo"});
}

void WindowUndoTest::textBoxesKeepTheirUndo_data() {
    QTest::addColumn<QByteArray>("box");
    QTest::newRow("find") << QByteArray("FindText");
    QTest::newRow("replace") << QByteArray("ReplaceText");
}

// In a text box Ctrl+Z undoes the typing, as everywhere, and never the batch.
void WindowUndoTest::textBoxesKeepTheirUndo() {
    QFETCH(QByteArray, box);
    testfiles::writeFiles(work(), {"a1"});
    WindowDriver driver;
    driver.showActive();
    rename(driver, u"a"_s, u"b"_s);
    MessageBox::takeShownTexts();
    auto* edit = driver.control<QLineEdit>(box.constData());
    const QString before = edit->text();
    driver.type(box.constData(), u"xyz"_s);
    QCOMPARE(edit->text(), before + u"xyz"_s);

    driver.pressUndo(box.constData());
    QVERIFY(edit->text() != before + u"xyz"_s);
    QCOMPARE(MessageBox::takeShownTexts(), QStringList());
    QCOMPARE(testfiles::entries(work()), QByteArrayList{"b1"});
}

// A batch whose confirmation was declined leaves no record: Ctrl+Z goes to the one before.
void WindowUndoTest::declinedBatchIsNotUndone() {
    testfiles::writeFiles(work(), {"a1"});
    WindowDriver driver;
    driver.showActive();
    rename(driver, u"a"_s, u"b"_s);
    driver.type("ReplaceText", u"c"_s);
    driver.confirm(MessageBox::Answer::Cancel);
    MessageBox::takeShownTexts();
    MessageBox::answerNextWith(MessageBox::Answer::Ok);
    driver.pressUndo();
    QVERIFY(MessageBox::takeShownTexts().value(0).startsWith(u"OK to give 1 file in"_s));
    QCOMPARE(testfiles::entries(work()), QByteArrayList{"a1"});
}

void WindowUndoTest::journalCannotBeWritten_data() {
    QTest::addColumn<bool>("ok");
    QTest::newRow("renamed-all-the-same") << true;
    QTest::newRow("declined") << false;
}

// The confirmation says so in one more line, and the user decides.
void WindowUndoTest::journalCannotBeWritten() {
    QFETCH(bool, ok);
    testfiles::writeFile(m_environment.stateRoot(), "Tolvane", "a file where the folder goes");
    testfiles::writeFiles(work(), {"a1"});
    WindowDriver driver;
    driver.showActive();
    driver.type("FindText", u"a"_s);
    driver.type("ReplaceText", u"b"_s);
    driver.confirm(ok ? MessageBox::Answer::Ok : MessageBox::Answer::Cancel);
    QCOMPARE(MessageBox::takeShownTexts(),
             QStringList{u"OK to rename 1 files?\nThis batch could not be undone: the undo "
                         u"journal in \u201c%1\u201d cannot be written: a part of the path is not "
                         u"a folder."_s.arg(m_environment.journalFolder())});
    QCOMPARE(testfiles::entries(work()), QByteArrayList{ok ? "b1" : "a1"});
}

void WindowUndoTest::damagedJournal() {
    testfiles::writeFiles(work(), {"a1"});
    WindowDriver driver;
    driver.showActive();
    rename(driver, u"a"_s, u"b"_s);
    const QString record = m_environment.journalFolder() + u"/00000001.batch"_s;
    QVERIFY(QFile::resize(record, QFileInfo(record).size() - 20));
    MessageBox::takeShownTexts();
    driver.pressUndo();
    QCOMPARE(MessageBox::takeShownTexts(),
             QStringList{u"Nothing was renamed: the undo journal file \u201c%1\u201d is "
                         u"incomplete: its end is missing."_s.arg(record)});
    QCOMPARE(testfiles::entries(work()), QByteArrayList{"b1"});
}

// Told in one box before anything else, before the window takes input; nothing is renamed
// until Ctrl+Z.
void WindowUndoTest::batchCutShortToldAtStart() {
    testfiles::writeFiles(work(), {"a1", "a2", "a3", "a4"});
    testjournal::cutShortBatch(journal(), work(), u"a"_s, u"b"_s, 3);
    const Contents atStart = testfiles::snapshot(work());

    WindowDriver driver(work() + u"/missing"_s);
    const QStringList shown = MessageBox::takeShownTexts();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[0],
             u"The batch of %1 in \u201c%2\u201d did not finish: 3 of 4 files were "
             u"renamed. Ctrl+Z gives them their names back."_s.arg(newestBatchTime(), work()));
    QVERIFY(
        shown[1].startsWith(u"The folder \u201c%1/missing\u201d cannot be opened"_s.arg(work())));
    QCOMPARE(testfiles::snapshot(work()), atStart);

    driver.showActive();
    MessageBox::answerNextWith(MessageBox::Answer::Ok);
    driver.pressUndo();
    QCOMPARE(MessageBox::takeShownTexts().value(0),
             u"OK to give 3 files in \u201c%1\u201d their names back?\nThey were renamed by the "
             u"batch of %2, which did not finish."_s.arg(work(), newestBatchTime()));
    QCOMPARE(testfiles::entries(work()), (QByteArrayList{"a1", "a2", "a3", "a4"}));
    // Told once only.
    WindowDriver again;
    QCOMPARE(MessageBox::takeShownTexts(), QStringList());
}

// A file removed since the kill: no count of renames fits the folder, so nothing is undone on a
// guess, now or at Ctrl+Z.
void WindowUndoTest::batchCutShortBeyondTelling() {
    testfiles::writeFiles(work(), {"a1", "a2", "a3", "a4"});
    testjournal::cutShortBatch(journal(), work(), u"a"_s, u"b"_s, 2);
    QVERIFY(QFile::remove(work() + u"/a4"_s));
    const Contents atStart = testfiles::snapshot(work());
    const QString reason = u"the names in \u201c%1\u201d have changed since, so how far the batch "
                           u"got cannot be told"_s.arg(work());

    WindowDriver driver;
    QCOMPARE(MessageBox::takeShownTexts(),
             QStringList{u"The batch of %1 in \u201c%2\u201d did not finish, and %3. Nothing was "
                         u"renamed."_s.arg(newestBatchTime(), work(), reason)});
    driver.showActive();
    driver.pressUndo();
    QCOMPARE(MessageBox::takeShownTexts(), QStringList{u"Nothing was renamed: %1."_s.arg(reason)});
    QCOMPARE(testfiles::snapshot(work()), atStart);
}

QTEST_MAIN(WindowUndoTest)
#include "tst_WindowUndo.moc"
