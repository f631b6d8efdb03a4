#include "messages/FolderMessages.h"
#include "platform/volumes/MountTableWatcher.h"
#include "tests/PrivateMounts.h"
#include "tests/TestFiles.h"
#include "tests/ui/WindowDriver.h"
#include "tests/ui/WindowTestEnvironment.h"
#include "ui/DriveList.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFileInfo>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <array>
#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// The drive list as volumes come and go while the window is open. A real labelled volume is
// mounted, in a private mount namespace, where the tests run as root; what the window does when
// told of a change is tried everywhere.
class WindowDrivesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void vanishedFolderLeftWhenTold();
    void mountedVolumeListedWithItsLabel();
    void openingTheListReadsItAgain();
    void longLineCutInTheMiddle();
    void volumeGoneWhileShown_data();
    void volumeGoneWhileShown();
    void volumeGoneWhileAsked_data();
    void volumeGoneWhileAsked();
    void folderNotHeldWhileIdle();
    void unmountedWhileIdle();

private:
    QString work() const { return m_environment.work(); }
    QString card() const { return work() + u"/card"_s; }
    void mountCard();

    WindowTestEnvironment m_environment;
};

namespace {

const QString Label = u"Holiday SD"_s;
// What the window says of a folder that is no longer where it was listed.
QString gone(const QString& folder) {
    return folderFailureText(folder, {FailureKind::FolderReplaced, 0, {}});
}
// And of one whose volume was unmounted.
QString volumeRemoved(const QString& folder) {
    return folderFailureText(folder, {FailureKind::VolumeRemoved, 0, {}});
}

// The open descriptors of this process that lead to `folder`.
QStringList descriptorsOf(const QString& folder) {
    QStringList held;
    const QDir descriptors(u"/proc/self/fd"_s);
    for (const QString& fd : descriptors.entryList(QDir::AllEntries | QDir::System)) {
        std::array<char, 4096> target{};
        const ssize_t length = ::readlink(QFile::encodeName(descriptors.filePath(fd)).constData(),
                                          target.data(), target.size());
        if (length > 0 && QFile::decodeName(QByteArray(target.data(), length)) == folder)
            held << fd;
    }
    return held;
}

QStringList driveLines(DriveList* drives) {
    QStringList lines;
    for (int i = 0; i < drives->count(); ++i)
        lines << drives->itemText(i);
    return lines;
}

void toldOfAMountChange(WindowDriver& driver) {
    Q_EMIT driver.control("Drive1")->findChild<MountTableWatcher*>()->changed();
    driver.settle();
}

} // namespace

void WindowDrivesTest::initTestCase() {
    m_environment.setUp();
}

void WindowDrivesTest::init() {
    m_environment.startCase();
}

void WindowDrivesTest::mountCard() {
    QVERIFY(testmounts::mountLabelledImage(work() + u"/card.img"_s, card(), Label));
    QVERIFY(QDir(card()).mkdir(u"photos"_s));
    testfiles::writeFiles(card() + u"/photos"_s, {"IMG_1.JPG", "IMG_2.JPG"});
}

// A change of the mount table that takes the folder shown away is handled as a folder that
// vanished; one that leaves it in place changes nothing.
void WindowDrivesTest::vanishedFolderLeftWhenTold() {
    const QString shown = work() + u"/shown"_s;
    QVERIFY(QDir().mkpath(shown));
    testfiles::writeFiles(shown, {"a.txt"});
    testfiles::writeFiles(work(), {"b.txt"});
    WindowDriver driver(shown);
    driver.show();
    driver.type("ReplaceText", u"x"_s);
    toldOfAMountChange(driver);
    QCOMPARE(driver.lines("NewListBox"), QStringList{u"xa.txt"_s});
    QCOMPARE(MessageBox::takeShownTexts(), QStringList{});

    QVERIFY(QDir(shown).removeRecursively());
    toldOfAMountChange(driver);
    QCOMPARE(MessageBox::takeShownTexts(), QStringList{gone(shown)});
    QCOMPARE(driver.directory(), work());
    QCOMPARE(driver.lines("File1"), QStringList{u"b.txt"_s});
    QVERIFY(driver.lines("OldListBox").isEmpty());
    driver.type("ReplaceText", u"y"_s);
    QCOMPARE(driver.lines("NewListBox"), QStringList{u"xyb.txt"_s});
}

