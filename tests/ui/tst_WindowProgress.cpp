#include "engine/undo/UndoJournal.h"
#include "messages/ProgressMessages.h"
#include "platform/SystemCalls.h"
#include "tests/TestFiles.h"
#include "tests/TestRandom.h"
#include "tests/ui/WindowDriver.h"
#include "tests/ui/WindowTestEnvironment.h"
#include "ui/BoxConversation.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <thread>

using namespace Qt::StringLiterals;
using Box = MessageBox::Kind;

// Long work in the real window: the box that follows a batch or an undo (the desktop menu's undo in
// boxes too) and its Stop, a close of the window at each moment after OK, and OK pressed while the
// plan of the texts typed is still being built. The session works on a thread of its own; the
// renames it makes are caught there, through the system-call seam, at a line the test picks, and
// the test acts on the window at that moment.
class WindowProgressTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void stopAtRandomLine_data();
    void stopAtRandomLine();
    void closeAfterOk_data();
    void closeAfterOk();
    void okAfterFastTyping();

private:
    QString work() const { return m_environment.work(); }
    UndoJournal journal() const { return UndoJournal(m_environment.journalFolder().toUtf8()); }

    WindowTestEnvironment m_environment;
    std::optional<SystemCallsOverride> m_calls;
};

namespace {

constexpr int Files = 1200;

// What the session's thread sees: renames whose old name begins with s_watched are counted, and
// the one numbered s_actAt waits, before it is made, until s_act has run on the window's thread.
// Set before the work is handed over and read only while it runs.
QByteArray s_watched;
std::atomic<int> s_renames = 0;
std::atomic<int> s_actAt = 0;
std::function<bool()> s_act; // on the window's thread; false: not yet, try again

int renameAndAct(int oldDirFd, const char* oldName, int newDirFd, const char* newName,
                 unsigned int flags) {
    if (QByteArrayView(oldName).startsWith(s_watched) && ++s_renames == s_actAt) {
        for (bool acted = false; !acted;) {
            QMetaObject::invokeMethod(
                qApp, [&acted] { acted = s_act(); }, Qt::BlockingQueuedConnection);
            if (!acted)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    return ::renameat2(oldDirFd, oldName, newDirFd, newName, flags);
}

// Listing the folder after its names changed looks names up: slowed, the rebuild lags behind.
std::atomic<bool> s_slowLookUps = false;

int slowFstatat(int dirFd, const char* name, struct stat* buffer, int flags) {
    if (s_slowLookUps)
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return ::fstatat(dirFd, name, buffer, flags);
}

QString numbered(const char* stem, int number) {
    return QString::fromLatin1(stem) + QString::number(number).rightJustified(4, u'0');
}

// The box as it was when Stop was pressed.
struct SeenBox {
    QString count;
    QString name;
    int bar = -1;
};

// The progress box on screen, of the window or of no window.
QDialog* shownProgressBox() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == u"ProgressBox"_s && widget->isVisible())
            return qobject_cast<QDialog*>(widget);
    }
    return nullptr;
}

// Presses Stop with Escape once the box shows, as a user does, and has shown the rename in
// flight (it reads how far the work got a few times a second); notes what it showed.
std::function<bool()> pressStopWhenShown(SeenBox& seen) {
    return [&seen, shown = std::make_shared<QElapsedTimer>()] {
        QDialog* box = shownProgressBox();
        if (!box)
            return false;
        if (!shown->isValid())
            shown->start();
        if (shown->elapsed() < 250)
            return false;
        seen = {box->findChild<QLabel*>(u"ProgressCount"_s)->text(),
                box->findChild<QLabel*>(u"ProgressName"_s)->text(),
                box->findChild<QProgressBar*>()->value()};
        QTest::keyClick(box, Qt::Key_Escape);
        return true;
    };
}

qsizetype namesStarting(const QString& folder, const QByteArray& stem) {
    qsizetype count = 0;
    for (const QByteArray& name : testfiles::entries(folder))
        count += name.startsWith(stem);
    return count;
}

} // namespace

void WindowProgressTest::initTestCase() {
    m_environment.setUp();
}

void WindowProgressTest::init() {
    m_environment.startCase();
    for (int i = 1; i <= Files; ++i)
        testfiles::writeFile(work(), numbered("photo", i).toUtf8());
    m_calls.emplace();
    systemCalls().renameat2 = renameAndAct;
    s_watched = "none";
    s_renames = 0;
    s_actAt = 0;
}

