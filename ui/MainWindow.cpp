#include "ui/MainWindow.h"

#include "conversation/RenameBatch.h"
#include "conversation/UndoLastBatch.h"
#include "messages/FolderMessages.h"
#include "messages/HelpMessages.h"
#include "messages/UndoMessages.h"
#include "messages/WindowMessages.h"
#include "platform/FolderList.h"
#include "platform/FolderWatcher.h"
#include "platform/NativePath.h"
#include "platform/volumes/Drives.h"
#include "settings/SourceDirectorySetting.h"
#include "ui/ClickableLabel.h"
#include "ui/ClientArea.h"
#include "ui/DirectoryList.h"
#include "ui/DriveList.h"
#include "ui/FileView.h"
#include "ui/FlowBoxes.h"
#include "ui/HelpKeys.h"
#include "ui/LinkedScrolling.h"
#include "ui/MessageBox.h"
#include "ui/PlanListModel.h"
#include "ui/Twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTimer>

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

// What the session's thread hands back: the answer of the work and the session as it left it.
template <typename Answer> struct Answered {
    Answer answer;
    SessionView view;
};

} // namespace

MainWindow::MainWindow(QString startFolder)
    : m_startFolder(std::move(startFolder))
    , m_boxes(this, [this](const Status& relisted) {
        if (!relisted.ok())
            reportFolderFailure(m_shown.files().path(), relisted.error());
    }) {
    setWindowTitle(programTitleText());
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
    m_folderWatcher = new FolderWatcher(this);

    createControls();
    chainTabOrder();
    Drive1->setFocus();
    wireEvents();
    addUndoKey();
    // Once events are handled, so that the window can show while the start waits on the disk.
    QMetaObject::invokeMethod(this, &MainWindow::start, Qt::QueuedConnection);
}

MainWindow::~MainWindow() {
    if (m_flow)
        m_flow->control()->requestStop();
}

bool MainWindow::showsCurrentPlan() const {
    return m_started && !m_flow && m_requested == Request::None && m_posted == 0 &&
           !m_session.latestPending(SessionThread::Latest::Plan) &&
           !m_session.latestPending(SessionThread::Latest::Folders);
}

// The start sequence, before the window takes input. The views show the working directory, as a
// new window does; a batch cut short by a crash is told before anything else (nothing is renamed
// until the user asks for it with Ctrl+Z); then the folder to work in is opened.
void MainWindow::start() {
    Status shown;
    {
        // A folder no one picked: nothing is planned there.
        const QSignalBlocker quiet(Dir1);
        shown = Dir1->showNearest(currentDirectory());
    }
    ++m_posted;
    m_session.post([](RenameSession& session) { return session.settleBatchesCutShort(); },
                   [this, shown](const std::vector<InterruptedBatch>& interrupted) {
                       --m_posted;
                       if (!interrupted.empty())
                           MessageBox::warn(this,
                                            interruptedBatchesText(interrupted, UndoKey::CtrlZ));
                       if (!shown.ok())
                           MessageBox::warn(this, folderFailureText(Dir1->path(), shown.error()));
                       requestPlan(Dir1->path(), [folder = Dir1->path()](RenameSession& session) {
                           return session.listFolder(folder);
                       });
                       LoadSourceDirectory();
                       m_started = true;
                   });
}

// A shortcut of the window, not of a control: a text box with the focus takes Ctrl+Z first and
// undoes its typing, and everywhere else the key undoes the batch.
void MainWindow::addUndoKey() {
    auto* undo = new QShortcut(QKeySequence::Undo, this);
    undo->setContext(Qt::WindowShortcut);
    connect(undo, &QShortcut::activated, this, &MainWindow::UndoKeyPressed);
}