// A volume mounted while the window is open appears, shown by its label and root path; picking
// it opens its root.
void WindowDrivesTest::mountedVolumeListedWithItsLabel() {
    REQUIRE_PRIVATE_MOUNTS();
    testfiles::writeFiles(work(), {"here.txt"});
    WindowDriver driver;
    driver.show();
    auto* drives = driver.control<DriveList>("Drive1");
    const QString before = drives->driveText();
    mountCard();
    QTRY_VERIFY(drives->findData(card()) >= 0);
    const int line = drives->findData(card());
    QCOMPARE(drives->itemText(line), Label + u" \u2014 "_s + card());
    QCOMPARE(drives->driveText(), before);
    QCOMPARE(driver.directory(), work());
    QCOMPARE(MessageBox::takeShownTexts(), QStringList{});

    drives->setCurrentIndex(line);
    QCOMPARE(drives->driveText(), card());
    QCOMPARE(driver.directory(), card());
    QVERIFY(testmounts::unmountLazily(card()));
}

// Opening the list reads the drives, also before the notice of a change has come.
void WindowDrivesTest::openingTheListReadsItAgain() {
    REQUIRE_PRIVATE_MOUNTS();
    WindowDriver driver;
    driver.show();
    auto* drives = driver.control<DriveList>("Drive1");
    mountCard();
    QVERIFY(drives->findData(card()) < 0);
    drives->showPopup();
    QVERIFY2(drives->findData(card()) >= 0, qPrintable(driveLines(drives).join(u", "_s)));
    drives->hidePopup();
    QVERIFY(testmounts::unmountLazily(card()));
    drives->showPopup();
    QVERIFY(drives->findData(card()) < 0);
    drives->hidePopup();
}

// A drive's line longer than the box is cut in its middle, so that the label and the end of the
// path both show; the open list is wide enough to show every line whole.
void WindowDrivesTest::longLineCutInTheMiddle() {
    REQUIRE_PRIVATE_MOUNTS();
    const QString root =
        work() + u"/a folder with a long name, as a desktop mounts a memory card under/CARD-2024"_s;
    QVERIFY(testmounts::mountLabelledImage(work() + u"/long.img"_s, root, Label));
    WindowDriver driver;
    driver.show();
    auto* drives = driver.control<DriveList>("Drive1");
    QTRY_VERIFY(drives->findData(root) >= 0);
    drives->setCurrentIndex(drives->findData(root));

    const QString shown = drives->shownText();
    QVERIFY2(shown.startsWith(Label + u" \u2014 "_s), qPrintable(shown));
    QVERIFY2(shown.endsWith(u"/CARD-2024"_s), qPrintable(shown));
    QVERIFY2(shown.contains(u'\u2026'), qPrintable(shown));
    QStyleOptionComboBox option;
    option.initFrom(drives);
    const QRect field = drives->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                        QStyle::SC_ComboBoxEditField, drives);
    QVERIFY(drives->fontMetrics().horizontalAdvance(shown) <= field.width());
    QCOMPARE(drives->currentText(), Label + u" \u2014 "_s + root); // what a screen reader reads

    drives->showPopup();
    QAbstractItemView* lines = drives->view();
    for (int row = 0; row < drives->count(); ++row) {
        const QModelIndex index = lines->model()->index(row, 0);
        QVERIFY2(lines->visualRect(index).width() >= lines->sizeHintForIndex(index).width(),
                 qPrintable(drives->itemText(row)));
    }
    drives->hidePopup();
    QVERIFY(testmounts::unmountLazily(root));
}

void WindowDrivesTest::volumeGoneWhileShown_data() {
    QTest::addColumn<QString>("shown"); // under the volume's root
    // Its path leads nowhere now, or to the bare mount point left behind, an empty folder of
    // the volume below.
    QTest::newRow("a-folder-on-it") << u"/photos"_s;
    QTest::newRow("its-root") << QString();
}

// The volume is taken away (its device gone, or ejected) while its folder is shown: the window
// says so, moves to a folder that exists, and plans nothing there until the user asks.
void WindowDrivesTest::volumeGoneWhileShown() {
    QFETCH(QString, shown);
    REQUIRE_PRIVATE_MOUNTS();
    mountCard();
    const QString folder = card() + shown;
    WindowDriver driver(folder);
    driver.show();
    auto* drives = driver.control<DriveList>("Drive1");
    drives->setCurrentIndex(drives->findData(card()));
    QCOMPARE(driver.directory(), card());
    QVERIFY(driver.control<DirectoryList>("Dir1")->setPath(folder).ok());
    driver.type("FindText", u"IMG_"_s);
    if (shown.isEmpty())
        QVERIFY(driver.lines("OldListBox").isEmpty());
    else
        QCOMPARE(driver.lines("OldListBox").size(), 2);

    QVERIFY(testmounts::unmountLazily(card()));
    QTRY_COMPARE(drives->findData(card()), -1);
    driver.settle();
    QCOMPARE(MessageBox::takeShownTexts(), QStringList{volumeRemoved(folder)});
    QCOMPARE(driver.directory(), card());
    QVERIFY(driver.lines("File1").isEmpty());
    QVERIFY(driver.lines("OldListBox").isEmpty());
    QCOMPARE(drives->findData(card()), -1);
    QVERIFY(!drives->driveText().isEmpty());
    QVERIFY(card().startsWith(drives->driveText()));
    driver.confirm(MessageBox::Answer::Ok);
    QCOMPARE(MessageBox::takeShownTexts(), QStringList{u"OK to rename 0 files?"_s});
}

