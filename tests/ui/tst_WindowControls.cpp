/*
 * Tests the main window as it stands before any rename: its layout and starting state, keyboard
 * focus order, help panel, accessible names and the two name lists that scroll together.
 * initTestCase sets up the shared environment once, and init gives each case a fresh working
 * folder holding a-b-c.txt and b.txt. That folder is current, so it is the one the window opens
 * on. Each case builds its own WindowDriver, which waits until the window shows its plan, and then
 * works the controls by name through QTest keys and clicks or through the accessibility interface.
 */
#include "tests/TestFiles.h"
#include "tests/ui/WindowDriver.h"
#include "tests/ui/WindowTestEnvironment.h"

#include <QAccessible>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWheelEvent>

using namespace Qt::StringLiterals;

// The window as the user meets it before any rename: its controls, the keyboard, the help panel.
class WindowControlsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void newWindow();
    void resizingMovesNothing();
    void tabOrder();
    void enterAndEscapePressNoButton();
    void textsBesideOptionButtonsSelectNothing();
    void helpPanel();
    void helpKeys_data();
    void helpKeys();
    void accessibleNames_data();
    void accessibleNames();
    void helpPressedWithoutMouse();
    void folderViewIndentsByDrawing();
    void nameListsScrollTogether_data();
    void nameListsScrollTogether();

private:
    // Holds the settings folder for the whole run and, through startCase, the working and state
    // folders of each case.
    WindowTestEnvironment m_environment;
};

void WindowControlsTest::initTestCase() {
    m_environment.setUp();
}

void WindowControlsTest::init() {
    m_environment.startCase();
    // Only a-b-c.txt contains -, so typing - in FindText gives a single new name, abc.txt, as
    // helpPanel expects.
    testfiles::writeFiles(m_environment.work(), {"a-b-c.txt", "b.txt"});
}

void WindowControlsTest::newWindow() {
    WindowDriver driver;
    MainWindow& window = driver.window();
    QCOMPARE(window.windowTitle(), u"Tolvane"_s);
    // The design size, which resizingMovesNothing treats as large enough to need no scroll bars.
    QCOMPARE(window.size(), QSize(1016, 612));
    QCOMPARE(window.palette().color(QPalette::Window), QColor(255, 255, 0));
    QVERIFY(!window.windowIcon().isNull());

    // Every named control is visible in the window except HelpList, which stays hidden until help
    // is asked for.
    for (const char* name : WindowControlNames)
        QVERIFY2(driver.control(name)->isVisibleTo(&window) == (qstrcmp(name, "HelpList") != 0),
                 name);
    QVERIFY(driver.control<QRadioButton>("AllRadio")->isChecked());
    QVERIFY(!driver.control<QRadioButton>("FirstRadio")->isChecked());
    QVERIFY(driver.control<QLineEdit>("FindText")->text().isEmpty());
    QVERIFY(driver.control<QLineEdit>("ReplaceText")->text().isEmpty());
    QVERIFY(driver.lines("OldListBox").isEmpty());
    QVERIFY(driver.lines("NewListBox").isEmpty());
    QCOMPARE(driver.control<QListWidget>("HelpList")->count(), 0);
    // The current folder, which startCase set to the case's working folder.
    QCOMPARE(driver.directory(), QDir::currentPath());
    QCOMPARE(driver.control<QLabel>("Label6")->font().bold(), true);
    QCOMPARE(driver.control<QLabel>("HelpButton")->font().pointSize(), 18);
    // HelpButton takes no keyboard focus, so it is absent from TabStops.
    QCOMPARE(driver.control<QLabel>("HelpButton")->focusPolicy(), Qt::NoFocus);
}

