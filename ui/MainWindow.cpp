#include "MainWindow.h"

#include "BatchRename.h"
#include "ClickableLabel.h"
#include "DirectoryList.h"
#include "DriveList.h"
#include "Drives.h"
#include "FileView.h"
#include "HelpText.h"
#include "MessageBox.h"
#include "NativePath.h"
#include "PlanListModel.h"
#include "SourceDirectorySetting.h"
#include "Twips.h"
#include "WindowMessages.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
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
    resize(twipsRect(0, 0, 15240, 9180).size());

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
        MessageBox::warn(this, interruptedBatchesText(interrupted));
}

// A shortcut of the window, not of a control: a text box with the focus takes Ctrl+Z first and
// undoes its typing, and everywhere else the key undoes the batch.
void MainWindow::addUndoKey() {
    auto* undo = new QShortcut(QKeySequence::Undo, this);
    undo->setContext(Qt::WindowShortcut);
    connect(undo, &QShortcut::activated, this, &MainWindow::UndoLastBatch);
}

void MainWindow::createControls() {
    Drive1 = place<DriveList>(this, "Drive1", twipsRect(120, 120, 2895, 315));
    Dir1 = place<DirectoryList>(this, "Dir1", twipsRect(120, 600, 2895, 3465));
    File1 = place<FileView>(this, "File1", twipsRect(120, 4080, 2925, 3990), m_session.files());
    // The views start on the working directory, or the nearest folder above it that opens.
    Status shown = Dir1->showNearest(currentDirectory());
    if (shown.ok())
        shown = m_session.listFolder(Dir1->path());
    File1->showListing();
    if (!shown.ok())
        MessageBox::warn(this, folderFailureText(Dir1->path(), shown.error()));

    auto* label6 = placeLabel(this, "Label6", twipsRect(3360, 240, 2415, 255),
                              QStringLiteral("Selected Files"));
    label6->setFont(boldFont(8.25));
    m_oldNames = new PlanListModel(m_session, PlanListModel::Side::OldNames, this);
    OldListBox = placeNameList(this, "OldListBox", twipsRect(3120, 600, 5475, 7470), m_oldNames);
    OldListBox->setAccessibleName(QStringLiteral("Selected Files"));

    auto* label8 = placeLabel(this, "Label8", twipsRect(9000, 240, 2415, 255),
                              QStringLiteral("New File Names"));
    label8->setFont(boldFont(8.25));
    m_newNames = new PlanListModel(m_session, PlanListModel::Side::NewNames, this);
    NewListBox = placeNameList(this, "NewListBox", twipsRect(8520, 600, 6675, 7470), m_newNames);
    NewListBox->setAccessibleName(QStringLiteral("New File Names"));

    HelpList = place<QListWidget>(this, "HelpList", twipsRect(8280, 1080, 5295, 6495));
    HelpList->hide();
    HelpButton = place<ClickableLabel>(this, "HelpButton", twipsRect(14040, 0, 1095, 495),
                                       QStringLiteral("HELP"));
    HelpButton->setFont(boldFont(18));
    HelpButton->setAutoFillBackground(true);

    placeLabel(this, "Label1", twipsRect(1680, 8280, 855, 255), QStringLiteral("Find String"));
    FindText = place<QLineEdit>(this, "FindText", twipsRect(2640, 8280, 2415, 285));
    FindText->setAccessibleName(QStringLiteral("Find String"));
    placeLabel(this, "Label2", twipsRect(1440, 8640, 1095, 255), QStringLiteral("Replace String"));
    ReplaceText = place<QLineEdit>(this, "ReplaceText", twipsRect(2640, 8640, 2415, 285));
    ReplaceText->setAccessibleName(QStringLiteral("Replace String"));
    placeLabel(
        this, "Label7", twipsRect(5160, 8280, 4575, 255),
        QStringLiteral("Note that, if Find String is empty, replace string will be prefixed."));

    placeLabel(this, "Label3", twipsRect(6600, 8520, 1935, 255),
               QStringLiteral("First Occurrence only"));
    placeLabel(this, "Label4", twipsRect(6600, 8760, 1935, 255), QStringLiteral("All Occurrences"));
    FirstRadio = place<QRadioButton>(this, "FirstRadio", twipsRect(6120, 8520, 255, 195),
                                     QStringLiteral("Option1"));
    FirstRadio->setAccessibleName(QStringLiteral("First Occurrence only"));
    AllRadio = place<QRadioButton>(this, "AllRadio", twipsRect(6120, 8760, 255, 195),
                                   QStringLiteral("Option2"));
    AllRadio->setAccessibleName(QStringLiteral("All Occurrences"));
    AllRadio->setChecked(true);

    OKButton = place<QPushButton>(this, "OKButton", twipsRect(9840, 8400, 1215, 495),
                                  QStringLiteral("OK"));
    CancelButton = place<QPushButton>(this, "CancelButton", twipsRect(11280, 8520, 1095, 255),
                                      QStringLiteral("Cancel"));
    EndButton = place<QPushButton>(this, "EndButton", twipsRect(12600, 8400, 1215, 495),
                                   QStringLiteral("End"));
    for (QPushButton* button : {OKButton, CancelButton, EndButton}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    // Labels lie behind the other controls; the help panel lies in front of the name lists.
    for (QLabel* label : findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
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
    if (MessageBox::confirm(this, prompt + unjournaled) != MessageBox::Answer::Ok) {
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
        MessageBox::warn(this, undoRefusalText(executed.undone.value()));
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
    const QScopedValueRollback movedByItself(m_viewMovedByItself, true);
    // Where not even the root opens, the view keeps what it showed: nothing else is left to try.
    static_cast<void>(Dir1->showNearest(parentPath(Dir1->path())));
    // Where it found none that opens, the plan of the vanished folder goes all the same.
    m_session.ClearPlan();
    showSession();
}
