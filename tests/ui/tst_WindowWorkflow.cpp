#include "messages/BatchMessages.h"
#include "messages/FailureText.h"
#include "platform/Failure.h"
#include "platform/volumes/Drives.h"
#include "tests/TestFiles.h"
#include "tests/ui/WindowDriver.h"
#include "tests/ui/WindowTestEnvironment.h"
#include "ui/DirectoryList.h"
#include "ui/DriveList.h"

#include <QAccessible>
#include <QApplication>
#include <QColor>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>

using namespace Qt::StringLiterals;
using Contents = std::map<QByteArray, QByteArray>;
using Box = MessageBox::Kind;

// The whole job through the real window: start, type, confirm, rename, end, start again.
class WindowWorkflowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void start_data();
    void start();
    void startFolder_data();
    void startFolder();
    void rebuildPerKeystroke();
    void modeTakesEffectAtNextEdit();
    void confirmation_data();
    void confirmation();
    void cancelThenOk();
    void refusalMidBatch();
    void moreThanOnePlanHolds();
    void endSavesAndFrameCloseDoesNot();
    void folderRemovedWhileShown();
    void changesByOthersSeen();
    void changesThatKeepComingSeen();
    void pickingAnotherDrive();
    void predictedRefusalMarked();
    void previewAfterOwnBatch();
    void confirmationNamesPredictedStop_data();
    void confirmationNamesPredictedStop();
    void filesSortedBeforeShown();

private:
    QString work() const { return m_environment.work(); }

    WindowTestEnvironment m_environment;
};

void WindowWorkflowTest::initTestCase() {
    m_environment.setUp();
}

void WindowWorkflowTest::init() {
    m_environment.startCase();
}

void WindowWorkflowTest::start_data() {
    QTest::addColumn<QString>("saved"); // "<other>" stands for an existing other folder
    QTest::addColumn<bool>("opensSaved");
    QTest::newRow("nothing-saved") << QString() << false;
    QTest::newRow("saved-folder") << u"<other>"_s << true;
    QTest::newRow("saved-empty-text") << u""_s << false;
    QTest::newRow("saved-folder-gone") << u"/no/such/folder"_s << false;
}

void WindowWorkflowTest::start() {
    QFETCH(QString, saved);
    QFETCH(bool, opensSaved);
    testfiles::writeFiles(work(), {"here.txt"});
    QTemporaryDir other;
    testfiles::writeFiles(other.path(), {"there.txt"});
    if (saved == u"<other>")
        saved = other.path();
    storeSourceDirectory(saved);

    WindowDriver driver;
    QCOMPARE(driver.directory(), opensSaved ? other.path() : work());
    QCOMPARE(driver.lines("File1"), QStringList{opensSaved ? u"there.txt"_s : u"here.txt"_s});
    QVERIFY(driver.lines("OldListBox").isEmpty());
    QCOMPARE(driver.session().plan().ChangeCount(), 1);
    QCOMPARE(MessageBox::takeShownTexts(), QStringList{});
}

// A folder given on the command line opens in place of the saved one, and is never saved by
// being given; one that cannot be opened is reported and the start goes on as without it.
void WindowWorkflowTest::startFolder_data() {
    // In the paths, "<work>" stands for the working directory and "<saved>" for a second folder.
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("saved");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QByteArray>("shownFile"); // the one file of the folder opened
    QTest::addColumn<bool>("refused");         // the folder given is reported as not opened
    QTest::newRow("folder") << u"<work>/given"_s << QString() << u"<work>/given"_s
                            << QByteArray("given.txt") << false;
    QTest::newRow("folder-over-saved") << u"<work>/given"_s << u"<saved>"_s << u"<work>/given"_s
                                       << QByteArray("given.txt") << false;
    QTest::newRow("relative-folder") << u"given/../given/"_s << u"<saved>"_s << u"<work>/given"_s
                                     << QByteArray("given.txt") << false;
    QTest::newRow("missing-folder")
        << u"<work>/missing"_s << QString() << u"<work>"_s << QByteArray("here.txt") << true;
    QTest::newRow("missing-folder-saved-opens")
        << u"<work>/missing"_s << u"<saved>"_s << u"<saved>"_s << QByteArray("saved.txt") << true;
    QTest::newRow("a-file") << u"<work>/here.txt"_s << u"<saved>"_s << u"<saved>"_s
                            << QByteArray("saved.txt") << true;
}