// The controls lie on a surface of the design size: at that size or larger no scroll bar shows
// and no control moves in the window; smaller, the surface scrolls and the controls keep their
// places on it.
void WindowControlsTest::resizingMovesNothing() {
    WindowDriver driver;
    driver.show();
    QWidget& window = driver.window();
    // ClientArea scrolls the surface named Controls, whose direct children are the 21 controls.
    auto* area = driver.control<QScrollArea>("ClientArea");
    const QList<QWidget*> controls =
        driver.control("Controls")->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(controls.size(), 21);
    // Reads each control's place twice: its geometry on the surface, and its top-left mapped into
    // the window. A shift of either kind is caught.
    const auto places = [&] {
        QList<QRect> rects;
        for (const QWidget* control : controls)
            rects << control->geometry()
                  << QRect(control->mapTo(&window, QPoint()), control->size());
        return rects;
    };
    const QList<QRect> before = places();
    // At the design size and at 1600 by 900 no bar shows; at 300 by 200 both do, yet every place
    // must still match the first reading.
    for (const auto& [size, scrolls] :
         {std::pair{QSize(1016, 612), false}, {QSize(1600, 900), false}, {QSize(300, 200), true}}) {
        window.resize(size);
        // Handles the resize and the layout it sets off before the places are read.
        QApplication::processEvents();
        QCOMPARE(places(), before);
        QCOMPARE(area->horizontalScrollBar()->isVisible(), scrolls);
        QCOMPARE(area->verticalScrollBar()->isVisible(), scrolls);
    }
}

void WindowControlsTest::tabOrder() {
    WindowDriver driver;
    driver.show();
    // Keystrokes reach the focus widget only once the window is active.
    QVERIFY(QTest::qWaitForWindowActive(&driver.window()));
    QCOMPARE(QApplication::focusWidget(), driver.control("Drive1"));
    // Focus must sit on each stop before its Tab. The list ends on Drive1, so the last check
    // proves that Tab wraps round.
    for (const char* stop : TabStops) {
        QCOMPARE(QApplication::focusWidget()->objectName(), QString::fromLatin1(stop));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    // The arrow keys move between the two option buttons.
    driver.control("FirstRadio")->setFocus();
    // Down from FirstRadio moves focus to AllRadio; Up moves back and checks FirstRadio, as the
    // arrow keys in an exclusive group move the check with the focus.
    QTest::keyClick(driver.control("FirstRadio"), Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), driver.control("AllRadio"));
    QTest::keyClick(driver.control("AllRadio"), Qt::Key_Up);
    QVERIFY(driver.control<QRadioButton>("FirstRadio")->isChecked());

    // With the help panel shown, it takes its turn before the list of new names.
    driver.window().ShowHelp();
    driver.control("AllRadio")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // AllRadio is the stop before NewListBox, so the panel slots in between them.
    QCOMPARE(QApplication::focusWidget(), driver.control("HelpList"));
}

void WindowControlsTest::enterAndEscapePressNoButton() {
    WindowDriver driver;
    driver.show();
    // Return and Escape in a text box and in two lists: none may press OK, Cancel or End, close
    // the window or show a box.
    for (const char* focus : {"FindText", "File1", "OldListBox"}) {
        driver.control(focus)->setFocus();
        QTest::keyClick(driver.control(focus), Qt::Key_Return);
        QTest::keyClick(driver.control(focus), Qt::Key_Escape);
    }
    QVERIFY(driver.window().isVisible());
    QCOMPARE(MessageBox::takeShownTexts(), QStringList{});
}

void WindowControlsTest::textsBesideOptionButtonsSelectNothing() {
    WindowDriver driver;
    driver.show();
    // Label3 reads First Occurrence only, yet a click on it leaves AllRadio checked; likewise
    // Label4 leaves FirstRadio checked.
    driver.click("Label3");
    QVERIFY(driver.control<QRadioButton>("AllRadio")->isChecked());
    driver.click("FirstRadio");
    QVERIFY(driver.control<QRadioButton>("FirstRadio")->isChecked());
    driver.click("Label4");
    QVERIFY(driver.control<QRadioButton>("FirstRadio")->isChecked());
}

