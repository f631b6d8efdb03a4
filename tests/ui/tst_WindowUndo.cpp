#include "engine/undo/UndoBatch.h"
#include "engine/undo/UndoJournal.h"
#include "messages/FailureText.h"
#include "messages/UndoMessages.h"
#include "tests/TestFiles.h"
#include "tests/TestJournal.h"
#include "tests/ui/WindowDriver.h"
#include "tests/ui/WindowTestEnvironment.h"
#include "ui/BoxConversation.h"

#include <QApplication>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using Contents = std::map<QByteArray, QByteArray>;
using Box = MessageBox::Kind;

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
    void undoneElsewhereWhileAsking();
    void oneBatchFurtherEachTime();
    void textBoxesKeepTheirUndo_data();
    void textBoxesKeepTheirUndo();
    void declinedBatchIsNotUndone();
    void journalCannotBeWritten_data();
    void journalCannotBeWritten();
    void damagedJournal();
    void batchCutShortToldAtStart();
    void batchCutShortBeyondTelling();
    void desktopUndoAsksAndTells();

private:
    QString work() const { return m_environment.work(); }
    UndoJournal journal() const { return UndoJournal(m_environment.journalFolder().toUtf8()); }

    WindowTestEnvironment m_environment;
};

void WindowUndoTest::initTestCase() {
    m_environment.setUp();
}

void WindowUndoTest::init() {
    m_environment.startCase();
}

void WindowUndoTest::undoAfterOk() {
    testfiles::writeFiles(work(), {"a1", "a2", "notes"});
    WindowDriver driver;
    driver.showActive();
    driver.rename(u"a"_s, u"b"_s);
    QCOMPARE(testfiles::entries(work()), (QByteArrayList{"b1", "b2", "notes"}));
    // After OK the focus is on OK, where Ctrl+Z undoes the batch.
    QCOMPARE(QApplication::focusWidget(), driver.control("OKButton"));
    MessageBox::takeShownTexts();

    MessageBox::answerNextWith(MessageBox::Answer::Ok);
    driver.pressUndo();
    // One question, with the count of the files that get their names back, and a box that says
    // they got them.
    const QList<MessageBox::Shown> shown = MessageBox::takeShown();
    QCOMPARE(kindsOf(shown), (QList{Box::Question, Box::Information}));
    QVERIFY2(shown[0].text.startsWith(u"OK to give 2 files in"_s), qPrintable(shown[0].text));
    QVERIFY2(shown[1].text.startsWith(u"Gave 2 files in"_s), qPrintable(shown[1].text));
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
    driver.rename(u"a"_s, u"b"_s);
    MessageBox::takeShownTexts();
    MessageBox::answerNextWith(MessageBox::Answer::Cancel);
    driver.pressUndo("EndButton");
    QCOMPARE(MessageBox::takeShownTexts().size(), 1);
    QCOMPARE(testfiles::entries(work()), QByteArrayList{"b1"});
    // Still there to undo.
    MessageBox::answerNextWith(MessageBox::Answer::Ok);
    driver.pressUndo("OldListBox");
    QCOMPARE(kindsOf(MessageBox::takeShown()), (QList{Box::Question, Box::Information}));
    QCOMPARE(testfiles::entries(work()), QByteArrayList{"a1"});
}

void WindowUndoTest::undoStopsAtRefusal() {
    testfiles::writeFiles(work(), {"a1", "a2", "a3"});
    WindowDriver driver;
    driver.showActive();
    driver.rename(u"a"_s, u"b"_s);
    testfiles::writeFile(work(), "a2", "another file");
    MessageBox::takeShownTexts();

    MessageBox::answerNextWith(MessageBox::Answer::Ok);
    driver.pressUndo();
    // The question, then why the undo stopped, naming the line.
    const QList<MessageBox::Shown> shown = MessageBox::takeShown();
    QCOMPARE(kindsOf(shown), (QList{Box::Question, Box::Warning}));
    QVERIFY2(shown[1].text.startsWith(u"\u201cb2\u201d could not get its name \u201ca2\u201d"_s),
             qPrintable(shown[1].text));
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

// Another Tolvane gave the names back while the box asked: the undo tells so, as news, since
// what was asked for is done.
void WindowUndoTest::undoneElsewhereWhileAsking() {
    testfiles::writeFiles(work(), {"a1"});
    WindowDriver driver;
    driver.showActive();
    driver.rename(u"a"_s, u"b"_s);
    MessageBox::takeShownTexts();
    MessageBox::answerNextWith(MessageBox::Answer::Ok,
                               [this] { QVERIFY(undoBatch(journal(), 1).value().renamed == 1); });
    driver.pressUndo();
    const QList<MessageBox::Shown> shown = MessageBox::takeShown();
    QCOMPARE(kindsOf(shown), (QList{Box::Question, Box::Information}));
    QCOMPARE(shown[1].text, undoFailureText({FailureKind::BatchUndoneElsewhere, 0, {}}));
    QCOMPARE(testfiles::entries(work()), QByteArrayList{"a1"});
    QCOMPARE(driver.lines("File1"), QStringList{u"a1"_s});
}

void WindowUndoTest::oneBatchFurtherEachTime() {
    testfiles::writeFiles(work(), {"photo"});
    WindowDriver driver;
    driver.showActive();
    driver.rename(u"photo"_s, u"image"_s);
    driver.rename(u"image"_s, u"picture"_s);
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
    driver.rename(u"a"_s, u"b"_s);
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
    driver.rename(u"a"_s, u"b"_s);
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
    driver.rename(u"a"_s, u"b"_s, ok ? MessageBox::Answer::Ok : MessageBox::Answer::Cancel);
    // The prompt as ever, and one line more.
    const QStringList shown = MessageBox::takeShownTexts();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown[0].startsWith(u"OK to rename 1 files?\nThis batch could not be undone: "_s),
             qPrintable(shown[0]));
    QCOMPARE(testfiles::entries(work()), QByteArrayList{ok ? "b1" : "a1"});
}