void WindowWorkflowTest::startFolder() {
    QFETCH(QString, given);
    QFETCH(QString, saved);
    QFETCH(QString, opened);
    QFETCH(QByteArray, shownFile);
    QFETCH(bool, refused);
    QTemporaryDir savedFolder;
    const auto resolve = [&](QString path) {
        return path.replace(u"<work>"_s, work()).replace(u"<saved>"_s, savedFolder.path());
    };
    testfiles::writeFiles(work(), {"here.txt"});
    QVERIFY(QDir(work()).mkdir(u"given"_s));
    testfiles::writeFiles(work() + u"/given"_s, {"given.txt"});
    testfiles::writeFiles(savedFolder.path(), {"saved.txt"});
    storeSourceDirectory(saved.isNull() ? QString() : resolve(saved));

    WindowDriver driver(resolve(given));
    QCOMPARE(driver.directory(), resolve(opened));
    QCOMPARE(driver.lines("File1"), QStringList{QString::fromUtf8(shownFile)});
    const QList<MessageBox::Shown> shown = MessageBox::takeShown();
    QCOMPARE(shown.size(), refused ? 1 : 0);
    if (refused)
        QVERIFY2(shown[0].text.contains(resolve(given)), qPrintable(shown[0].text));
    QCOMPARE(storedSourceDirectory(), saved.isNull() ? QString() : resolve(saved));

    // The window renames in the folder it shows.
    driver.rename(u".txt"_s, u".md"_s);
    QCOMPARE(MessageBox::takeShownTexts(), QStringList{u"OK to rename 1 files?"_s});
    QByteArray renamed = shownFile;
    renamed.replace(".txt", ".md");
    QCOMPARE(testfiles::readFile(resolve(opened), renamed), shownFile);
}

void WindowWorkflowTest::rebuildPerKeystroke() {
    testfiles::writeFiles(work(), {"abc1", "abd2", "xyz3"});
    WindowDriver driver;
    QSignalSpy rebuilds(driver.control<QListView>("OldListBox")->model(),
                        &QAbstractItemModel::modelReset);
    driver.type("FindText", u"ab"_s);
    QCOMPARE(rebuilds.size(), 2);
    QCOMPARE(driver.lines("OldListBox"), (QStringList{u"abc1"_s, u"abd2"_s}));
    driver.type("ReplaceText", u"Q"_s);
    QCOMPARE(rebuilds.size(), 3);
    QCOMPARE(driver.lines("NewListBox"), (QStringList{u"Qc1"_s, u"Qd2"_s}));
    // Each keystroke lists the directory again: a file made meanwhile shows at the next one.
    testfiles::writeFiles(work(), {"ab3"});
    QTest::keyClick(driver.control("FindText"), Qt::Key_Backspace);
    QCOMPARE(driver.lines("NewListBox"), (QStringList{u"Qb3"_s, u"Qbc1"_s, u"Qbd2"_s}));
}

void WindowWorkflowTest::modeTakesEffectAtNextEdit() {
    testfiles::writeFiles(work(), {"a-b-c"});
    WindowDriver driver;
    driver.show();
    driver.type("FindText", u"-"_s);
    QCOMPARE(driver.lines("NewListBox"), QStringList{u"abc"_s});
    driver.click("FirstRadio");
    QVERIFY(driver.control<QRadioButton>("FirstRadio")->isChecked());
    QCOMPARE(driver.lines("NewListBox"), QStringList{u"abc"_s});
    driver.type("ReplaceText", u"+"_s);
    QCOMPARE(driver.lines("NewListBox"), QStringList{u"a+b-c"_s});
}

