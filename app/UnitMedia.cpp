/*
 * Builds the builder dialog's widgets and keeps the list box and the TMediaProject in step, row
 * for row. Each list change that should not reload the preview is wrapped in FSelecting, while
 * kvListBox1Click refreshes the buttons, the file label and the preview for the current row. A
 * build runs in two halves: BtnCreateClick prepares a TPayloadBuild, then a zero-delay timer runs
 * BuildPayload, which appends the payload, asks where to save and always ends in EndBuild.
 * FBuilding keeps Create and closing blocked from the first half to the end, and every handler
 * runs inside Guarded so a std::exception becomes an error box.
 */
#include "app/UnitMedia.h"

#include "control/ImgList.h"
#include "control/KvFullPicture.h"
#include "control/MyFlash.h"
#include "control/cmpGFXListBox.h"
#include "shared/Prompts.h"
#include "shared/Share.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QScreen>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace {

QString DefaultAuthor() { return QStringLiteral("The Quillmoor developers"); }
QString DefaultCopyright() { return QStringLiteral("Copyright (C) the Quillmoor developers."); }

// Makes a flat 31×30 button at `x` in the toolbar row, with icon `index` from `images`, which must
// not be null because its pixmap is read at once.
QToolButton* ToolButton(QWidget* parent, const char* name, TImageList* images, int index, int x)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoRaise(true);
    b->setIcon(QIcon(images->Pixmap(index)));
    b->setIconSize(QSize(24, 24));
    b->setGeometry(x, 0, 31, 30);
    return b;
}

} // namespace

TFrmMedia::TFrmMedia(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmMedia"));
    setWindowTitle(QStringLiteral("Create Program File..."));
    // A fixed border with only the system menu: no minimize or maximize buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(kClientWidth, kClientHeight);
    // FormCreate
    CreateComponents();
    // Must come after CreateComponents: the preview is placed inside PnlTV, which exists only once
    // the components are built.
    CreatePreview();
    // The list starts empty, so every list command starts disabled; this needs the actions and
    // buttons from CreateComponents.
    DisableListButtons();
}

TFrmMedia::~TFrmMedia() = default;