void WindowControlsTest::helpPanel() {
    WindowDriver driver;
    driver.show();
    auto* help = driver.control<QListWidget>("HelpList");
    driver.click("HelpButton");
    // After two clicks the panel is still shown, so a click on HELP only opens it and does not
    // toggle it.
    driver.click("HelpButton");
    QVERIFY(help->isVisible());
    QStringList shown;
    for (int row = 0; row < help->count(); ++row)
        shown << help->item(row)->text();
    // The panel's 16 lines, blank ones included, exactly as written.
    const QStringList written{
        u"Tolvane Help"_s,
        QString(),
        u"Select the folder in which you want to change file names using the Disk"_s,
        u" and folder list/drop-down boxes."_s,
        u"Enter the string you want to change in Find String."_s,
        u"Enter the string you want to change it to in Replace String."_s,
        u"During the above the new filenames will display as you make changes."_s,
        u"Hit OK to change the filenames or Cancel to - Cancel!"_s,
        QString(),
        u"Note that it may be useful to have a specific Folder to use for renaming."_s,
        QString(),
        QString(),
        u"When you have done all the changes hit End or just close the window."_s,
        QString(),
        u"Click HERE to close Help"_s,
        QString(),
    };
    QCOMPARE(shown, written);
    QCOMPARE(help->selectedItems().size(), 0);

    // Typing goes on rebuilding the plan behind the panel.
    driver.type("FindText", u"-"_s);
    QCOMPARE(driver.lines("NewListBox"), QStringList{u"abc.txt"_s});

    // A click on any line, an empty one too, hides the panel and leaves its lines.
    QTest::mouseClick(help->viewport(), Qt::LeftButton, {},
                      help->visualItemRect(help->item(1)).center());
    QVERIFY(!help->isVisible());
    // Hiding keeps all 16 lines, so they are there again the next time the panel opens.
    QCOMPARE(help->count(), 16);

    // So does Enter, for those who reach the panel with the keyboard.
    driver.click("HelpButton");
    // Focus and current row are set directly, as a user who reached the panel by keyboard would
    // have them.
    help->setFocus();
    help->setCurrentRow(0);
    QTest::keyClick(help, Qt::Key_Return);
    QVERIFY(!help->isVisible());
}

void WindowControlsTest::helpKeys_data() {
    QTest::addColumn<QByteArray>("focus"); // the control that has the keyboard before F1
    QTest::newRow("find-text") << QByteArray("FindText");
    QTest::newRow("folders") << QByteArray("Dir1");
    QTest::newRow("new-names") << QByteArray("NewListBox");
}

// F1 opens the panel from anywhere with the keyboard in it; Escape closes it and gives the keyboard
// back. With the panel closed, Escape does nothing.
void WindowControlsTest::helpKeys() {
    QFETCH(QByteArray, focus);
    WindowDriver driver;
    driver.show();
    QVERIFY(QTest::qWaitForWindowActive(&driver.window()));
    auto* help = driver.control<QListWidget>("HelpList");
    // After Escape, the keyboard must return to exactly this control.
    QWidget* before = driver.control(focus.constData());
    before->setFocus();
    QTest::keyClick(before, Qt::Key_F1);
    QVERIFY(help->isVisible());
    QCOMPARE(help->count(), 16);
    QCOMPARE(QApplication::focusWidget(), help);
    QCOMPARE(help->currentRow(), 0);
    // The current line is moved first, and Escape must still close the panel.
    QTest::keyClick(help, Qt::Key_Down);
    QTest::keyClick(help, Qt::Key_Escape);
    QVERIFY(!help->isVisible());
    QCOMPARE(QApplication::focusWidget(), before);
    QTest::keyClick(before, Qt::Key_Escape);
    QVERIFY(!help->isVisible());
    QCOMPARE(QApplication::focusWidget(), before);

    // Escape closes the panel the mouse opened too.
    driver.click("HelpButton");
    QVERIFY(help->isVisible());
    // After a click the focus may be anywhere, so Escape goes to whichever widget holds it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!help->isVisible());
    QCOMPARE(MessageBox::takeShownTexts(), QStringList{});
}