void WindowWorkflowTest::confirmation_data() {
    QTest::addColumn<bool>("ok");
    QTest::addColumn<Contents>("after");
    QTest::addColumn<QStringList>("fileView");
    QTest::newRow("cancel") << false << Contents{{"a.txt", "a.txt"}, {"b.doc", "b.doc"}}
                            << QStringList{u"a.txt"_s, u"b.doc"_s};
    QTest::newRow("ok") << true << Contents{{"a.md", "a.txt"}, {"b.doc", "b.doc"}}
                        << QStringList{u"a.md"_s, u"b.doc"_s};
}

void WindowWorkflowTest::confirmation() {
    QFETCH(bool, ok);
    QFETCH(Contents, after);
    QFETCH(QStringList, fileView);
    testfiles::writeFiles(work(), {"a.txt", "b.doc"});
    WindowDriver driver;
    driver.show();
    driver.rename(u".txt"_s, u".md"_s, ok ? MessageBox::Answer::Ok : MessageBox::Answer::Cancel);

    QCOMPARE(MessageBox::takeShownTexts(), QStringList{u"OK to rename 1 files?"_s});
    QCOMPARE(testfiles::snapshot(work()), after);
    QCOMPARE(driver.lines("File1"), fileView);
    // The plan and both lists stay as they were.
    QCOMPARE(driver.lines("OldListBox"), QStringList{u"a.txt"_s});
    QCOMPARE(driver.lines("NewListBox"), QStringList{u"a.md"_s});
}

void WindowWorkflowTest::cancelThenOk() {
    testfiles::writeFiles(work(), {"a.txt"});
    WindowDriver driver;
    driver.show();
    driver.type("ReplaceText", u"x"_s);
    QCOMPARE(driver.lines("NewListBox"), QStringList{u"xa.txt"_s});
    driver.click("CancelButton");
    QVERIFY(driver.lines("OldListBox").isEmpty());
    QVERIFY(driver.lines("NewListBox").isEmpty());
    driver.confirm(MessageBox::Answer::Ok);
    QCOMPARE(MessageBox::takeShownTexts(), QStringList{u"OK to rename 0 files?"_s});
    QCOMPARE(testfiles::entries(work()), QByteArrayList{"a.txt"});
    // The texts are still there: the next edit plans again from them.
    driver.type("ReplaceText", u"y"_s);
    QCOMPARE(driver.lines("NewListBox"), QStringList{u"xya.txt"_s});
}

void WindowWorkflowTest::refusalMidBatch() {
    testfiles::writeFiles(work(), {"a1", "a2", "a3", "b2"});
    WindowDriver driver;
    driver.show();
    driver.rename(u"a"_s, u"b"_s);

    // The question, then the line that stopped the batch.
    const QList<MessageBox::Shown> shown = MessageBox::takeShown();
    QCOMPARE(kindsOf(shown), (QList{Box::Question, Box::Warning}));
    QVERIFY2(shown[1].text.startsWith(u"\u201ca2\u201d could not be renamed to \u201cb2\u201d"_s),
             qPrintable(shown[1].text));
    QCOMPARE(testfiles::snapshot(work()),
             (Contents{{"a2", "a2"}, {"a3", "a3"}, {"b1", "a1"}, {"b2", "b2"}}));
    QCOMPARE(driver.lines("File1"), (QStringList{u"a2"_s, u"a3"_s, u"b1"_s, u"b2"_s}));
    QCOMPARE(driver.lines("OldListBox"), (QStringList{u"a1"_s, u"a2"_s, u"a3"_s}));

    // The program goes on: a new plan renames the rest.
    driver.type("ReplaceText", u"c"_s);
    driver.confirm(MessageBox::Answer::Ok);
    QCOMPARE(testfiles::entries(work()), (QByteArrayList{"b1", "b2", "bc2", "bc3"}));
}