void MainWindow::createControls() {
    QWidget* area = m_clientArea->surface();
    Drive1 = place<DriveList>(area, "Drive1", twipsRect(120, 120, 2895, 315));
    Drive1->setAccessibleName(windowText(WindowText::Drive));
    Dir1 = place<DirectoryList>(area, "Dir1", twipsRect(120, 600, 2895, 3465));
    Dir1->setAccessibleName(windowText(WindowText::Folders));
    File1 = place<FileView>(area, "File1", twipsRect(120, 4080, 2925, 3990), m_shown.files());
    File1->setAccessibleName(windowText(WindowText::Files));

    auto* label6 = placeLabel(area, "Label6", twipsRect(3360, 240, 2415, 255),
                              windowText(WindowText::SelectedFiles));
    label6->setFont(boldFont(8.25));
    m_oldNames = new PlanListModel(m_shown, PlanListModel::Side::OldNames, this);
    OldListBox = placeNameList(area, "OldListBox", twipsRect(3120, 600, 5475, 7470), m_oldNames);
    OldListBox->setAccessibleName(windowText(WindowText::SelectedFiles));

    auto* label8 = placeLabel(area, "Label8", twipsRect(9000, 240, 2415, 255),
                              windowText(WindowText::NewFileNames));
    label8->setFont(boldFont(8.25));
    m_newNames = new PlanListModel(m_shown, PlanListModel::Side::NewNames, this);
    NewListBox = placeNameList(area, "NewListBox", twipsRect(8520, 600, 6675, 7470), m_newNames);
    NewListBox->setAccessibleName(windowText(WindowText::NewFileNames));

    HelpList = place<QListWidget>(area, "HelpList", twipsRect(8280, 1080, 5295, 6495));
    HelpList->setAccessibleName(windowText(WindowText::Help));
    HelpList->hide();
    HelpButton = place<ClickableLabel>(area, "HelpButton", twipsRect(14040, 0, 1095, 495),
                                       windowText(WindowText::HelpButton));
    HelpButton->setFont(boldFont(18));
    HelpButton->setAutoFillBackground(true);

    placeLabel(area, "Label1", twipsRect(1680, 8280, 855, 255), windowText(WindowText::FindString));
    FindText = place<QLineEdit>(area, "FindText", twipsRect(2640, 8280, 2415, 285));
    FindText->setAccessibleName(windowText(WindowText::FindString));
    placeLabel(area, "Label2", twipsRect(1440, 8640, 1095, 255),
               windowText(WindowText::ReplaceString));
    ReplaceText = place<QLineEdit>(area, "ReplaceText", twipsRect(2640, 8640, 2415, 285));
    ReplaceText->setAccessibleName(windowText(WindowText::ReplaceString));
    placeLabel(area, "Label7", twipsRect(5160, 8280, 4575, 255),
               windowText(WindowText::PrefixNote));

    placeLabel(area, "Label3", twipsRect(6600, 8520, 1935, 255),
               windowText(WindowText::FirstOccurrence));
    placeLabel(area, "Label4", twipsRect(6600, 8760, 1935, 255),
               windowText(WindowText::AllOccurrences));
    FirstRadio = place<QRadioButton>(area, "FirstRadio", twipsRect(6120, 8520, 255, 195),
                                     windowText(WindowText::FirstRadio));
    FirstRadio->setAccessibleName(windowText(WindowText::FirstOccurrence));
    AllRadio = place<QRadioButton>(area, "AllRadio", twipsRect(6120, 8760, 255, 195),
                                   windowText(WindowText::AllRadio));
    AllRadio->setAccessibleName(windowText(WindowText::AllOccurrences));
    AllRadio->setChecked(true);

    OKButton = place<QPushButton>(area, "OKButton", twipsRect(9840, 8400, 1215, 495),
                                  windowText(WindowText::OK));
    CancelButton = place<QPushButton>(area, "CancelButton", twipsRect(11280, 8520, 1095, 255),
                                      windowText(WindowText::Cancel));
    EndButton = place<QPushButton>(area, "EndButton", twipsRect(12600, 8400, 1215, 495),
                                   windowText(WindowText::End));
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
    Dir1->listFoldersWith([this](const QString& path, auto done) {
        m_session.postLatest(
            SessionThread::Latest::Folders,
            [path](RenameSession& /*session*/) { return listFolders(path); }, std::move(done));
    });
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
    connect(Drive1, &DriveList::drivesChanged, this, &MainWindow::mountsChanged);
    connect(m_folderWatcher, &FolderWatcher::changed, this, &MainWindow::folderChangedElsewhere);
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
    requestPlan(Dir1->path(),
                [folder = Dir1->path(), find = FindText->text(), replace = ReplaceText->text(),
                 mode = chosenMode()](RenameSession& session) {
                    return session.listAndPlan(folder, {find, replace, mode});
                });
}