void TFrmMedia::CreateComponents()
{
    // The image lists come first because the tool buttons and menu actions below take their
    // pixmaps from them.
    ToolImgLst = new TImageList(24, 24, this);
    ToolImgLst->AddNumbered(QStringLiteral(":/art/tool24/"));
    ImageList1 = new TImageList(16, 16, this);
    ImageList1->AddNumbered(QStringLiteral(":/art/movielist/"));
    MenuImages = new TImageList(16, 16, this);
    MenuImages->AddNumbered(QStringLiteral(":/art/menu/"));

    KvFullPicture1 = new TKvFullPicture(this);
    KvFullPicture1->setGeometry(0, 0, kClientWidth, kClientHeight);
    KvFullPicture1->SetKvLoadPicture(QPixmap(QStringLiteral(":/art/panel/background.png")));
    // Every widget is parented to the picture so that it draws over the background.
    QWidget* face = KvFullPicture1;

    Image5 = new QLabel(face);
    Image5->setObjectName(QStringLiteral("Image5"));
    Image5->setGeometry(10, 4, 68, 79);
    Image5->setPixmap(QPixmap(QStringLiteral(":/art/builder-heading.png")));

    RzLabel1 = new QLabel(QStringLiteral("Create Program"), face);
    RzLabel1->setObjectName(QStringLiteral("RzLabel1"));
    QFont heading(QStringLiteral("Verdana"));
    heading.setPixelSize(19);
    heading.setBold(true);
    RzLabel1->setFont(heading);
    RzLabel1->setStyleSheet(QStringLiteral("color: #173f5a;"));
    RzLabel1->setGeometry(88, 28, 300, 28);

    // ---- The movies ----
    auto* group1 = new QGroupBox(QStringLiteral("Add flash animations  "), face);
    RzGroupBox1 = group1;
    group1->setObjectName(QStringLiteral("RzGroupBox1"));
    group1->setGeometry(8, 86, 581, 236);

    ToolBar1 = new QWidget(group1);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setGeometry(10, 20, 160, 30);
    AddMidea = ToolButton(ToolBar1, "AddMidea", ToolImgLst, 0, 0);
    AddMidea->setToolTip(QStringLiteral("Add movies"));
    BtnDel = ToolButton(ToolBar1, "BtnDel", ToolImgLst, 1, 37);
    BtnDel->setFixedWidth(44);
    BtnDel->setToolTip(QStringLiteral("Remove"));
    BtnUp = ToolButton(ToolBar1, "BtnUp", ToolImgLst, 2, 87);
    BtnUp->setToolTip(QStringLiteral("Move up"));
    BtnDown = ToolButton(ToolBar1, "BtnDown", ToolImgLst, 3, 118);
    BtnDown->setToolTip(QStringLiteral("Move down"));
    // Up and Down are enabled later by kvListBox1Click, according to the current row.
    BtnUp->setEnabled(false);
    BtnDown->setEnabled(false);

    PopupMenuDel = new QMenu(this);
    RemoveFile = PopupMenuDel->addAction(QIcon(MenuImages->Pixmap(14)), QStringLiteral("Remove a select File"));
    DeleteAll1 = PopupMenuDel->addAction(QIcon(MenuImages->Pixmap(14)), QStringLiteral("Remove All Files"));
    BtnDel->setMenu(PopupMenuDel);
    BtnDel->setPopupMode(QToolButton::MenuButtonPopup);

    kvListBox1 = new TkvListBox(group1);
    kvListBox1->setObjectName(QStringLiteral("kvListBox1"));
    kvListBox1->SetImageList(ImageList1);
    kvListBox1->SetItemHeight(20);
    kvListBox1->setGeometry(10, 54, 320, 172);

    ImageTv = new QLabel(group1);
    ImageTv->setObjectName(QStringLiteral("ImageTv"));
    ImageTv->setGeometry(370, 14, 188, 161);
    ImageTv->setPixmap(QPixmap(QStringLiteral(":/art/builder-tv.png")));

    PnlTV = new QFrame(group1);
    PnlTV->setObjectName(QStringLiteral("PnlTV"));
    PnlTV->setGeometry(386, 30, 155, 116);
    PnlTV->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    PnlTV->setStyleSheet(QStringLiteral("background: black;"));

    // Lies one pixel below PnlTV at the same size and stays hidden until the builder reports its
    // thumbnail step, when it covers the preview.
    PnlVisible = new QFrame(group1);
    PnlVisible->setObjectName(QStringLiteral("PnlVisible"));
    PnlVisible->setGeometry(386, 31, 155, 116);
    PnlVisible->setStyleSheet(QStringLiteral("background: black;"));
    PnlVisible->hide();

    LblSwfFile = new QLabel(QStringLiteral("File"), group1);
    LblSwfFile->setObjectName(QStringLiteral("LblSwfFile"));
    LblSwfFile->setWordWrap(true);
    LblSwfFile->setGeometry(350, 186, 225, 31);

    // ---- The options ----
    auto* group2 = new QGroupBox(QStringLiteral("Program information"), face);
    RzGroupBox2 = group2;
    group2->setObjectName(QStringLiteral("RzGroupBox2"));
    group2->setGeometry(8, 326, 581, 76);
    // Makes a caption 90 wide and an edit 160 wide at x + 92 on the same row, and returns the
    // edit.
    const auto field = [group2](const QString& caption, bool bold, int x, int y, const QString& text,
                                const char* name) {
        auto* label = new QLabel(caption, group2);
        QFont f = label->font();
        f.setBold(bold);
        label->setFont(f);
        label->setGeometry(x, y, 90, 22);
        auto* edit = new QLineEdit(text, group2);
        edit->setObjectName(QLatin1String(name));
        edit->setGeometry(x + 92, y, 160, 22);
        // Puts the cursor at the start so that a long default text shows its beginning.
        edit->setCursorPosition(0);
        return edit;
    };
    EdtTitle = field(QStringLiteral("Title:"), true, 14, 18, QStringLiteral("Quillmoor"), "EdtTitle");
    EdtAuthor = field(QStringLiteral("Author Name:"), false, 300, 18, DefaultAuthor(), "EdtAuthor");
    EdtWeb = field(QStringLiteral("WebSite:"), false, 14, 46, HomePageUrl(), "EdtWeb");
    EdtCopy = field(QStringLiteral("Copyright:"), false, 300, 46, DefaultCopyright(), "EdtCopy");

    // ---- The bottom row ----
    Bevel1 = new QFrame(face);
    Bevel1->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    Bevel1->setGeometry(8, 405, 581, 4);

    MenuFile = new QToolButton(face);
    MenuFile->setObjectName(QStringLiteral("MenuFile"));
    MenuFile->setText(QStringLiteral("Setting Menu"));
    MenuFile->setAutoRaise(true);
    MenuFile->setPopupMode(QToolButton::InstantPopup);
    MenuFile->setGeometry(8, 413, 104, 24);
    PopupMenuSet = new QMenu(this);
    SaveProgramfile1 = PopupMenuSet->addAction(QIcon(MenuImages->Pixmap(6)), QStringLiteral("&Save project file"));
    Openprojectfile1 = PopupMenuSet->addAction(QIcon(MenuImages->Pixmap(4)), QStringLiteral("&Open project file"));
    PopupMenuSet->addSeparator();
    Help1 = PopupMenuSet->addAction(QIcon(MenuImages->Pixmap(8)), QStringLiteral("&Help"));
    MenuFile->setMenu(PopupMenuSet);

    ComboBox1 = new QComboBox(face);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    // The item order is the kind index: 0 screensaver, 1 program, 2 web page. BtnCreateClick
    // compares it with TBuildKind and casts it to TBuildKind.
    ComboBox1->addItems({ QStringLiteral("Make Flash Screensaver(.scr)"), QStringLiteral("Aggregate Flash Files(.exe)"),
                          QStringLiteral("Make Flash Webpage(.htm)") });
    ComboBox1->setCurrentIndex(0);
    ComboBox1->setGeometry(118, 414, 196, 22);

    ProgressBar1 = new QProgressBar(face);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setGeometry(320, 420, 153, 11);
    ProgressBar1->hide();

    BtnCreate = new QPushButton(QStringLiteral("&Create"), face);
    BtnCreate->setObjectName(QStringLiteral("BtnCreate"));
    BtnCreate->setGeometry(478, 413, 54, 25);
    BtnCancel = new QPushButton(QStringLiteral("&Close"), face);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    BtnCancel->setGeometry(536, 413, 54, 25);

    // Connects a signal to a member handler that takes no arguments, so the signal's arguments are
    // dropped; the handler runs inside Guarded.
    const auto on = [this](auto* sender, auto signal, void (TFrmMedia::*handler)()) {
        connect(sender, signal, this, [this, handler] { Guarded([this, handler] { (this->*handler)(); }); });
    };
    on(AddMidea, &QToolButton::clicked, &TFrmMedia::AddfilesClick);
    on(BtnDel, &QToolButton::clicked, &TFrmMedia::RemoveFileClick);
    on(RemoveFile, &QAction::triggered, &TFrmMedia::RemoveFileClick);
    on(DeleteAll1, &QAction::triggered, &TFrmMedia::DeleteAll1Click);
    on(BtnUp, &QToolButton::clicked, &TFrmMedia::BtnUpClick);
    on(BtnDown, &QToolButton::clicked, &TFrmMedia::BtnDownClick);
    on(BtnCreate, &QPushButton::clicked, &TFrmMedia::BtnCreateClick);
    on(BtnCancel, &QPushButton::clicked, &TFrmMedia::BtnCancelClick);
    on(SaveProgramfile1, &QAction::triggered, &TFrmMedia::SaveProgramfile1Click);
    on(Openprojectfile1, &QAction::triggered, &TFrmMedia::Openprojectfile1Click);
    on(Help1, &QAction::triggered, &TFrmMedia::Help1Click);
    // currentRowChanged also fires on changes made by code; FSelecting filters those out so that
    // adding, removing and moving rows do not reload the preview.
    connect(kvListBox1, &QListWidget::currentRowChanged, this, [this] {
        if (!FSelecting)
            kvListBox1Click();
    });
    // itemClicked still refreshes when the user clicks the row that is already current, where
    // currentRowChanged does not fire.
    connect(kvListBox1, &QListWidget::itemClicked, this, [this] { kvListBox1Click(); });
}