void WindowWorkflowTest::moreThanOnePlanHolds() {
    for (int i = 0; i < 5002; ++i)
        testfiles::writeFile(work(), "f" + QByteArray::number(i), QByteArray(""));
    WindowDriver driver;
    driver.type("ReplaceText", u"x"_s);
    QCOMPARE(driver.lines("OldListBox").size(), 5000);
    QCOMPARE(driver.lines("NewListBox").size(), 5000);
    driver.confirm(MessageBox::Answer::Cancel);
    QCOMPARE(MessageBox::takeShownTexts(),
             QStringList{u"OK to rename 5000 files?\n"
                         u"2 more files would change as well; they are not in this batch."_s});
}

void WindowWorkflowTest::endSavesAndFrameCloseDoesNot() {
    QVERIFY(QDir(work()).mkpath(u"chosen/deeper"_s));
    const QString chosen = work() + u"/chosen"_s;
    {
        WindowDriver driver;
        driver.show();
        QVERIFY(driver.control<DirectoryList>("Dir1")->setPath(chosen).ok());
        driver.click("EndButton");
        QVERIFY(!driver.window().isVisible());
    }
    QCOMPARE(storedSourceDirectory(), chosen);
    {
        WindowDriver driver;
        QCOMPARE(driver.directory(), chosen);
        driver.show();
        QVERIFY(driver.control<DirectoryList>("Dir1")->setPath(chosen + u"/deeper"_s).ok());
        driver.window().close();
    }
    QCOMPARE(storedSourceDirectory(), chosen);
    WindowDriver again;
    QCOMPARE(again.directory(), chosen);
}

// Another program adds, renames or removes files in the folder shown: the file view and the line
// where the batch would stop follow at once; the plan waits for the next rebuild. The batch's own
// renames are not taken for another program's: the lines tell what the batch did.
void WindowWorkflowTest::changesByOthersSeen() {
    testfiles::writeFiles(work(), {"a1", "a2"});
    WindowDriver driver;
    driver.show();
    driver.type("FindText", u"a"_s);
    driver.type("ReplaceText", u"b"_s);
    QVERIFY(!driver.session().prediction().stops());

    testfiles::writeFiles(work(), {"b2"});
    QTRY_COMPARE(driver.lines("File1"), (QStringList{u"a1"_s, u"a2"_s, u"b2"_s}));
    QCOMPARE(driver.session().prediction().slot, 2);
    QCOMPARE(driver.lines("OldListBox"), (QStringList{u"a1"_s, u"a2"_s}));

    QVERIFY(QFile::rename(work() + u"/b2"_s, work() + u"/c2"_s));
    QTRY_COMPARE(driver.lines("File1"), (QStringList{u"a1"_s, u"a2"_s, u"c2"_s}));
    QVERIFY(!driver.session().prediction().stops());

    driver.confirm(MessageBox::Answer::Ok);
    QCOMPARE(testfiles::entries(work()), (QByteArrayList{"b1", "b2", "c2"}));
    QTest::qWait(500);
    QVERIFY(driver.session().carriedOut() && driver.session().carriedOut()->renamed == 2);
    QCOMPARE(driver.session().prediction().slot, 1);
    QCOMPARE(driver.lines("NewListBox"), (QStringList{u"b1"_s, u"b2"_s}));
}