void WindowProgressTest::cleanup() {
    m_calls.reset();
    s_slowLookUps = false;
}

namespace {

// The work Stop is pressed in.
enum class Stopped { Batch, Undo, DesktopUndo };

} // namespace

void WindowProgressTest::stopAtRandomLine_data() {
    QTest::addColumn<Stopped>("stopped");
    QTest::newRow("batch") << Stopped::Batch;
    QTest::newRow("undo") << Stopped::Undo;
    QTest::newRow("desktop undo") << Stopped::DesktopUndo;
}

// Stop ends the work after the rename in flight: exactly the lines renamed by then are journaled,
// the box showed how far it got, and Ctrl+Z gives back what was left to give back.
void WindowProgressTest::stopAtRandomLine() {
    QFETCH(Stopped, stopped);
    const bool undo = stopped != Stopped::Batch;
    QRandomGenerator random = testrandom::seeded();
    const int line = static_cast<int>(random.bounded(1, Files));
    WindowDriver driver;
    driver.showActive();
    SeenBox seen;
    s_act = pressStopWhenShown(seen);
    if (undo) {
        driver.rename(u"photo"_s, u"image"_s);
        QCOMPARE(namesStarting(work(), "image"), Files);
        s_watched = "image";
        s_actAt = line;
        MessageBox::takeShown();
        MessageBox::answerNextWith(MessageBox::Answer::Ok);
        if (stopped == Stopped::DesktopUndo)
            QCOMPARE(undoInBoxes(journal()), 1);
        else
            driver.pressUndo();
    } else {
        s_watched = "photo";
        s_actAt = line;
        driver.rename(u"photo"_s, u"image"_s);
    }
    // The question, then what was done; the box had shown the rename in flight.
    const QList<MessageBox::Shown> shown = MessageBox::takeShown();
    QCOMPARE(kindsOf(shown), (QList{Box::Question, Box::Warning}));
    QVERIFY2(shown[1].text.startsWith(undo ? u"You stopped giving the names back"_s
                                           : u"You stopped the batch"_s),
             qPrintable(shown[1].text));
    QCOMPARE(seen.count,
             progressText(undo ? ProgressKind::GivingBack : ProgressKind::Renaming, line, Files));
    QCOMPARE(seen.bar, line - 1);
    // Lines given back go from the last one up.
    const int inFlight = undo ? Files - line + 1 : line;
    QVERIFY2(seen.name.contains(numbered(undo ? "image" : "photo", inFlight)),
             qPrintable(seen.name));

    // Exactly `line` renames were made, and the journal says so.
    Result<OpenJournal> opened = OpenJournal::open(journal());
    QVERIFY(opened.ok() && !opened.value().batchIds().empty());
    const Result<JournalEntry> entry = opened.value().read(opened.value().batchIds().front());
    QVERIFY(entry.ok());
    if (undo) {
        QCOMPARE(namesStarting(work(), "photo"), line);
        QVERIFY(entry.value().undo);
        QCOMPARE(entry.value().undo->remaining, std::optional<qsizetype>(Files - line));
        QVERIFY(!entry.value().undo->running);
    } else {
        QCOMPARE(namesStarting(work(), "image"), line);
        QCOMPARE(testfiles::entries(work()).first(), numbered("image", 1).toUtf8());
        QVERIFY(entry.value().end);
        QCOMPARE(entry.value().end->renamed, std::optional<qsizetype>(line));
        QCOMPARE(entry.value().end->stoppedAt, line + 1);
        QCOMPARE(entry.value().end->reason, u"StoppedByUser"_s);
    }

    // Ctrl+Z, back in the window, gives back the rest, and says so.
    s_actAt = 0;
    driver.showActive();
    MessageBox::answerNextWith(MessageBox::Answer::Ok);
    driver.pressUndo();
    QCOMPARE(kindsOf(MessageBox::takeShown()), (QList{Box::Question, Box::Information}));
    QCOMPARE(namesStarting(work(), "photo"), Files);
    QCOMPARE(driver.lines("File1").size(), Files);
}

namespace {

// When the window is closed after OK.
enum class Closed { QuestionOpen, RightAfterYes, DuringProgress };

} // namespace

void WindowProgressTest::closeAfterOk_data() {
    QTest::addColumn<Closed>("closed");
    QTest::newRow("question open") << Closed::QuestionOpen;
    QTest::newRow("right after yes") << Closed::RightAfterYes;
    QTest::newRow("during progress") << Closed::DuringProgress;
}