void TFrmMedia::CreatePreview()
{
    // The player sits inside PnlTV at 155×113 within the 155×116 frame.
    FFlash = new TMyFlash(TMyFlashHost::Media, PnlTV);
    FFlash->setObjectName(QStringLiteral("FFlash"));
    FFlash->SetQuality(1);
    FFlash->setGeometry(0, 0, 155, 113);
}

// Only std::exception is caught here; any other exception passes on to the caller.
void TFrmMedia::Guarded(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const std::exception& e) {
        prompts().message(this, Prompts::Icon::Error, AppTitle(), QString::fromUtf8(e.what()));
    }
}

// ---- The list ----

void TFrmMedia::DisableListButtons()
{
    // The state of an empty list: every list command off and the file label cleared. The preview
    // is left as it is.
    RemoveFile->setEnabled(false);
    DeleteAll1->setEnabled(false);
    BtnDel->setEnabled(false);
    BtnUp->setEnabled(false);
    BtnDown->setEnabled(false);
    LblSwfFile->clear();
}

void TFrmMedia::AddSwfFile(const QString& path)
{
    // A path FProject rejects adds no row, so the list box keeps one row per FProject.MediaNames
    // entry at the same index.
    if (!FProject.AddSwfFile(path))
        return;
    FSelecting = true; // adding changes neither the selection nor the preview
    kvListBox1->addItem(FProject.MediaNames.last());
    // Every new row gets image 0 of ImageList1.
    kvListBox1->SetImageIndex(kvListBox1->count() - 1, 0);
    FSelecting = false;
}