// A folder that never goes quiet is followed all the same: a file that another program adds
// while it changes the folder every 100 ms shows before the changes stop.
void WindowWorkflowTest::changesThatKeepComingSeen() {
    testfiles::writeFiles(work(), {"a1", "x0"});
    WindowDriver driver;
    driver.show();
    driver.type("FindText", u"a"_s);
    const QByteArray scratch = work().toUtf8() + "/x";
    int changes = 0;
    QTimer busy;
    busy.setInterval(100);
    QObject::connect(&busy, &QTimer::timeout, [&] {
        if (changes == 0)
            testfiles::writeFile(work(), "new");
        else if (::rename(scratch + QByteArray::number((changes + 1) % 2),
                          scratch + QByteArray::number(changes % 2)) != 0)
            qFatal("cannot rename the scratch file");
        if (++changes == 30)
            busy.stop();
    });
    busy.start();
    const auto shown = [&driver] {
        const std::vector<ListedName>& files = driver.window().session().files().unorderedItems();
        return std::any_of(files.begin(), files.end(),
                           [](const ListedName& file) { return file.name == u"new"_s; });
    };
    QVERIFY(waitUntil([&] { return shown() || !busy.isActive(); }));
    QVERIFY2(shown(), "the new file was not shown while the changes went on");
    QVERIFY2(busy.isActive(), "the new file was shown only once the changes stopped");
}

void WindowWorkflowTest::folderRemovedWhileShown() {
    const QString doomed = work() + u"/doomed"_s;
    QVERIFY(QDir().mkpath(doomed));
    testfiles::writeFiles(doomed, {"a.txt"});
    testfiles::writeFiles(work(), {"a.txt"});
    storeSourceDirectory(doomed);
    WindowDriver driver;
    driver.show();
    driver.type("ReplaceText", u"x"_s);
    QCOMPARE(driver.lines("NewListBox"), QStringList{u"xa.txt"_s});
    QVERIFY(QDir(doomed).removeRecursively());

    driver.type("FindText", u"a"_s);
    const QList<MessageBox::Shown> shown = MessageBox::takeShown();
    QCOMPARE(kindsOf(shown), QList{Box::Warning});
    QVERIFY2(shown[0].text.contains(doomed), qPrintable(shown[0].text));
    QCOMPARE(driver.directory(), work());
    // The user did not pick the folder the view moved to: nothing is planned there, and OK
    // renames nothing, until a text is edited.
    QCOMPARE(driver.lines("File1"), QStringList{u"a.txt"_s});
    QVERIFY(driver.lines("OldListBox").isEmpty());
    driver.confirm(MessageBox::Answer::Ok);
    QCOMPARE(MessageBox::takeShownTexts(), QStringList{u"OK to rename 0 files?"_s});
    QCOMPARE(testfiles::entries(work()), QByteArrayList{"a.txt"});
    driver.type("ReplaceText", u"y"_s);
    QCOMPARE(driver.lines("NewListBox"), QStringList{u"xy.txt"_s});

    // Opening a line of the directory view that has gone is refused the same way.
    QVERIFY(QDir(work()).mkdir(u"brief"_s));
    auto* directories = driver.control<DirectoryList>("Dir1");
    QVERIFY(directories->setPath(work()).ok());
    driver.settle(); // the folders inside are listed on the session's thread
    QVERIFY(QDir(work()).rmdir(u"brief"_s));
    const QModelIndex line =
        directories->model()->index(static_cast<int>(directories->chain().size()), 0);
    Q_EMIT directories->activated(line);
    QCOMPARE(MessageBox::takeShownTexts().size(), 1);
    QCOMPARE(driver.directory(), work());
}

void WindowWorkflowTest::pickingAnotherDrive() {
    // Working on a second volume gives the drive list two drives to pick from.
    if (driveOf(u"/dev/shm"_s) != u"/dev/shm"_s)
        QSKIP("no memory-backed volume to work on");
    QTemporaryDir onShm(u"/dev/shm/tolvane-test-XXXXXX"_s);
    testfiles::writeFiles(onShm.path(), {"x.txt"});
    QVERIFY(QDir::setCurrent(onShm.path()));
    WindowDriver driver;
    auto* drives = driver.control<DriveList>("Drive1");
    QCOMPARE(drives->driveText(), u"/dev/shm"_s);
    driver.type("ReplaceText", u"new-"_s);
    QCOMPARE(driver.lines("NewListBox"), QStringList{u"new-x.txt"_s});

    // The root volume's current directory is its root, since the working directory is elsewhere;
    // the plan is rebuilt there with the texts the boxes hold.
    drives->setCurrentIndex(drives->findData(u"/"_s));
    QCOMPARE(driver.directory(), u"/"_s);
    QCOMPARE(driver.session().plan().directoryPath(), u"/"_s);
    QVERIFY(!driver.lines("NewListBox").contains(u"new-x.txt"_s));
    QCOMPARE(drives->driveText(), u"/"_s);
}