// Closing the window after OK, at any moment: with the question open it is answered no and
// nothing is renamed; once it was answered yes the batch stops as Stop stops it, journaled. The
// window then closes without a word more, and the next start finds nothing cut short.
void WindowProgressTest::closeAfterOk() {
    QFETCH(Closed, closed);
    QRandomGenerator random = testrandom::seeded();
    const int line = static_cast<int>(random.bounded(1, Files));
    {
        WindowDriver driver;
        driver.showActive();
        driver.type("FindText", u"photo"_s);
        driver.type("ReplaceText", u"image"_s);
        const QPointer<MainWindow> window = &driver.window();
        if (closed == Closed::DuringProgress) {
            s_act = [window] {
                window->close();
                return true;
            };
            s_watched = "photo";
            s_actAt = line;
            MessageBox::answerNextWith(MessageBox::Answer::Ok);
        } else {
            MessageBox::leaveNextOpen();
        }
        QTest::mouseClick(driver.control("OKButton"), Qt::LeftButton);
        if (closed != Closed::DuringProgress) {
            QVERIFY(waitUntil([] { return MessageBox::questionOpen(); }));
            if (closed == Closed::RightAfterYes)
                MessageBox::answerOpenQuestion(MessageBox::Answer::Ok);
            window->close();
        }
        QVERIFY(waitUntil([window] { return !window->isVisible(); }));
        QVERIFY(!MessageBox::questionOpen());
        QCOMPARE(kindsOf(MessageBox::takeShown()), QList{Box::Question});
    }
    const qsizetype renamed = namesStarting(work(), "image");
    Result<OpenJournal> opened = OpenJournal::open(journal());
    QVERIFY(opened.ok());
    if (closed == Closed::QuestionOpen) {
        // The record made for the question went with its answer.
        QCOMPARE(renamed, 0);
        QVERIFY(opened.value().batchIds().empty());
    } else {
        if (closed == Closed::DuringProgress)
            QCOMPARE(renamed, line);
        QVERIFY2(renamed < Files, "the batch ran to its end");
        // A batch stopped before its first rename may leave nothing to undo.
        if (renamed > 0 || !opened.value().batchIds().empty()) {
            QCOMPARE(opened.value().batchIds().size(), size_t{1});
            const Result<JournalEntry> entry =
                opened.value().read(opened.value().batchIds().front());
            QVERIFY(entry.ok() && entry.value().end);
            QCOMPARE(entry.value().end->renamed, std::optional<qsizetype>(renamed));
            QCOMPARE(entry.value().end->reason, u"StoppedByUser"_s);
        }
    }
    s_actAt = 0;
    WindowDriver again;
    QCOMPARE(MessageBox::takeShownTexts(), QStringList());
    if (renamed == 0)
        return;
    again.showActive();
    MessageBox::answerNextWith(MessageBox::Answer::Ok);
    again.pressUndo();
    QVERIFY(MessageBox::takeShownTexts().value(0).startsWith(u"OK to give %1 "_s.arg(renamed)));
    QCOMPARE(namesStarting(work(), "photo"), Files);
}

// OK right after fast typing, while the plan of the final texts is still being built: the
// confirmation counts that plan, and the batch carries it out.
void WindowProgressTest::okAfterFastTyping() {
    testfiles::writeFiles(work(), {"photo-extra"});
    WindowDriver driver;
    driver.showActive();
    // Names changed since the last listing: the next one looks names up, slowly.
    testfiles::writeFiles(work(), {"photo-late"});
    s_slowLookUps = true;
    systemCalls().fstatat = slowFstatat;
    QTest::keyClicks(driver.control("FindText"), u"photo-"_s);
    QTest::keyClicks(driver.control("ReplaceText"), u"x"_s);
    QVERIFY(!driver.window().showsCurrentPlan());
    driver.confirm(MessageBox::Answer::Ok);
    QCOMPARE(MessageBox::takeShownTexts().value(0), u"OK to rename 2 files?"_s);
    QCOMPARE(namesStarting(work(), "x"), 2);
    QCOMPARE(driver.lines("NewListBox"), (QStringList{u"xextra"_s, u"xlate"_s}));
}

QTEST_MAIN(WindowProgressTest)
#include "tst_WindowProgress.moc"