void TFrmMedia::SelectSilently(int index)
{
    FSelecting = true;
    kvListBox1->setCurrentRow(index);
    FSelecting = false;
}

void TFrmMedia::AddfilesClick()
{
    const QStringList files = prompts().openFiles(this, QStringLiteral("Open"), QString(),
                                                  QStringLiteral("Swf Flash (*.swf)"), true);
    if (files.isEmpty())
        return;
    for (const QString& file : files)
        AddSwfFile(file);
    // Selects row 0 without a preview, then runs one click so that the buttons and the preview are
    // refreshed once for the whole batch.
    SelectSilently(0);
    kvListBox1Click();
}

void TFrmMedia::kvListBox1Click()
{
    // On an empty list the buttons are left as they are.
    if (kvListBox1->count() == 0)
        return;
    const int i = kvListBox1->currentRow();
    const int count = kvListBox1->count();
    // Example: with 3 rows and row 2 current, Remove and Up are on and Down is off, because 2 < 2
    // is false.
    BtnDel->setEnabled(i >= 0);
    RemoveFile->setEnabled(i >= 0);
    DeleteAll1->setEnabled(true);
    BtnUp->setEnabled(i > 0);
    BtnDown->setEnabled(i < count - 1);
    if (i < 0)
        return;
    LblSwfFile->setText(FProject.MediaPaths[i]);
    try {
        // A movie the preview cannot show leaves it as it was.
        FFlash->show();
        FFlash->SetMovie(FProject.MediaPaths[i]);
        FFlash->Zoom(100);
        FFlash->Play();
    } catch (...) {
    }
}

void TFrmMedia::RemoveFileClick()
{
    if (kvListBox1->count() == 0)
        return;
    const int i = kvListBox1->currentRow();
    if (i < 0)
        return;
    FSelecting = true;
    // The row is removed from the list before the project entry so that both keep the same
    // indices. FSelecting hides the current-row change that the removal causes.
    delete kvListBox1->takeItem(i);
    FSelecting = false;
    FProject.Remove(i);
    if (kvListBox1->count() > 0) {
        // The row above the removed one becomes current. Example: removing row 3 selects row 2,
        // and removing row 0 selects the new row 0.
        SelectSilently(i > 0 ? i - 1 : 0);
        kvListBox1Click();
    } else {
        DisableListButtons();
    }
}

void TFrmMedia::DeleteAll1Click()
{
    // The same order as a single removal: list first under FSelecting, then the project.
    FSelecting = true;
    kvListBox1->clear();
    FSelecting = false;
    FProject.Clear();
    DisableListButtons();
}

// Swaps the text and image index of two rows together with the project's entries. If either index
// has no row, nothing changes.
void TFrmMedia::SwapItems(int a, int b)
{
    QListWidgetItem* ia = kvListBox1->item(a);
    QListWidgetItem* ib = kvListBox1->item(b);
    if (!ia || !ib)
        return;
    const QString text = ia->text();
    const int image = kvListBox1->ImageIndex(a);
    ia->setText(ib->text());
    kvListBox1->SetImageIndex(a, kvListBox1->ImageIndex(b));
    ib->setText(text);
    kvListBox1->SetImageIndex(b, image);
    FProject.Swap(a, b);
}

// The selection follows the moved row without reloading the preview. Down is enabled because the
// row now has one below it.
void TFrmMedia::MoveUp()
{
    const int i = kvListBox1->currentRow();
    if (kvListBox1->count() == 0 || i < 0)
        return;
    BtnDown->setEnabled(true);
    if (i > 0) {
        BtnUp->setEnabled(true);
        SwapItems(i, i - 1);
        SelectSilently(i - 1);
    } else {
        BtnUp->setEnabled(false);
    }
}