// After the window's own batch the lists keep their lines and tell what the batch did: the lines
// renamed as done, the one it stopped at with its reason, the rest not tried; a second OK names
// the stop it would now meet at line 1. Ctrl+Z takes the marks away with the names.
void WindowWorkflowTest::previewAfterOwnBatch() {
    testfiles::writeFiles(work(), {"a1", "a2", "a3", "a4", "b3"});
    WindowDriver driver;
    driver.showActive();
    driver.rename(u"a"_s, u"b"_s);
    QCOMPARE(kindsOf(MessageBox::takeShown()), (QList{Box::Question, Box::Warning}));
    QCOMPARE(testfiles::entries(work()), (QByteArrayList{"a3", "a4", "b1", "b2", "b3"}));
    QCOMPARE(driver.lines("OldListBox"), (QStringList{u"a1"_s, u"a2"_s, u"a3"_s, u"a4"_s}));
    QCOMPARE(driver.lines("NewListBox"), (QStringList{u"b1"_s, u"b2"_s, u"b3"_s, u"b4"_s}));

    const QString refused = u"This rename was refused, and the batch stopped here: "_s +
                            failureText({FailureKind::AlreadyExists, EEXIST, {}}) + u'.';
    const QStringList afterBatch{u"Renamed"_s, u"Renamed"_s, refused,
                                 u"Not tried: the batch stopped at line 3."_s};
    for (const char* list : {"OldListBox", "NewListBox"}) {
        const QAbstractItemModel* model = driver.control<QListView>(list)->model();
        const auto line = [model](int row, int role) {
            return model->index(row, 0).data(role);
        };
        QAccessibleTableInterface* table =
            QAccessible::queryAccessibleInterface(driver.control(list))->tableInterface();
        QVERIFY(table);
        for (int row = 0; row < 4; ++row) {
            QCOMPARE(line(row, Qt::ToolTipRole).toString(), afterBatch[row]);
            QCOMPARE(table->cellAt(row, 0)->text(QAccessible::Description), afterBatch[row]);
        }
        // Done, refused and not tried each look their own way.
        const auto looks = [&line](int row) {
            return line(row, Qt::ForegroundRole).value<QColor>();
        };
        QVERIFY(looks(0).isValid() && looks(0) != looks(2) && looks(0) != looks(3) &&
                looks(2) != looks(3));
        QVERIFY(line(0, Qt::BackgroundRole).isValid());
        QVERIFY(line(0, Qt::BackgroundRole) != line(2, Qt::BackgroundRole));
    }

    // A second OK asks the same question and names the stop at line 1: its file was renamed.
    driver.confirm(MessageBox::Answer::Cancel);
    const QString question = MessageBox::takeShownTexts().value(0);
    QVERIFY2(question.startsWith(u"OK to rename 4 files?\n"_s), qPrintable(question));
    QVERIFY2(question.contains(u"\u201ca1\u201d"_s) &&
                 question.contains(failureText({FailureKind::NoLongerExists, ENOENT, {}})),
             qPrintable(question));
    QCOMPARE(testfiles::entries(work()), (QByteArrayList{"a3", "a4", "b1", "b2", "b3"}));

    // Ctrl+Z gives the batch back; the lines tell again where a batch would stop.
    MessageBox::answerNextWith(MessageBox::Answer::Ok);
    driver.pressUndo();
    QCOMPARE(kindsOf(MessageBox::takeShown()), (QList{Box::Question, Box::Information}));
    QCOMPARE(testfiles::entries(work()), (QByteArrayList{"a1", "a2", "a3", "a4", "b3"}));
    const QAbstractItemModel* model = driver.control<QListView>("OldListBox")->model();
    QVERIFY(!model->index(0, 0).data(Qt::ToolTipRole).isValid());
    QCOMPARE(model->index(2, 0).data(Qt::ToolTipRole).toString(),
             predictionToolTip(driver.session().prediction(), 3));
    QCOMPARE(driver.session().prediction().slot, 3);
}