void WindowControlsTest::accessibleNames_data() {
    QTest::addColumn<QByteArray>("control");
    QTest::addColumn<QString>("name");
    // Each row is named after its control.
    const auto row = [](const char* control, const QString& name) {
        QTest::newRow(control) << QByteArray(control) << name;
    };
    row("Drive1", u"Drive"_s);
    row("Dir1", u"Folders"_s);
    row("File1", u"Files"_s);
    row("OldListBox", u"Selected Files"_s);
    row("NewListBox", u"New File Names"_s);
    row("HelpList", u"Help"_s);
    row("HelpButton", u"HELP"_s);
    row("FindText", u"Find String"_s);
    row("ReplaceText", u"Replace String"_s);
    row("FirstRadio", u"First Occurrence only"_s);
    row("AllRadio", u"All Occurrences"_s);
    row("OKButton", u"OK"_s);
    row("CancelButton", u"Cancel"_s);
    row("EndButton", u"End"_s);
    row("Label1", u"Find String"_s);
    row("Label2", u"Replace String"_s);
    row("Label3", u"First Occurrence only"_s);
    row("Label4", u"All Occurrences"_s);
    row("Label6", u"Selected Files"_s);
    row("Label7", u"Note that, if Find String is empty, replace string will be prefixed."_s);
    row("Label8", u"New File Names"_s);
}

// What a screen reader says of each control: a name of its own, not the value it holds (the
// drive shown, the line current).
void WindowControlsTest::accessibleNames() {
    QFETCH(QByteArray, control);
    QFETCH(QString, name);
    WindowDriver driver;
    driver.show();
    // The panel is shown so that every row, HelpList's too, asks about a shown control.
    driver.window().ShowHelp();
    QAccessibleInterface* reader =
        QAccessible::queryAccessibleInterface(driver.control(control.constData()));
    QVERIFY(reader);
    QCOMPARE(reader->text(QAccessible::Name), name);
}

// A screen reader reads HELP as a button and can press it, as the mouse does.
void WindowControlsTest::helpPressedWithoutMouse() {
    WindowDriver driver;
    driver.show();
    QAccessibleInterface* reader =
        QAccessible::queryAccessibleInterface(driver.control("HelpButton"));
    QVERIFY(reader);
    // HelpButton is a QLabel, yet it must report itself to the reader as a button.
    QCOMPARE(reader->role(), QAccessible::Button);
    QAccessibleActionInterface* actions = reader->actionInterface();
    QVERIFY(actions);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    actions->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(driver.control("HelpList")->isVisible());
}

// The folder view draws each line's depth, so its text is the folder's name alone: typing finds
// a folder by its first letters.
void WindowControlsTest::folderViewIndentsByDrawing() {
    // Beta, with its capital, is expected between alpha and gamma, so the list must sort without
    // regard to case.
    for (const char* name : {"alpha", "Beta", "gamma", "garden"})
        QVERIFY(QDir(m_environment.work()).mkdir(QString::fromLatin1(name)));
    WindowDriver driver;
    driver.show();
    auto* folders = driver.control<DirectoryList>("Dir1");
    const QStringList lines = driver.lines("Dir1");
    // chain() runs from the root down to the working folder, so its size is also the row of the
    // first folder inside. For a work folder at /tmp/w, the chain is /, tmp, w, and alpha is at
    // row 3.
    const qsizetype depth = folders->chain().size();
    QCOMPARE(lines.mid(depth), (QStringList{u"alpha"_s, u"Beta"_s, u"gamma"_s, u"garden"_s}));
    QCOMPARE(lines[depth - 1], QDir(m_environment.work()).dirName());
    QCOMPARE(lines[0], u"/"_s);

    // Each step down the chain starts further right; the folders inside line up one step further.
    const QImage drawn = folders->viewport()->grab().toImage();
    const QColor background = folders->viewport()->palette().color(QPalette::Base);
    // Scans a row's rectangle column by column, each column from top to bottom, and returns the
    // first column with any pixel unlike the background; -1 when the whole row is background.
    const auto firstDrawnColumn = [&](int row) {
        const QRect line = folders->visualRect(folders->model()->index(row, 0));
        for (int x = line.left(); x <= line.right(); ++x) {
            for (int y = line.top(); y <= line.bottom(); ++y) {
                if (drawn.pixelColor(x, y) != background)
                    return x;
            }
        }
        return -1;
    };
    // Rows 1 up to depth each start right of the row above: each step down the chain, and then the
    // first folder inside. The second folder inside must start level with the first.
    for (qsizetype row = 1; row <= depth; ++row)
        QVERIFY2(firstDrawnColumn(int(row)) > firstDrawnColumn(int(row - 1)),
                 qPrintable(lines[row]));
    QCOMPARE(firstDrawnColumn(int(depth + 1)), firstDrawnColumn(int(depth)));

    folders->setFocus();
    // Typing searches the lines, so gar goes past gamma to garden.
    QTest::keyClicks(folders, u"gar"_s);
    QCOMPARE(folders->currentIndex().data().toString(), u"garden"_s);
    // Return opens the current folder, and the folder shown becomes garden.
    QTest::keyClick(folders, Qt::Key_Return);
    QCOMPARE(driver.directory(), m_environment.work() + u"/garden"_s);
}