void TFrmMedia::MoveDown()
{
    const int i = kvListBox1->currentRow();
    const int count = kvListBox1->count();
    if (count == 0 || i < 0)
        return;
    // The mirror of MoveUp: Up is enabled because the row now has one above it.
    BtnUp->setEnabled(true);
    if (i < count - 1) {
        SwapItems(i, i + 1);
        SelectSilently(i + 1);
    } else {
        BtnDown->setEnabled(false);
    }
}

// ---- Project files ----

void TFrmMedia::SyncOptions()
{
    FProject.Options = { EdtTitle->text(), EdtAuthor->text(), EdtWeb->text(), EdtCopy->text() };
}

void TFrmMedia::WriteProjectFile(const QString& fileName, bool payloadVariant)
{
    SyncOptions();
    FProject.WriteProjectFile(fileName, payloadVariant);
}

void TFrmMedia::LoadProjectFile(const QString& fileName)
{
    // A file that did not load changes nothing. The items are added after the rows already
    // present, and each passes through AddSwfFile, so rejected paths are dropped; the four fields
    // are replaced.
    const TProjectFileContent content = ReadProjectFile(fileName);
    if (!content.Loaded)
        return;
    for (const QString& item : content.Items)
        AddSwfFile(item);
    EdtTitle->setText(content.Options.Title);
    EdtAuthor->setText(content.Options.Author);
    EdtWeb->setText(content.Options.WebSite);
    EdtCopy->setText(content.Options.Copyright);
}

void TFrmMedia::SaveProgramfile1Click()
{
    const QString chosen = prompts().saveFile(this, QStringLiteral("Save project file"), FSaveDialogFileName,
                                              QStringLiteral("qmp project file(*.qmp)"));
    if (chosen.isEmpty())
        return;
    FSaveDialogFileName = chosen;
    const QString name = WithExtensionUnlessPresent(chosen, QStringLiteral(".qmp"));
    if (!ConfirmReplace(name))
        return;
    WriteProjectFile(name, false);
}

void TFrmMedia::Openprojectfile1Click()
{
    const QStringList chosen = prompts().openFiles(this, QStringLiteral("Open project file"), QString(),
                                                   QStringLiteral("qmp project file(*.qmp)"), false);
    if (chosen.isEmpty())
        return;
    LoadProjectFile(chosen.first());
}

void TFrmMedia::Help1Click()
{
    ShellOpen(this, GetAppPath() + QStringLiteral("help.html"));
}

// ---- Building ----

void TFrmMedia::AdvanceProgress()
{
    // One step, capped at the maximum, so the extra calls made at the end of a build cannot
    // overrun the bar.
    ProgressBar1->setValue(qMin(ProgressBar1->value() + 1, ProgressBar1->maximum()));
}

void TFrmMedia::BtnCreateClick()
{
    // FBuilding stops a second build while the queued second half is still pending.
    if (kvListBox1->count() == 0 || FBuilding)
        return;
    BtnCreate->setEnabled(false);
    const int kind = ComboBox1->currentIndex();
    // The web page kind is refused before any build state is set, and Create is enabled again.
    if (kind == int(TBuildKind::WebPage)) {
        ShowMsg(3, QStringLiteral("Flash web pages cannot be made yet: this version of Quillmoor builds "
                                  "screensavers and movie programs only."));
        BtnCreate->setEnabled(true);
        return;
    }
    FBuilding = true;
    SyncOptions();
    FBuild = std::make_unique<TPayloadBuild>(FProject, TBuildKind(kind), BuildFolder());
    FBuild->OnStep = [this] { AdvanceProgress(); };
    FBuild->OnThumbnails = [this](bool started) {
        if (started) {
            PnlVisible->show();
            PnlVisible->raise();
            FFlash->hide();
        } else {
            FFlash->show();
            FFlash->SetMovie(TShockwaveFlash::UnloadPath());
            PnlVisible->hide();
        }
    };
    // One more than the builder's steps, to leave room for the step taken after Prepare. EndBuild
    // fills the bar anyway.
    ProgressBar1->setMaximum(FBuild->ProgressMaximum() + 1);
    ProgressBar1->setValue(0);
    ProgressBar1->show();
    QString error;
    const bool ok = FBuild->Prepare(error);
    AdvanceProgress();
    if (!ok) {
        // This error text is shown in a plain box without an icon; every other error goes through
        // ShowMsg(1, …).
        if (error == QLatin1String("Error File!"))
            prompts().message(this, Prompts::Icon::None, AppTitle(), error);
        else
            ShowMsg(1, error);
        EndBuild();
        return;
    }
    // The builder thread only hands the rest to this thread; a queued call does the same.
    QTimer::singleShot(0, this, [this] { Guarded([this] { BuildPayload(); }); });
}

