#pragma once

#include "engine/RenameSession.h"

#include <QWidget>

class ClickableLabel;
class ClientArea;
class DirectoryList;
class DriveList;
class FileView;
class PlanListModel;
class QLabel;
class QLineEdit;
class QListView;
class QListWidget;
class QPushButton;
class QRadioButton;

// The one window of the program. It owns the controls, in fixed places on a yellow background,
// and the session that holds the folder's files, the texts and the plan. Its handlers read the
// controls, call the session and show what it holds.
class MainWindow : public QWidget {
    Q_OBJECT

public:
    // Creates the controls and runs the start sequence: `startFolder` when given, else the saved
    // folder is opened, or the current directory of the drive shown.
    explicit MainWindow(QString startFolder = {});

    const RenameSession& session() const { return m_session; }

    // The handlers, one per event; their names are the operations they carry out.
    void LoadSourceDirectory();
    void RebuildPlan();
    void ClearPlan();
    void ExecutePlan();
    // Ctrl+Z outside the text boxes: gives the newest batch's files their names back.
    void UndoLastBatch();
    void SaveAndEnd();
    void ShowHelp();
    void HideHelp();

private:
    void createControls();
    void wireEvents();
    void chainTabOrder();
    void addUndoKey();
    void reportInterruptedBatches();
    MatchMode chosenMode() const;
    void showSession();
    void openDrive(const QString& drive);
    void reportFolderFailure(const QString& path, const Failure& why);
    void moveViewByItself(const QString& path);
    void leaveVanishedFolder();

    RenameSession m_session;
    QString SourceDirectory;
    QString m_startFolder;
    bool m_viewMovedByItself = false;
    ClientArea* m_clientArea = nullptr;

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