void WindowWorkflowTest::predictedRefusalMarked() {
    testfiles::writeFiles(work(), {"a1", "a2", "a3", "b2"});
    WindowDriver driver;
    driver.show();
    driver.type("FindText", u"a"_s);
    driver.type("ReplaceText", u"b"_s);
    for (const char* list : {"OldListBox", "NewListBox"}) {
        const QAbstractItemModel* model = driver.control<QListView>(list)->model();
        const auto line = [model](int row, int role) {
            return model->index(row, 0).data(role);
        };
        QVERIFY(!line(0, Qt::ToolTipRole).isValid());
        QVERIFY(!line(0, Qt::ForegroundRole).isValid());
        QVERIFY(line(1, Qt::ToolTipRole)
                    .toString()
                    .contains(failureText({FailureKind::AlreadyExists, EEXIST, {}})));
        QVERIFY(line(1, Qt::BackgroundRole).isValid());
        QVERIFY(line(2, Qt::ToolTipRole).isValid());
        QVERIFY(line(2, Qt::ToolTipRole) != line(1, Qt::ToolTipRole));
        QVERIFY(line(2, Qt::ForegroundRole).value<QColor>() !=
                line(1, Qt::ForegroundRole).value<QColor>());

        // A screen reader reads each reason as its line's description.
        QAccessibleTableInterface* table =
            QAccessible::queryAccessibleInterface(driver.control(list))->tableInterface();
        QVERIFY(table);
        for (int row : {0, 1, 2}) {
            QCOMPARE(table->cellAt(row, 0)->text(QAccessible::Description),
                     line(row, Qt::ToolTipRole).toString());
        }
    }
    // The texts and the batch are as they would be without the prediction; the confirmation
    // names the stop after its prompt.
    QCOMPARE(driver.lines("NewListBox"), (QStringList{u"b1"_s, u"b2"_s, u"b3"_s}));
    driver.confirm(MessageBox::Answer::Ok);
    QVERIFY(MessageBox::takeShownTexts().value(0).startsWith(u"OK to rename 3 files?\n"_s));
    QCOMPARE(testfiles::entries(work()), (QByteArrayList{"a2", "a3", "b1", "b2"}));

    // Cancel clears the marks with the plan; a plan that would run through is not marked.
    QVERIFY(driver.session().prediction().stops());
    driver.click("CancelButton");
    QVERIFY(!driver.session().prediction().stops());
    driver.type("ReplaceText", u"c"_s);
    QVERIFY(!driver.session().prediction().stops());
    QVERIFY(!driver.control<QListView>("NewListBox")
                 ->model()
                 ->index(0, 0)
                 .data(Qt::ToolTipRole)
                 .isValid());
}