void WindowUndoTest::damagedJournal() {
    testfiles::writeFiles(work(), {"a1"});
    WindowDriver driver;
    driver.showActive();
    driver.rename(u"a"_s, u"b"_s);
    const QString record = m_environment.journalFolder() + u"/00000001.batch"_s;
    QVERIFY(QFile::resize(record, QFileInfo(record).size() - 20));
    MessageBox::takeShownTexts();
    driver.pressUndo();
    const QList<MessageBox::Shown> shown = MessageBox::takeShown();
    QCOMPARE(kindsOf(shown), QList{Box::Warning});
    QVERIFY2(shown[0].text.contains(record), qPrintable(shown[0].text));
    QCOMPARE(testfiles::entries(work()), QByteArrayList{"b1"});
}

// Told in one box before anything else, before the window takes input; nothing is renamed
// until Ctrl+Z.
void WindowUndoTest::batchCutShortToldAtStart() {
    testfiles::writeFiles(work(), {"a1", "a2", "a3", "a4"});
    testjournal::cutShortBatch(journal(), work(), u"a"_s, u"b"_s, 3);
    const Contents atStart = testfiles::snapshot(work());

    WindowDriver driver(work() + u"/missing"_s);
    // The batch cut short first, with how far it got; then the folder that did not open.
    const QList<MessageBox::Shown> shown = MessageBox::takeShown();
    QCOMPARE(kindsOf(shown), (QList{Box::Warning, Box::Warning}));
    QVERIFY2(shown[0].text.contains(u"3 of 4 files were renamed"_s), qPrintable(shown[0].text));
    QVERIFY2(shown[1].text.contains(work() + u"/missing"_s), qPrintable(shown[1].text));
    QCOMPARE(testfiles::snapshot(work()), atStart);

    driver.showActive();
    MessageBox::answerNextWith(MessageBox::Answer::Ok);
    driver.pressUndo();
    QVERIFY(MessageBox::takeShownTexts().value(0).startsWith(u"OK to give 3 files in"_s));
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
    const QString reason = failureText({FailureKind::BatchProgressUnknown, 0, work()});

    WindowDriver driver;
    const QList<MessageBox::Shown> atStartShown = MessageBox::takeShown();
    QCOMPARE(kindsOf(atStartShown), QList{Box::Warning});
    QVERIFY2(atStartShown[0].text.contains(reason), qPrintable(atStartShown[0].text));
    driver.showActive();
    driver.pressUndo();
    const QList<MessageBox::Shown> atUndo = MessageBox::takeShown();
    QCOMPARE(kindsOf(atUndo), QList{Box::Warning});
    QVERIFY2(atUndo[0].text.contains(reason), qPrintable(atUndo[0].text));
    QCOMPARE(testfiles::snapshot(work()), atStart);
}

// The desktop menu's undo, with no window: the same question as Ctrl+Z, then a box that tells
// the result; the batch cut short is told first; declined, nothing is renamed.
void WindowUndoTest::desktopUndoAsksAndTells() {
    testfiles::writeFiles(work(), {"a1", "a2"});
    {
        WindowDriver driver;
        driver.rename(u"a"_s, u"b"_s);
    }
    testfiles::writeFiles(work(), {"c1", "c2"});
    testjournal::cutShortBatch(journal(), work(), u"c"_s, u"d"_s, 1);
    MessageBox::takeShown();

    MessageBox::answerNextWith(MessageBox::Answer::Cancel);
    QCOMPARE(undoInBoxes(journal()), 0);
    QList<MessageBox::Shown> shown = MessageBox::takeShown();
    QCOMPARE(kindsOf(shown), (QList{Box::Information, Box::Question}));
    QVERIFY2(shown[0].text.contains(u"\u201cUndo Last Batch\u201d gives it its name back"_s),
             qPrintable(shown[0].text));
    QVERIFY2(shown[1].text.startsWith(u"OK to give 1 file in"_s), qPrintable(shown[1].text));
    QCOMPARE(testfiles::entries(work()), (QByteArrayList{"b1", "b2", "c2", "d1"}));

    for (const QByteArrayList& after :
         {QByteArrayList{"b1", "b2", "c1", "c2"}, QByteArrayList{"a1", "a2", "c1", "c2"}}) {
        MessageBox::answerNextWith(MessageBox::Answer::Ok);
        QCOMPARE(undoInBoxes(journal()), 0);
        shown = MessageBox::takeShown();
        QCOMPARE(kindsOf(shown), (QList{Box::Question, Box::Information}));
        QVERIFY2(shown[1].text.startsWith(u"Gave "_s), qPrintable(shown[1].text));
        QCOMPARE(testfiles::entries(work()), after);
    }
    QCOMPARE(undoInBoxes(journal()), 0);
    QCOMPARE(MessageBox::takeShown().value(0).text, nothingToUndoText());
}

QTEST_MAIN(WindowUndoTest)
#include "tst_WindowUndo.moc"
