#include "tests/TestFiles.h"
#include "tests/ui/WindowDriver.h"
#include "tests/ui/WindowTestEnvironment.h"

#include <QApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QWindow>
#include <span>

using namespace Qt::StringLiterals;

// The window on a screen smaller than itself: 1280x1024 at twice the scale, where it would need
// 2032x1224 pixels. It opens within the screen, its client area scrolls, and every control can
// be brought into view and used where it then shows, by mouse and by keyboard.
class WindowSmallScreenTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void opensWithinTheScreen();
    void everyControlCanBeReached();
    void keyboardBringsItsControlIntoView();
    void clicksWhereTheControlsShow();

private:
    WindowTestEnvironment m_environment;
};

namespace {

constexpr int Margin = 4;

// The part of a control in sight, in the client area's viewport.
QRect inSight(QScrollArea* area, QWidget* control) {
    const QRect place(control->mapTo(area->viewport(), QPoint()), control->size());
    return place.intersected(area->viewport()->rect());
}

} // namespace

void WindowSmallScreenTest::initTestCase() {
    m_environment.setUp();
    QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0);
}

void WindowSmallScreenTest::init() {
    m_environment.startCase();
    testfiles::writeFiles(m_environment.work(), {"a1.txt", "a2.txt"});
}

void WindowSmallScreenTest::opensWithinTheScreen() {
    WindowDriver driver;
    driver.show();
    const QSize available = driver.window().screen()->availableGeometry().size();
    QVERIFY2(available.width() < 1016 && available.height() < 612,
             qPrintable(u"%1x%2"_s.arg(available.width()).arg(available.height())));
    QCOMPARE(driver.window().size(), available);
    auto* area = driver.control<QScrollArea>("ClientArea");
    QVERIFY(area->horizontalScrollBar()->isVisible());
    QVERIFY(area->verticalScrollBar()->isVisible());
    QCOMPARE(driver.control("Controls")->size(), QSize(1016, 612));
}

// Scrolled to any control, the client area shows all of it, or as much as the view holds, and
// the control keeps its place on the surface.
void WindowSmallScreenTest::everyControlCanBeReached() {
    WindowDriver driver;
    driver.show();
    driver.window().ShowHelp();
    auto* area = driver.control<QScrollArea>("ClientArea");
    for (const char* name : WindowControlNames) {
        QWidget* control = driver.control(name);
        const QRect place = control->geometry();
        area->ensureWidgetVisible(control, Margin, Margin);
        QApplication::processEvents();
        const QRect seen = inSight(area, control);
        // A control as large as the view may lose the margin kept around what is brought in.
        QVERIFY2(seen.width() >= qMin(control->width(), area->viewport()->width() - 2 * Margin) &&
                     seen.height() >=
                         qMin(control->height(), area->viewport()->height() - 2 * Margin),
                 qPrintable(QStringLiteral("%1: %2,%3 %4x%5 seen of %6x%7 in %8x%9")
                                .arg(QString::fromLatin1(name))
                                .arg(seen.x())
                                .arg(seen.y())
                                .arg(seen.width())
                                .arg(seen.height())
                                .arg(control->width())
                                .arg(control->height())
                                .arg(area->viewport()->width())
                                .arg(area->viewport()->height())));
        QCOMPARE(control->geometry(), place);
    }
}

// The control that takes the keyboard, by Tab or by F1, scrolls into view.
void WindowSmallScreenTest::keyboardBringsItsControlIntoView() {
    WindowDriver driver;
    driver.show();
    QVERIFY(QTest::qWaitForWindowActive(&driver.window()));
    auto* area = driver.control<QScrollArea>("ClientArea");
    QCOMPARE(QApplication::focusWidget(), driver.control("Drive1"));
    for (const char* next : std::span(TabStops).subspan(1)) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), driver.control(next));
        QVERIFY2(!inSight(area, driver.control(next)).isEmpty(), next);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    QVERIFY(!inSight(area, driver.control("HelpList")).isEmpty());
}

// Find, OK and End, clicked and typed into where they show once scrolled to.
void WindowSmallScreenTest::clicksWhereTheControlsShow() {
    WindowDriver driver;
    driver.show();
    auto* area = driver.control<QScrollArea>("ClientArea");
    QWindow* window = driver.window().windowHandle();
    const auto clickWhereShown = [&](const char* name) {
        QWidget* control = driver.control(name);
        area->ensureWidgetVisible(control, Margin, Margin);
        QApplication::processEvents();
        const QPoint centre = control->mapTo(&driver.window(), control->rect().center());
        QTest::mouseClick(window, Qt::LeftButton, {}, centre);
    };
    clickWhereShown("FindText");
    QTest::keyClicks(QApplication::focusWidget(), u"a"_s);
    QCOMPARE(driver.control<QLineEdit>("FindText")->text(), u"a"_s);
    driver.type("ReplaceText", u"b"_s);
    MessageBox::answerNextWith(MessageBox::Answer::Ok);
    clickWhereShown("OKButton");
    driver.settle();
    QCOMPARE(MessageBox::takeShownTexts(), QStringList{u"OK to rename 2 files?"_s});
    QCOMPARE(testfiles::entries(m_environment.work()), (QByteArrayList{"b1.txt", "b2.txt"}));
    clickWhereShown("EndButton");
    QVERIFY(!driver.window().isVisible());
    QCOMPARE(storedSourceDirectory(), m_environment.work());
}

QTEST_MAIN(WindowSmallScreenTest)
#include "tst_WindowSmallScreen.moc"