void WindowWorkflowTest::confirmationNamesPredictedStop_data() {
    QTest::addColumn<QByteArrayList>("files");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("replace");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QString>("stop"); // how the line after the prompt begins; none: empty
    QTest::newRow("taken-after-ten")
        << QByteArrayList{"a01", "a02", "a03", "a04", "a05", "a06", "a07",
                          "a08", "a09", "a10", "a11", "a12", "b11"}
        << u"a"_s << u"b"_s << u"OK to rename 12 files?"_s
        << u"The batch would stop at renaming \u201ca11\u201d to \u201cb11\u201d"_s;
    QTest::newRow("first-line") << QByteArrayList{"a1", "b1"} << u"a"_s << u"b"_s
                                << u"OK to rename 1 files?"_s
                                << u"The batch would stop at renaming \u201ca1\u201d"_s;
    QTest::newRow("name-planned-twice")
        << QByteArrayList{"a-b", "ab-", "c-d"} << u"-"_s << QString() << u"OK to rename 3 files?"_s
        << u"The batch would stop at renaming \u201cab-\u201d"_s;
    QTest::newRow("name-not-allowed")
        << QByteArrayList{"x1", "x2", "y2"} << u"2"_s << u"/"_s << u"OK to rename 2 files?"_s
        << u"The batch would stop at renaming \u201cx2\u201d"_s;
    QTest::newRow("runs-through") << QByteArrayList{"a1", "a2"} << u"a"_s << u"b"_s
                                  << u"OK to rename 2 files?"_s << QString();
}

// Where the preview foresees a stop, the confirmation says where, why, and how far the batch
// would get, in a line after its unchanged prompt; Cancel leaves every file as it was.
void WindowWorkflowTest::confirmationNamesPredictedStop() {
    QFETCH(QByteArrayList, files);
    QFETCH(QString, find);
    QFETCH(QString, replace);
    QFETCH(QString, prompt);
    QFETCH(QString, stop);
    testfiles::writeFiles(work(), files);
    const Contents before = testfiles::snapshot(work());
    WindowDriver driver;
    driver.control<QLineEdit>("FindText")->setText(find);
    driver.control<QLineEdit>("ReplaceText")->setText(replace);
    driver.confirm(MessageBox::Answer::Cancel);
    const QStringList shown = MessageBox::takeShownTexts();
    QCOMPARE(shown.size(), 1);
    const QStringList lines = shown[0].split(u'\n');
    QCOMPARE(lines[0], prompt);
    QCOMPARE(lines.size(), stop.isEmpty() ? 1 : 2);
    if (!stop.isEmpty())
        QVERIFY2(lines[1].startsWith(stop), qPrintable(lines[1]));
    QCOMPARE(testfiles::snapshot(work()), before);
}

// The files reach the window in the file view's order, whether a folder was opened or listed
// again after another program changed it: the window's thread only reads them, and a folder of
// half a million names never holds it while they are sorted.
void WindowWorkflowTest::filesSortedBeforeShown() {
    const QString folder = work() + u"/photos"_s;
    QVERIFY(QDir().mkpath(folder));
    QStringList expected;
    for (int number = 1; number <= 120; ++number) {
        const QString name = u"img%1.jpg"_s.arg(number);
        testfiles::writeFiles(folder, {name.toUtf8()});
        expected << name;
    }
    WindowDriver driver;
    driver.show();
    std::vector<bool> sortedWhenShown;
    QObject::connect(driver.control<QListView>("File1")->model(), &QAbstractItemModel::modelReset,
                     [&driver, &sortedWhenShown] {
                         const FileList& files = driver.window().session().files();
                         sortedWhenShown.push_back(files.orderIfSorted() != nullptr);
                     });
    QVERIFY(driver.control<DirectoryList>("Dir1")->setPath(folder).ok());
    QCOMPARE(driver.lines("File1"), expected);
    driver.type("FindText", u"img1"_s);
    testfiles::writeFiles(folder, {"img0.jpg"});
    expected.prepend(u"img0.jpg"_s);
    QTRY_COMPARE(driver.lines("File1"), expected);
    QVERIFY(sortedWhenShown.size() >= 2);
    QCOMPARE(std::count(sortedWhenShown.begin(), sortedWhenShown.end(), false), 0);
}

QTEST_MAIN(WindowWorkflowTest)
#include "tst_WindowWorkflow.moc"
