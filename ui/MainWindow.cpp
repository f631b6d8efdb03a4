#include "ui/MainWindow.h"

#include "engine/BatchRename.h"
#include "messages/BatchMessages.h"
#include "messages/FolderMessages.h"
#include "messages/UndoMessages.h"
#include "platform/NativePath.h"
#include "platform/volumes/Drives.h"
#include "settings/SourceDirectorySetting.h"
#include "ui/ClickableLabel.h"
#include "ui/ClientArea.h"
#include "ui/DirectoryList.h"
#include "ui/DriveList.h"
#include "ui/FileView.h"
#include "ui/HelpKeys.h"
#include "ui/HelpText.h"
#include "ui/LinkedScrolling.h"
#include "ui/MessageBox.h"
#include "ui/PlanListModel.h"
#include "ui/Twips.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QShortcut>

namespace {

constexpr QRgb Yellow = qRgb(255, 255, 0);

template <typename Control, typename... Arguments>
Control* place(QWidget* parent, const char* name, QRect twips, Arguments&&... arguments) {
    auto* control = new Control(std::forward<Arguments>(arguments)..., parent);
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(twips);
    return control;
}

QLabel* placeLabel(QWidget* parent, const char* name, QRect twips, const QString& text) {
    auto* label = place<QLabel>(parent, name, twips, text);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setAutoFillBackground(true);
    return label;
}

QFont boldFont(qreal pointSize) {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSizeF(pointSize);
    font.setWeight(QFont::Bold);
    return font;
}

QListView* placeNameList(QWidget* parent, const char* name, QRect twips, PlanListModel* model) {
    auto* list = place<QListView>(parent, name, twips);
    list->setUniformItemSizes(true);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setModel(model);
    return list;
}

} // namespace

MainWindow::MainWindow(QString startFolder)
    : m_startFolder(std::move(startFolder)) {
    setWindowTitle(QStringLiteral("Tolvane"));
    setWindowIcon(QApplication::windowIcon());
    QPalette yellow = palette();
    yellow.setColor(QPalette::Window, Yellow);
    setPalette(yellow);
    setAutoFillBackground(true);
    const QSize designSize = twipsRect(0, 0, 15240, 9180).size();
    // The window opens no larger than the screen leaves room for; the client area scrolls.
    const QScreen* shownOn = screen();
    resize(shownOn ? designSize.boundedTo(shownOn->availableGeometry().size()) : designSize);
    m_clientArea = new ClientArea(designSize, this);

    reportInterruptedBatches();
    createControls();
    chainTabOrder();
    Drive1->setFocus();
    wireEvents();
    addUndoKey();
    LoadSourceDirectory();
}

// A batch cut short by a crash is told before anything else; nothing is renamed until the user
// asks for it with Ctrl+Z.
void MainWindow::reportInterruptedBatches() {
    const std::vector<InterruptedBatch> interrupted = m_session.SettleInterruptedBatches();
    if (!interrupted.empty())
        MessageBox::warn(this, interruptedBatchesText(interrupted, UndoKey::CtrlZ));
}

// A shortcut of the window, not of a control: a text box with the focus takes Ctrl+Z first and
// undoes its typing, and everywhere else the key undoes the batch.
void MainWindow::addUndoKey() {
    auto* undo = new QShortcut(QKeySequence::Undo, this);
    undo->setContext(Qt::WindowShortcut);
    connect(undo, &QShortcut::activated, this, &MainWindow::UndoLastBatch);
}

