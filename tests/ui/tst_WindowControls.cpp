#include "HelpText.h"
#include "TestFiles.h"
#include "WindowDriver.h"
#include "WindowTestEnvironment.h"

#include <QApplication>
#include <QTemporaryDir>
#include <array>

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

private:
    WindowTestEnvironment m_environment;
};

void WindowControlsTest::initTestCase() {
    m_environment.setUp();
}

void WindowControlsTest::init() {
    m_environment.startCase();
    testfiles::writeFiles(m_environment.work(), {"a-b-c.txt", "b.txt"});
}

void WindowControlsTest::newWindow() {
    WindowDriver driver;
    MainWindow& window = driver.window();
    QCOMPARE(window.windowTitle(), u"Tolvane"_s);
    QCOMPARE(window.size(), QSize(1016, 612));
    QCOMPARE(window.palette().color(QPalette::Window), QColor(255, 255, 0));
    QVERIFY(!window.windowIcon().isNull());

    const std::array names = {"Drive1",   "Dir1",       "File1",       "Label6",     "OldListBox",
                              "Label8",   "NewListBox", "HelpList",    "HelpButton", "Label1",
                              "FindText", "Label2",     "ReplaceText", "Label7",     "FirstRadio",
                              "Label3",   "AllRadio",   "Label4",      "OKButton",   "CancelButton",
                              "EndButton"};
    for (const char* name : names)
        QVERIFY2(driver.control(name)->isVisibleTo(&window) == (qstrcmp(name, "HelpList") != 0),
                 name);
    QVERIFY(driver.control<QRadioButton>("AllRadio")->isChecked());
    QVERIFY(!driver.control<QRadioButton>("FirstRadio")->isChecked());
    QVERIFY(driver.control<QLineEdit>("FindText")->text().isEmpty());
    QVERIFY(driver.control<QLineEdit>("ReplaceText")->text().isEmpty());
    QVERIFY(driver.lines("OldListBox").isEmpty());
    QVERIFY(driver.lines("NewListBox").isEmpty());
    QCOMPARE(driver.control<QListWidget>("HelpList")->count(), 0);
    QCOMPARE(driver.directory(), QDir::currentPath());
    QCOMPARE(driver.control<QLabel>("Label6")->font().bold(), true);
    QCOMPARE(driver.control<QLabel>("HelpButton")->font().pointSize(), 18);
    QCOMPARE(driver.control<QLabel>("HelpButton")->focusPolicy(), Qt::NoFocus);
}

void WindowControlsTest::resizingMovesNothing() {
    WindowDriver driver;
    driver.show();
    QList<QRect> before;
    const QList<QWidget*> controls =
        driver.window().findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (const QWidget* control : controls)
        before << control->geometry();
    for (const QSize size : {QSize(1600, 900), QSize(300, 200)}) {
        driver.window().resize(size);
        QApplication::processEvents();
        for (qsizetype i = 0; i < controls.size(); ++i)
            QCOMPARE(controls[i]->geometry(), before[i]);
    }
}

void WindowControlsTest::tabOrder() {
    WindowDriver driver;
    driver.show();
    QVERIFY(QTest::qWaitForWindowActive(&driver.window()));
    QCOMPARE(QApplication::focusWidget(), driver.control("Drive1"));
    QStringList visited;
    for (int i = 0; i < 12; ++i) {
        visited << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    // The two option buttons form one stop, as an exclusive group does in this toolkit; the
    // arrow keys move between them.
    QCOMPARE(visited, (QStringList{u"Drive1"_s, u"Dir1"_s, u"CancelButton"_s, u"OKButton"_s,
                                   u"FindText"_s, u"ReplaceText"_s, u"File1"_s, u"OldListBox"_s,
                                   u"EndButton"_s, u"FirstRadio"_s, u"NewListBox"_s, u"Drive1"_s}));
    driver.control("FirstRadio")->setFocus();
    QTest::keyClick(driver.control("FirstRadio"), Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), driver.control("AllRadio"));
    QTest::keyClick(driver.control("AllRadio"), Qt::Key_Up);
    QVERIFY(driver.control<QRadioButton>("FirstRadio")->isChecked());

    // With the help panel shown, it takes its turn before the list of new names.
    driver.window().ShowHelp();
    driver.control("AllRadio")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), driver.control("HelpList"));
}

void WindowControlsTest::enterAndEscapePressNoButton() {
    WindowDriver driver;
    driver.show();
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
    driver.click("HelpButton");
    QVERIFY(help->isVisible());
    QStringList shown;
    for (int row = 0; row < help->count(); ++row)
        shown << help->item(row)->text();
    QCOMPARE(shown, helpLines());
    QCOMPARE(shown.size(), 16);
    QCOMPARE(shown[14], u"Click HERE to close Help"_s);
    QCOMPARE(shown[15], QString());
    QCOMPARE(help->selectedItems().size(), 0);

    // Typing goes on rebuilding the plan behind the panel.
    driver.type("FindText", u"-"_s);
    QCOMPARE(driver.lines("NewListBox"), QStringList{u"abc.txt"_s});

    // A click on any line, an empty one too, hides the panel and leaves its lines.
    QTest::mouseClick(help->viewport(), Qt::LeftButton, {},
                      help->visualItemRect(help->item(1)).center());
    QVERIFY(!help->isVisible());
    QCOMPARE(help->count(), 16);

    // So does Enter, for those who reach the panel with the keyboard.
    driver.click("HelpButton");
    help->setFocus();
    help->setCurrentRow(0);
    QTest::keyClick(help, Qt::Key_Return);
    QVERIFY(!help->isVisible());
}

QTEST_MAIN(WindowControlsTest)
#include "tst_WindowControls.moc"
