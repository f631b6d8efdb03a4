#pragma once

#include "engine/RenameSession.h"
#include "ui/BoxConversation.h"
#include "ui/SessionThread.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class ClickableLabel;
class ClientArea;
class DirectoryList;
class DriveList;
class FileView;
class Flow;
class FolderWatcher;
class PlanListModel;
class QLabel;
class QLineEdit;
class QListView;
class QListWidget;
class QPushButton;
class QRadioButton;

// The one window of the program. It owns the controls, in fixed places on a yellow background,
// and the session that holds the folder's files, the texts and the plan, which works on a thread
// of its own. Its handlers read the controls, hand the session its work and show what it holds;
// the window goes on painting and answering meanwhile. A rebuild for texts that changed again is
// dropped. OK and Ctrl+Z start a flow (a batch, an undo) on the plan of the texts on screen, once
// that plan is shown; the window watches the flow in its boxes and gives it its inputs: the
// answer, a close of the window, the folder's volume gone, the folder changed by another program.
class MainWindow : public QWidget {
    Q_OBJECT

public:
    // Creates the controls; the start sequence follows as soon as events are handled:
    // `startFolder` when given, else the saved folder is opened, or the current directory of the
    // drive shown.
    explicit MainWindow(QString startFolder = {});
    // Stops a batch or an undo in hand after the rename in flight, and waits for the session.
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // The session as the window shows it.
    const SessionView& session() const { return m_shown; }
    // Whether the window has started and shows the plan of the folder and the texts on screen,
    // with no work in hand: what a test waits for before it looks.
    bool showsCurrentPlan() const;

    // The handlers, one per event, named as the window's own operations; the session's and the
    // plan's methods that carry them out bear other names.
    void LoadSourceDirectory();
    void RebuildPlan();
    void ClearPlan();
    void ExecutePlan();
    // Ctrl+Z outside the text boxes, named for its key: gives the newest batch's files their names
    // back.
    void UndoKeyPressed();
    void SaveAndEnd();
    void ShowHelp();
    void HideHelp();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // What OK and Ctrl+Z ask for.
    enum class Request { None, Batch, Undo };

    void start();
    void createControls();
    void wireEvents();
    void chainTabOrder();
    void addUndoKey();
    MatchMode chosenMode() const;
    void requestPlan(const QString& folder, std::function<Status(RenameSession&)> work);
    void showPlanned(const QString& folder, const Status& status, SessionView view);
    void showView(SessionView view);
    void request(Request request);
    void startRequested();
    void flowRan();
    void flowEnded();
    void openDrive(const QString& drive);
    void reportFolderFailure(const QString& path, const Failure& why);
    void moveViewByItself(const QString& path);
    void mountsChanged();
    void folderChangedElsewhere();

    // First, so that it goes last: the work in hand ends before anything it reports to.
    SessionThread m_session;
    SessionView m_shown;
    QString SourceDirectory;
    QString m_startFolder;
    bool m_started = false;
    int m_posted = 0;            // work handed to the session whose answer has yet to come
    bool m_refreshing = false;   // a listing after another program's change is in hand
    bool m_refreshAgain = false; // and the folder changed again meanwhile
    // OK or Ctrl+Z pressed while the plan of the texts on screen was still being built.
    Request m_requested = Request::None;
    // The batch or the undo in hand, a child of the window; one at a time.
    QPointer<Flow> m_flow;
    bool m_closeAfterFlow = false;
    BoxConversation m_boxes;
    ClientArea* m_clientArea = nullptr;
    FolderWatcher* m_folderWatcher = nullptr;

    DriveList* Drive1 = nullptr;
    DirectoryList* Dir1 = nullptr;
    FileView* File1 = nullptr;
    QLineEdit* FindText = nullptr;
    QLineEdit* ReplaceText = nullptr;
    QRadioButton* FirstRadio = nullptr;
    QRadioButton* AllRadio = nullptr;
    QListView* OldListBox = nullptr;
    QListView* NewListBox = nullptr;
    QListWidget* HelpList = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;
    QPushButton* EndButton = nullptr;
    ClickableLabel* HelpButton = nullptr;
    PlanListModel* m_oldNames = nullptr;
    PlanListModel* m_newNames = nullptr;
};