void MainWindow::ClearPlan() {
    requestPlan(Dir1->path(), [](RenameSession& session) {
        session.dropPlan();
        return Status();
    });
}

void MainWindow::ExecutePlan() {
    request(Request::Batch);
}

void MainWindow::UndoKeyPressed() {
    request(Request::Undo);
}

// OK and Ctrl+Z act on the plan of the texts on screen: one pressed while that plan is still being
// built starts once it is shown. While a batch or an undo is in hand, they do nothing.
void MainWindow::request(Request request) {
    if (m_flow)
        return;
    m_requested = request;
    startRequested();
}

void MainWindow::startRequested() {
    if (m_requested == Request::None || m_flow ||
        m_session.latestPending(SessionThread::Latest::Plan))
        return;
    if (std::exchange(m_requested, Request::None) == Request::Batch)
        m_flow = new RenameBatch(m_session, m_boxes, UndoKey::CtrlZ);
    else
        m_flow = new UndoLastBatch(m_session, m_boxes, UndoKey::CtrlZ);
    m_flow->setParent(this);
    new FlowBoxes(this, *m_flow);
    connect(m_flow, &Flow::runEnded, this, &MainWindow::flowRan);
    connect(m_flow, &Flow::stageChanged, this, [this](Flow::Stage stage) {
        if (stage == Flow::Stage::Done)
            flowEnded();
    });
    m_flow->start();
}

// The session listed the folder as the work left it; a newer plan, handed over meanwhile, shows
// instead. The changes the folder shows now are the work's own.
void MainWindow::flowRan() {
    if (std::optional<SessionView> view = m_flow->takeViewAfterRun()) {
        if (m_session.latestPending(SessionThread::Latest::Plan))
            m_session.dispose(std::move(*view));
        else
            showView(std::move(*view));
    }
    m_folderWatcher->forgetChanges();
}

void MainWindow::flowEnded() {
    const bool listAgain = m_flow->folderNeedsListing();
    m_flow->deleteLater();
    m_flow = nullptr;
    if (m_closeAfterFlow) {
        close();
        return;
    }
    if (listAgain)
        folderChangedElsewhere();
}

// Hands the session work that changes what the window shows; newer work of the kind makes it
// needless, and where it fails the folder is reported.
void MainWindow::requestPlan(const QString& folder, std::function<Status(RenameSession&)> work) {
    m_session.postLatest(
        SessionThread::Latest::Plan,
        [work = std::move(work)](RenameSession& session) {
            Status status = work(session);
            return Answered<Status>{std::move(status), session.view()};
        },
        [this, folder](Answered<Status> planned) {
            showPlanned(folder, planned.answer, std::move(planned.view));
            startRequested();
        });
}

// Where the folder could not be listed, nothing changed.
void MainWindow::showPlanned(const QString& folder, const Status& status, SessionView view) {
    if (!status.ok()) {
        reportFolderFailure(folder, status.error());
        return;
    }
    showView(std::move(view));
}

void MainWindow::showView(SessionView view) {
    const bool otherPlan = !view.showsSamePlanAs(m_shown);
    const bool otherStop = !view.foreseesSameStopAs(m_shown);
    const bool otherFolder = view.files().path() != m_shown.files().path();
    // What the window showed last may be the only hold on a listing of many names: it is let go
    // on the session's thread.
    m_session.dispose(std::exchange(m_shown, std::move(view)));
    File1->showListing();
    if (otherPlan) {
        m_oldNames->planChanged();
        m_newNames->planChanged();
    } else if (otherStop) {
        m_oldNames->marksChanged();
        m_newNames->marksChanged();
    }
    if (otherFolder) {
        // The kernel looks at every entry of a folder it is asked to watch: that is done where
        // the folder is listed, not here.
        m_folderWatcher->forgetChanges();
        m_session.post(
            [watcher = m_folderWatcher, folder = m_shown.files().path()](RenameSession&) {
                watcher->watch(folder);
                return 0;
            },
            [](int) {});
    }
}