void MainWindow::createControls() {
    QWidget* area = m_clientArea->surface();
    Drive1 = place<DriveList>(area, "Drive1", twipsRect(120, 120, 2895, 315));
    Drive1->setAccessibleName(QStringLiteral("Drive"));
    Dir1 = place<DirectoryList>(area, "Dir1", twipsRect(120, 600, 2895, 3465));
    Dir1->setAccessibleName(QStringLiteral("Folders"));
    File1 = place<FileView>(area, "File1", twipsRect(120, 4080, 2925, 3990), m_session.files());
    File1->setAccessibleName(QStringLiteral("Files"));
    // The views start on the working directory, or the nearest folder above it that opens.
    Status shown = Dir1->showNearest(currentDirectory());
    if (shown.ok())
        shown = m_session.listFolder(Dir1->path());
    File1->showListing();
    if (!shown.ok())
        MessageBox::warn(this, folderFailureText(Dir1->path(), shown.error()));

    auto* label6 = placeLabel(area, "Label6", twipsRect(3360, 240, 2415, 255),
                              QStringLiteral("Selected Files"));
    label6->setFont(boldFont(8.25));
    m_oldNames = new PlanListModel(m_session, PlanListModel::Side::OldNames, this);
    OldListBox = placeNameList(area, "OldListBox", twipsRect(3120, 600, 5475, 7470), m_oldNames);
    OldListBox->setAccessibleName(QStringLiteral("Selected Files"));

    auto* label8 = placeLabel(area, "Label8", twipsRect(9000, 240, 2415, 255),
                              QStringLiteral("New File Names"));
    label8->setFont(boldFont(8.25));
    m_newNames = new PlanListModel(m_session, PlanListModel::Side::NewNames, this);
    NewListBox = placeNameList(area, "NewListBox", twipsRect(8520, 600, 6675, 7470), m_newNames);
    NewListBox->setAccessibleName(QStringLiteral("New File Names"));

    HelpList = place<QListWidget>(area, "HelpList", twipsRect(8280, 1080, 5295, 6495));
    HelpList->setAccessibleName(QStringLiteral("Help"));
    HelpList->hide();
    HelpButton = place<ClickableLabel>(area, "HelpButton", twipsRect(14040, 0, 1095, 495),
                                       QStringLiteral("HELP"));
    HelpButton->setFont(boldFont(18));
    HelpButton->setAutoFillBackground(true);

    placeLabel(area, "Label1", twipsRect(1680, 8280, 855, 255), QStringLiteral("Find String"));
    FindText = place<QLineEdit>(area, "FindText", twipsRect(2640, 8280, 2415, 285));
    FindText->setAccessibleName(QStringLiteral("Find String"));
    placeLabel(area, "Label2", twipsRect(1440, 8640, 1095, 255), QStringLiteral("Replace String"));
    ReplaceText = place<QLineEdit>(area, "ReplaceText", twipsRect(2640, 8640, 2415, 285));
    ReplaceText->setAccessibleName(QStringLiteral("Replace String"));
    placeLabel(
        area, "Label7", twipsRect(5160, 8280, 4575, 255),
        QStringLiteral("Note that, if Find String is empty, replace string will be prefixed."));

    placeLabel(area, "Label3", twipsRect(6600, 8520, 1935, 255),
               QStringLiteral("First Occurrence only"));
    placeLabel(area, "Label4", twipsRect(6600, 8760, 1935, 255), QStringLiteral("All Occurrences"));
    FirstRadio = place<QRadioButton>(area, "FirstRadio", twipsRect(6120, 8520, 255, 195),
                                     QStringLiteral("Option1"));
    FirstRadio->setAccessibleName(QStringLiteral("First Occurrence only"));
    AllRadio = place<QRadioButton>(area, "AllRadio", twipsRect(6120, 8760, 255, 195),
                                   QStringLiteral("Option2"));
    AllRadio->setAccessibleName(QStringLiteral("All Occurrences"));
    AllRadio->setChecked(true);

    OKButton = place<QPushButton>(area, "OKButton", twipsRect(9840, 8400, 1215, 495),
                                  QStringLiteral("OK"));
    CancelButton = place<QPushButton>(area, "CancelButton", twipsRect(11280, 8520, 1095, 255),
                                      QStringLiteral("Cancel"));
    EndButton = place<QPushButton>(area, "EndButton", twipsRect(12600, 8400, 1215, 495),
                                   QStringLiteral("End"));
    for (QPushButton* button : {OKButton, CancelButton, EndButton}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    // Labels lie behind the other controls; the help panel lies in front of the name lists.
    for (QLabel* label : area->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        if (label != HelpButton)
            label->lower();
    }
    HelpList->raise();
}

void MainWindow::chainTabOrder() {
    const QList<QWidget*> order{Drive1,      Dir1,     CancelButton, OKButton,  FindText,
                                ReplaceText, File1,    OldListBox,   EndButton, FirstRadio,
                                AllRadio,    HelpList, NewListBox};
    for (qsizetype i = 0; i + 1 < order.size(); ++i)
        QWidget::setTabOrder(order[i], order[i + 1]);
}

void MainWindow::wireEvents() {
    connect(Drive1, &DriveList::changed, this, [this] { openDrive(Drive1->driveText()); });
    connect(Dir1, &DirectoryList::changed, this, &MainWindow::RebuildPlan);
    connect(Dir1, &DirectoryList::openFailed, this, &MainWindow::reportFolderFailure);
    connect(FindText, &QLineEdit::textChanged, this, &MainWindow::RebuildPlan);
    connect(ReplaceText, &QLineEdit::textChanged, this, &MainWindow::RebuildPlan);
    connect(OKButton, &QPushButton::clicked, this, &MainWindow::ExecutePlan);
    connect(CancelButton, &QPushButton::clicked, this, &MainWindow::ClearPlan);
    connect(EndButton, &QPushButton::clicked, this, &MainWindow::SaveAndEnd);
    connect(HelpButton, &ClickableLabel::clicked, this, &MainWindow::ShowHelp);
    connect(HelpList, &QListWidget::itemClicked, this, &MainWindow::HideHelp);
    // Enter on a line closes the panel too, so the keyboard can close it.
    connect(HelpList, &QListWidget::activated, this, &MainWindow::HideHelp);
    new HelpKeys(
        this, HelpList, [this] { ShowHelp(); }, [this] { HideHelp(); });
    linkScrolling(OldListBox, NewListBox);
    connect(Drive1, &DriveList::drivesChanged, this, &MainWindow::leaveVanishedFolder);
}

void MainWindow::LoadSourceDirectory() {
    // A folder given at start takes the saved folder's place; one that cannot be opened is
    // reported and the start goes on as without it.
    if (!m_startFolder.isEmpty()) {
        const Status opened = Dir1->setPath(m_startFolder);
        if (opened.ok())
            return;
        MessageBox::warn(this, folderFailureText(directoryViewPath(m_startFolder), opened.error()));
    }
    SourceDirectory = readSourceDirectory();
    // A saved folder that can no longer be opened counts as none saved.
    if (SourceDirectory.isEmpty() || !Dir1->setPath(SourceDirectory).ok())
        openDrive(Drive1->driveText());
}

void MainWindow::RebuildPlan() {
    // The view moved by itself, away from a folder that has gone: the user did not pick the one
    // it shows now, so nothing is planned there until a text is edited or a folder opened.
    if (m_viewMovedByItself) {
        // The view opened that folder a moment ago; where its files cannot be listed even so,
        // the file view keeps its lines and the next edit reports the folder.
        static_cast<void>(m_session.listFolder(Dir1->path()));
        m_session.ClearPlan();
        showSession();
        return;
    }
    const Status rebuilt =
        m_session.RebuildPlan(Dir1->path(), FindText->text(), ReplaceText->text(), chosenMode());
    if (!rebuilt.ok()) {
        reportFolderFailure(Dir1->path(), rebuilt.error());
        return;
    }
    showSession();
}

void MainWindow::ClearPlan() {
    m_session.ClearPlan();
    showSession();
}

void MainWindow::ExecutePlan() {
    const Status journaled = m_session.RecordBatch();
    const QString unjournaled =
        journaled.ok() ? QString() : unjournaledBatchLine(journaled.error());
    const QString prompt = confirmationText(m_session.plan(), m_session.batchMayReplaceNewFiles());
    if (MessageBox::confirm(this, prompt +
                                      predictedStopLine(m_session.plan(), m_session.prediction()) +
                                      unjournaled) != MessageBox::Answer::Ok) {
        m_session.ForgetBatch();
        return;
    }
    const ExecutedPlan executed = m_session.ExecutePlan();
    File1->showListing();
    if (executed.report.refusal)
        MessageBox::warn(this, refusalText(executed.report));
    if (!executed.discrepancies.empty())
        MessageBox::warn(this, discrepancyText(executed.discrepancies));
    if (!executed.relisted.ok())
        reportFolderFailure(m_session.files().path(), executed.relisted.error());
}

void MainWindow::UndoLastBatch() {
    const Result<std::optional<UndoOffer>> found = m_session.FindBatchToUndo();
    if (!found.ok() || !found.value()) {
        MessageBox::warn(this, found.ok() ? nothingToUndoText() : undoFailureText(found.error()));
        return;
    }
    if (MessageBox::confirm(this, undoConfirmationText(*found.value())) != MessageBox::Answer::Ok)
        return;
    const ExecutedUndo executed = m_session.UndoBatch(*found.value());
    File1->showListing();
    if (!executed.undone.ok())
        MessageBox::warn(this, undoFailureText(executed.undone.error()));
    else if (executed.undone.value().refusal)
        MessageBox::warn(this, undoRefusalText(executed.undone.value(), UndoKey::CtrlZ));
    else
        MessageBox::tell(this, undoneText(*found.value(), executed.undone.value()));
    if (!executed.relisted.ok())
        reportFolderFailure(m_session.files().path(), executed.relisted.error());
}

// The mode counts only where there is a find string; the name rules ignore it otherwise.
MatchMode MainWindow::chosenMode() const {
    return AllRadio->isChecked() ? MatchMode::AllOccurrences : MatchMode::FirstOccurrence;
}

void MainWindow::showSession() {
    File1->showListing();
    m_oldNames->planChanged();
    m_newNames->planChanged();
}

void MainWindow::SaveAndEnd() {
    SourceDirectory = Dir1->path();
    const Status saved = writeSourceDirectory(SourceDirectory);
    if (!saved.ok())
        MessageBox::warn(this, saveFailureText(saved.error()));
    close();
    QCoreApplication::quit();
}

void MainWindow::ShowHelp() {
    HelpList->clear();
    HelpList->addItems(helpLines());
    HelpList->show();
}

void MainWindow::HideHelp() {
    HelpList->hide();
}

void MainWindow::openDrive(const QString& drive) {
    const QString directory = currentDirectoryOfDrive(drive);
    const Status opened = Dir1->setPath(directory);
    if (!opened.ok())
        reportFolderFailure(directory, opened.error());
}

// When the folder shown has gone, the directory view moves to the nearest folder above it that
// can still be opened.
void MainWindow::reportFolderFailure(const QString& path, const Failure& why) {
    MessageBox::warn(this, folderFailureText(path, why));
    if (isFolder(Dir1->path()))
        return;
    moveViewByItself(parentPath(Dir1->path()));
}

// The view moves to `path`, or the nearest folder above it that opens, without the user picking
// it; the plan of the folder it leaves goes.
void MainWindow::moveViewByItself(const QString& path) {
    const QScopedValueRollback movedByItself(m_viewMovedByItself, true);
    const QString before = Dir1->path();
    // Where not even the root opens, the view keeps what it showed: nothing else is left to try.
    const bool shown = Dir1->showNearest(path).ok();
    // The path may lead to another folder now (the bare mount point of a volume that has gone):
    // the view shows that one, whose files are listed here since the path shown did not change.
    if (shown && Dir1->path() == before)
        static_cast<void>(m_session.listFolder(Dir1->path()));
    // Where it found none that opens, the plan of the vanished folder goes all the same.
    m_session.ClearPlan();
    showSession();
}

// Something was mounted or unmounted. Where the folder listed is no longer at its path (its
// volume has gone, or another was mounted over it), it is handled as a folder that vanished.
void MainWindow::leaveVanishedFolder() {
    const std::shared_ptr<const DirectoryHandle>& listed = m_session.files().folder();
    if (!listed)
        return;
    const Status still = listed->checkStillAtPath();
    if (still.ok())
        return;
    MessageBox::warn(this, folderFailureText(listed->path(), still.error()));
    moveViewByItself(Dir1->path());
}