void WindowDrivesTest::volumeGoneWhileAsked_data() {
    QTest::addColumn<bool>("unmounted"); // a real card unmounted, or the folder moved away
    QTest::newRow("folder-moved-away") << false;
    QTest::newRow("card-unmounted") << true;
}

// The folder's volume goes while the confirmation is open: the question is answered with why (its
// box closes and the reason is told), nothing is renamed, and the window moves to a folder that
// exists, where OK asks again.
void WindowDrivesTest::volumeGoneWhileAsked() {
    QFETCH(bool, unmounted);
    if (unmounted) {
        REQUIRE_PRIVATE_MOUNTS();
        mountCard();
    } else {
        QVERIFY(QDir().mkpath(card() + u"/photos"_s));
        testfiles::writeFiles(card() + u"/photos"_s, {"IMG_1.JPG", "IMG_2.JPG"});
    }
    const QString folder = card() + u"/photos"_s;
    WindowDriver driver(folder);
    driver.show();
    driver.type("FindText", u"IMG_"_s);
    QCOMPARE(driver.lines("OldListBox").size(), 2);
    MessageBox::leaveNextOpen();
    QTest::mouseClick(driver.control("OKButton"), Qt::LeftButton);
    QVERIFY(waitUntil([] { return MessageBox::questionOpen(); }));

    if (unmounted) {
        QVERIFY(testmounts::unmountLazily(card()));
        QTRY_COMPARE(driver.control<DriveList>("Drive1")->findData(card()), -1);
        driver.settle();
    } else {
        QVERIFY(QDir().rename(card(), work() + u"/moved"_s));
        toldOfAMountChange(driver);
    }
    QVERIFY(!MessageBox::questionOpen());
    QCOMPARE(MessageBox::takeShownTexts(),
             (QStringList{u"OK to rename 2 files?"_s,
                          unmounted ? volumeRemoved(folder) : gone(folder)}));
    if (!unmounted) {
        QCOMPARE(testfiles::entries(work() + u"/moved/photos"_s),
                 (QByteArrayList{"IMG_1.JPG", "IMG_2.JPG"}));
    }
    QVERIFY(QFileInfo(driver.directory()).isDir());
    QVERIFY(driver.lines("OldListBox").isEmpty());
    driver.confirm(MessageBox::Answer::Ok);
    QCOMPARE(MessageBox::takeShownTexts(), QStringList{u"OK to rename 0 files?"_s});
}

// While the window waits for the user it holds no descriptor of the folder shown: not with a
// plan on show, not while the confirmation asks, not after a batch.
void WindowDrivesTest::folderNotHeldWhileIdle() {
    const QString shown = work() + u"/shown"_s;
    QVERIFY(QDir().mkpath(shown));
    testfiles::writeFiles(shown, {"a1", "a2"});
    WindowDriver driver(shown);
    driver.show();
    driver.type("FindText", u"a"_s);
    driver.type("ReplaceText", u"b"_s);
    QCOMPARE(descriptorsOf(shown), QStringList{});
    QStringList heldWhileAsked{u"not asked"_s};
    MessageBox::answerNextWith(MessageBox::Answer::Ok,
                               [&] { heldWhileAsked = descriptorsOf(shown); });
    driver.click("OKButton");
    QCOMPARE(heldWhileAsked, QStringList{});
    QCOMPARE(testfiles::entries(shown), (QByteArrayList{"b1", "b2"}));
    driver.settle();
    QCOMPARE(descriptorsOf(shown), QStringList{});
}

// The card of the folder shown can be unmounted while the window waits, as a desktop's Eject
// does; told of the change, the window says that the volume was removed and moves to a folder
// that exists.
void WindowDrivesTest::unmountedWhileIdle() {
    REQUIRE_PRIVATE_MOUNTS();
    mountCard();
    const QString folder = card() + u"/photos"_s;
    WindowDriver driver(folder);
    driver.show();
    QCOMPARE(driver.directory(), folder);
    driver.type("FindText", u"IMG_"_s);
    QCOMPARE(driver.lines("OldListBox").size(), 2);

    QVERIFY2(::umount2(QFile::encodeName(card()).constData(), 0) == 0, std::strerror(errno));
    toldOfAMountChange(driver);
    QCOMPARE(MessageBox::takeShownTexts(), QStringList{volumeRemoved(folder)});
    QVERIFY(QFileInfo(driver.directory()).isDir());
    QVERIFY(driver.lines("OldListBox").isEmpty());
}

QTEST_MAIN(WindowDrivesTest)
#include "tst_WindowDrives.moc"