void WindowControlsTest::nameListsScrollTogether_data() {
    QTest::addColumn<QByteArray>("list"); // the list the user scrolls
    QTest::addColumn<QString>("way");
    // Ten rows: each of the two lists, scrolled in each of five ways.
    for (const char* list : {"OldListBox", "NewListBox"}) {
        for (const char* way : {"wheel", "page-down", "end", "scroll-bar", "click"}) {
            QTest::addRow("%s-%s", list, way) << QByteArray(list) << QString::fromLatin1(way);
        }
    }
}

// Whichever list is scrolled, and however, both show the same lines, with the same current line.
void WindowControlsTest::nameListsScrollTogether() {
    QFETCH(QByteArray, list);
    QFETCH(QString, way);
    // 300 files, 1000.jpg to 1299.jpg, so the lists run far past what they show.
    for (int i = 0; i < 300; ++i)
        testfiles::writeFile(m_environment.work(), QByteArray::number(1000 + i) + ".jpg");
    WindowDriver driver;
    driver.show();
    QVERIFY(QTest::qWaitForWindowActive(&driver.window()));
    // With FindText empty the replace text is put in front of every name, as Label7 says, so all
    // 300 files appear in both lists.
    driver.type("ReplaceText", u"photo "_s);
    QApplication::processEvents();
    auto* scrolled = driver.control<QListView>(list.constData());
    auto* other = driver.control<QListView>(list == "OldListBox" ? "NewListBox" : "OldListBox");
    scrolled->setFocus();
    if (way == u"wheel") {
        const QPointF centre = scrolled->viewport()->rect().center();
        // Five notches down, at 120 units each.
        QWheelEvent wheel(centre, scrolled->viewport()->mapToGlobal(centre), QPoint(),
                          QPoint(0, -120 * 5), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(scrolled->viewport(), &wheel);
    } else if (way == u"page-down") {
        QTest::keyClick(scrolled, Qt::Key_PageDown);
        QTest::keyClick(scrolled, Qt::Key_PageDown);
    } else if (way == u"end") {
        QTest::keyClick(scrolled, Qt::Key_End);
    } else if (way == u"scroll-bar") {
        scrolled->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        // A page and a step, through the bar's own actions, as clicks on the bar would give.
        scrolled->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    } else {
        // The bar is moved first, so that row 125 is in view when it is clicked.
        scrolled->verticalScrollBar()->setValue(120);
        QTest::mouseClick(scrolled->viewport(), Qt::LeftButton, {},
                          scrolled->visualRect(scrolled->model()->index(125, 0)).center());
    }
    QApplication::processEvents();
    // The row under a point just inside the top-left corner is the first one shown.
    const auto topLine = [](QListView* view) {
        return view->indexAt(QPoint(2, 2)).row();
    };
    // The list must really have left its first row, or both lists at the top would pass the
    // comparison.
    QVERIFY(topLine(scrolled) > 0);
    QCOMPARE(topLine(other), topLine(scrolled));
    QCOMPARE(other->verticalScrollBar()->value(), scrolled->verticalScrollBar()->value());
    QCOMPARE(other->currentIndex().row(), scrolled->currentIndex().row());
    // A click makes row 125 current in both lists, and End makes the last row current.
    if (way == u"click")
        QCOMPARE(other->currentIndex().row(), 125);
    if (way == u"end")
        QCOMPARE(other->currentIndex().row(), other->model()->rowCount() - 1);
}

QTEST_MAIN(WindowControlsTest)
#include "tst_WindowControls.moc"