void TFrmMedia::BuildPayload()
{
    // Without a build (one already ended), the queued call does nothing.
    if (!FBuild)
        return;
    try {
        QString error;
        const bool ok = FBuild->AppendPayload(error);
        // Copied even when appending fails, so PayloadIndex() reflects the last attempt.
        FPayloadIndex = FBuild->PayloadIndex;
        if (!ok) {
            ShowMsg(1, error);
        } else if (FBuild->Kind() == TBuildKind::Screensaver) {
            FinishScreensaver();
        } else {
            FinishProgram();
        }
    } catch (...) {
        // EndBuild runs before the exception is passed on, so the window is unlocked when Guarded
        // shows the error. Each path calls EndBuild exactly once.
        EndBuild();
        throw;
    }
    EndBuild();
}

void TFrmMedia::FinishScreensaver()
{
    // An empty folder means cancelled: nothing is copied, and BuildPayload still ends the build.
    const QString folder = prompts().chooseFolder(this, QStringLiteral("Select a folder for the screensaver"), QString());
    if (folder.isEmpty())
        return;
    const QString target = ScreensaverFileName(folder, EdtTitle->text());
    QString error;
    if (!CopyBuiltFile(FBuild->StubFileName, target, error)) {
        ShowMsg(1, error);
        return;
    }
    const Prompts::Answer answer = prompts().question(this, Prompts::Icon::Question, AppTitle(),
                                                      QStringLiteral("Do you want to install the Screen Saver program?"));
    // Yes installs the screensaver; any other answer only shows the file's location.
    if (answer == Prompts::Answer::Yes)
        InstallScreenSaver(target, EdtTitle->text());
    else
        SelectInExplorer(target);
}

void TFrmMedia::FinishProgram()
{
    // The suggested name comes from the title and replaces the name last used for a project save.
    FSaveDialogFileName = SafeTitle(EdtTitle->text());
    const QString chosen = prompts().saveFile(this, QStringLiteral("Save program"), FSaveDialogFileName,
                                              QStringLiteral("Exe program file(*.exe)"));
    if (chosen.isEmpty())
        return;
    FSaveDialogFileName = chosen;
    const QString target = ProgramFileName(chosen);
    if (!ConfirmReplace(target))
        return;
    QString error;
    if (!CopyBuiltFile(FBuild->StubFileName, target, error)) {
        ShowMsg(1, error);
        return;
    }
    SelectInExplorer(target);
}

void TFrmMedia::EndBuild()
{
    // Cleanup needs FBuild, so it runs before the reset. FBuilding is cleared last, and only then
    // can the window close.
    AdvanceProgress();
    if (FBuild)
        FBuild->Cleanup();
    ProgressBar1->setValue(ProgressBar1->maximum());
    ProgressBar1->hide();
    BtnCreate->setEnabled(true);
    FBuild.reset();
    FBuilding = false;
}

// ---- Closing ----

void TFrmMedia::BtnCancelClick()
{
    close();
}

void TFrmMedia::closeEvent(QCloseEvent* event)
{
    // The build works on this window's lists until it ends.
    if (FBuilding) {
        // Ignoring the event keeps the window open during a build; reject below covers Escape in
        // the same way.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TFrmMedia::reject()
{
    if (!FBuilding)
        QDialog::reject();
}

void ShowMedia(int kind, const QStringList& paths, QWidget* parent)
{
    // The window lives on the stack, so it is freed when exec returns.
    TFrmMedia window(parent);
    for (const QString& path : paths)
        window.AddSwfFile(path);
    // The kind is clamped into the combo's range: for example, 5 becomes 2 and -1 becomes 0.
    window.ComboBox1->setCurrentIndex(qBound(0, kind, 2));
    // Centred on the screen, not on its opener (the toolbar sits in a corner).
    if (QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), window.size());
        // Centred on the available area of the opener's screen, or of the primary screen when
        // there is no parent.
        frame.moveCenter(screen->availableGeometry().center());
        window.move(frame.topLeft());
    }
    window.exec();
}