// A batch or an undo in hand ends first, after the rename in flight with its end journaled, or its
// question is answered no; the window closes once it has ended, without a word more.
void MainWindow::closeEvent(QCloseEvent* event) {
    m_requested = Request::None;
    if (!m_flow) {
        QWidget::closeEvent(event);
        return;
    }
    m_closeAfterFlow = true;
    m_boxes.fallSilent();
    m_flow->stop();
    event->ignore();
}

// The mode counts only where there is a find string; the name rules ignore it otherwise.
MatchMode MainWindow::chosenMode() const {
    return AllRadio->isChecked() ? MatchMode::AllOccurrences : MatchMode::FirstOccurrence;
}

void MainWindow::SaveAndEnd() {
    SourceDirectory = Dir1->path();
    const Status saved = writeSourceDirectory(SourceDirectory);
    const auto end = [this] {
        // A window that closes only once its batch has ended ends the program then, as the last
        // window closed.
        if (close())
            QCoreApplication::quit();
    };
    if (saved.ok())
        end();
    else
        MessageBox::warn(this, saveFailureText(saved.error()), end);
}

void MainWindow::ShowHelp() {
    HelpList->clear();
    HelpList->addItems(windowHelpLines());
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
// it: nothing is planned there, and the plan of the folder it leaves goes.
void MainWindow::moveViewByItself(const QString& path) {
    {
        const QSignalBlocker quiet(Dir1);
        // Where not even the root opens, the view keeps what it showed: nothing else is left.
        static_cast<void>(Dir1->showNearest(path));
    }
    requestPlan(Dir1->path(), [folder = Dir1->path()](RenameSession& session) {
        session.leaveVanishedFolder(folder);
        return Status();
    });
}

// Another program changed the folder shown: the file view lists it as it is now, and the marks
// say where the plan's batch would stop there. The plan itself follows at the next rebuild. A
// batch or an undo in hand lists the folder itself when it ends; a rebuild handed over meanwhile
// lists it too. One listing at a time: a change that comes while the folder is listed is listed a
// while after, so a folder slower to list than it changes is never listed on end.
void MainWindow::folderChangedElsewhere() {
    if (m_flow) {
        m_flow->folderChanged();
        return;
    }
    if (m_refreshing) {
        m_refreshAgain = true;
        return;
    }
    m_refreshing = true;
    ++m_posted;
    m_session.post(
        [](RenameSession& session) {
            Status status = session.refreshFolder();
            return Answered<Status>{std::move(status), session.view()};
        },
        [this, folder = Dir1->path()](Answered<Status> refreshed) {
            --m_posted;
            m_refreshing = false;
            if (std::exchange(m_refreshAgain, false))
                m_folderWatcher->tellAgainLater();
            if (m_session.latestPending(SessionThread::Latest::Plan) || folder != Dir1->path()) {
                m_session.dispose(std::move(refreshed.view));
                return;
            }
            showPlanned(folder, refreshed.answer, std::move(refreshed.view));
        });
}

// Something was mounted or unmounted. Where the folder listed is no longer at its path (its
// volume has gone, or another was mounted over it), it is handled as a folder that vanished.
void MainWindow::mountsChanged() {
    struct Checked {
        QString path;
        Status still;
    };
    ++m_posted;
    m_session.post(
        [](RenameSession& session) {
            return Checked{session.files().path(), session.checkFolderStillListed()};
        },
        [this](const Checked& checked) {
            --m_posted;
            // A folder the user has left since needs no word.
            if (checked.still.ok() || checked.path != Dir1->path())
                return;
            const QString why = folderFailureText(checked.path, checked.still.error());
            // A question about the folder is answered with why; a run ends by itself, at the
            // rename that fails.
            if (m_flow && (m_flow->stage() == Flow::Stage::Starting ||
                           m_flow->stage() == Flow::Stage::Asking))
                m_flow->stop(why);
            else
                MessageBox::warn(this, why);
            moveViewByItself(Dir1->path());
        });
}
