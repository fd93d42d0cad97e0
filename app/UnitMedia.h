#pragma once
// The builder window: the user collects movies, previews them, types four option texts and
// builds a screensaver or a movie program from them; the list can be kept as a project file.
// The build itself is TPayloadBuild (app/MediaBuilder.h); this window adds the dialogs, the
// progress bar and the order of events.
#include "app/MediaBuilder.h"
#include "app/ProjectFile.h"

#include <QDialog>
#include <memory>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QToolButton;
class TImageList;
class TKvFullPicture;
class TkvListBox;
class TMyFlash;

class TFrmMedia : public QDialog {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 597;
    static constexpr int kClientHeight = 444;

    explicit TFrmMedia(QWidget* parent = nullptr);
    ~TFrmMedia() override;

    // ---- State ----
    const QStringList& MediaPaths() const { return FProject.MediaPaths; }
    const QStringList& MediaNames() const { return FProject.MediaNames; }
    const QStringList& PayloadIndex() const { return FPayloadIndex; }
    // A build is pending or running: Create is disabled and the window stays open.
    bool Building() const { return FBuilding; }

    // ---- Project file ----
    void WriteProjectFile(const QString& fileName, bool payloadVariant);
    void LoadProjectFile(const QString& fileName);
    void AddSwfFile(const QString& path);

    // ---- Handlers ----
    void AddfilesClick();
    void RemoveFileClick();
    void DeleteAll1Click();
    void kvListBox1Click();
    void BtnUpClick() { MoveUp(); }
    void BtnDownClick() { MoveDown(); }
    void BtnCreateClick();
    void BtnCancelClick();
    void SaveProgramfile1Click();
    void Openprojectfile1Click();
    void Help1Click();

    // The second half of a build, run after the Create command has returned (the builder
    // thread hands it to the user-interface thread).
    void BuildPayload();

    // ---- Components ----
    TKvFullPicture* KvFullPicture1 = nullptr;
    QLabel* RzLabel1 = nullptr;
    QLabel* Image5 = nullptr;
    QFrame* Bevel1 = nullptr;
    QWidget* RzGroupBox1 = nullptr;
    QWidget* ToolBar1 = nullptr;
    QToolButton* AddMidea = nullptr;
    QToolButton* BtnDel = nullptr;
    QToolButton* BtnUp = nullptr;
    QToolButton* BtnDown = nullptr;
    TkvListBox* kvListBox1 = nullptr;
    QLabel* ImageTv = nullptr;
    QFrame* PnlTV = nullptr;
    QFrame* PnlVisible = nullptr;
    QLabel* LblSwfFile = nullptr;
    QWidget* RzGroupBox2 = nullptr;
    QLineEdit* EdtTitle = nullptr;
    QLineEdit* EdtAuthor = nullptr;
    QLineEdit* EdtWeb = nullptr;
    QLineEdit* EdtCopy = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* BtnCreate = nullptr;
    QPushButton* BtnCancel = nullptr;
    QToolButton* MenuFile = nullptr;
    QMenu* PopupMenuDel = nullptr;
    QAction* RemoveFile = nullptr;
    QAction* DeleteAll1 = nullptr;
    QMenu* PopupMenuSet = nullptr;
    QAction* SaveProgramfile1 = nullptr;
    QAction* Openprojectfile1 = nullptr;
    QAction* Help1 = nullptr;
    TImageList* ToolImgLst = nullptr;
    TImageList* ImageList1 = nullptr;
    TImageList* MenuImages = nullptr;
    TMyFlash* FFlash = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void CreateComponents();
    void CreatePreview();
    void DisableListButtons();
    void MoveUp();
    void MoveDown();
    void SwapItems(int a, int b);
    void SelectSilently(int index);
    void SyncOptions();
    void AdvanceProgress();
    // Ends a build however it ended: cleanup, progress bar hidden, Create enabled.
    void EndBuild();
    void FinishScreensaver();
    void FinishProgram();
    void Guarded(const std::function<void()>& handler);

    TMediaProject FProject;
    QStringList FPayloadIndex;
    std::unique_ptr<TPayloadBuild> FBuild;
    bool FBuilding = false;
    bool FSelecting = false;
    // The save dialog is shared by the project and the program: it keeps the last name.
    QString FSaveDialogFileName;
};

// Opens the builder window modally with the output kind (0 screensaver, 1 program, 2 web
// page) and the movies `paths`, and frees it when it closes.
void ShowMedia(int kind, const QStringList& paths, QWidget* parent);
