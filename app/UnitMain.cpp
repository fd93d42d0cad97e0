/*
 * Runs the always-on-top toolbar that is the program's entry point: a skinned frameless window
 * with five picture buttons and four popup menus. Its commands play .swf files through the hooks
 * in FrmMainHooks or call other hooks for capturing and making files. A command whose hook is
 * unset is disabled, and this is checked again whenever a menu opens. Each show() reloads the
 * stored position and fits it onto a connected screen; the position is written back only when the
 * window is destroyed. The first command-line argument is played once after the first show, and
 * dropped files are played after the drop ends.
 */
#include "app/UnitMain.h"

#include "app/DllUnit.h"
#include "app/SwfFiles.h"
#include "control/ImgList.h"
#include "control/KvSkinForm.h"
#include "control/kvImgBtn.h"
#include "shared/Prompts.h"
#include "shared/Share.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QRegion>
#include <QScreen>
#include <QShowEvent>
#include <QUrl>

#include <algorithm>

// Set as the last step of the constructor; the destructor clears it only while it still points to
// that window.
TFrmMain* FrmMain = nullptr;

TFrmMainHooks& FrmMainHooks()
{
    // A function-local static, made on first use and shared by every caller; its members are
    // tested for emptiness before each use, so any hook may stay unset.
    static TFrmMainHooks hooks;
    return hooks;
}

// ---- Decisions without a window ----

QPoint DefaultToolbarPosition(const QRect& screen, int windowWidth)
{
    // The top-right corner, 30 pixels in from each edge: for a 1920x1080 screen at (0,0) and a
    // 100-wide window this gives (1790, 30).
    return QPoint(screen.x() + screen.width() - windowWidth - 30, screen.y() + 30);
}

// Both keys must parse as base-10 integers. When Left fails, Top is not read at all, so a stored
// "abc" for Left gives the default place even if Top is valid.
QPoint LoadPosition(const QRect& screen, int windowWidth)
{
    // A place that is absent or not a pair of numbers (a damaged file) is the default one.
    bool leftOk = false;
    bool topOk = false;
    // Trimming lets a value such as " 120 " still count as a number.
    const int x = ReadConfig(QStringLiteral("App"), QStringLiteral("Left")).trimmed().toInt(&leftOk, 10);
    if (!leftOk)
        return DefaultToolbarPosition(screen, windowWidth);
    const int y = ReadConfig(QStringLiteral("App"), QStringLiteral("Top")).trimmed().toInt(&topOk, 10);
    if (!topOk)
        return DefaultToolbarPosition(screen, windowWidth);
    return QPoint(x, y);
}

// Returns a top-left corner, not a rectangle. The position is left unchanged when there are no
// screens, when the window is empty, or when any one screen already holds the whole window.
QPoint KeepOnScreens(const QRect& window, const QList<QRect>& screens)
{
    if (screens.isEmpty() || window.isEmpty())
        return window.topLeft();
    for (const QRect& screen : screens) {
        if (screen.contains(window))
            return window.topLeft();
    }
    // The screen that shows most of the window, else the one nearest to its centre.
    const QRect* best = nullptr;
    qint64 bestArea = 0;
    for (const QRect& screen : screens) {
        const QRect common = screen.intersected(window);
        // The area is computed in 64 bits, so the product of two large int sides cannot overflow.
        const qint64 area = qint64(common.width()) * common.height();
        // The comparison is strict, so of two screens showing equal areas the earlier one in the
        // list wins.
        if (!common.isEmpty() && area > bestArea) {
            bestArea = area;
            best = &screen;
        }
    }
    if (!best) {
        const QPoint centre = window.center();
        qint64 bestDistance = 0;
        for (const QRect& screen : screens) {
            // This is the horizontal gap from the centre to the screen, zero when the centre's x
            // lies inside it: for a screen spanning 0..1919 and a centre x of 2100 it is
            // max(-2100, 0, 181) = 181.
            const qint64 dx = std::max<qint64>({ qint64(screen.left()) - centre.x(), 0, qint64(centre.x()) - screen.right() });
            const qint64 dy = std::max<qint64>({ qint64(screen.top()) - centre.y(), 0, qint64(centre.y()) - screen.bottom() });
            const qint64 distance = dx * dx + dy * dy;
            // The squared distance is enough for comparing; ties keep the earlier screen.
            if (!best || distance < bestDistance) {
                bestDistance = distance;
                best = &screen;
            }
        }
    }
    // Fully inside; a window larger than the screen keeps its top-left corner on it.
    const int x = std::max(best->left(), std::min(window.left(), best->left() + best->width() - window.width()));
    const int y = std::max(best->top(), std::min(window.top(), best->top() + best->height() - window.height()));
    return QPoint(x, y);
}

// Reads Item0 up to Item(count-1) of the "Finished" section. An empty entry is skipped, so fewer
// folders than the count can come back, in stored order.
QStringList LoadDownloadFolders()
{
    QStringList folders;
    const QString section = QStringLiteral("Finished");
    // Absent or damaged: no recent folders. A huge count must not have the toolbar read the
    // settings file for ever.
    const int count = std::min(StrToIntDef(ReadConfig(section, QStringLiteral("Number")), 0),
                               TFrmMain::kMaxDownloadFolders);
    for (int i = 0; i < count; ++i) {
        const QString folder = ReadConfig(section, QStringLiteral("Item%1").arg(i));
        if (!folder.isEmpty())
            folders << folder;
    }
    return folders;
}

// A parameter containing ".swf" anywhere in it, in any letter case, is taken as one file. Anything
// else is taken as a folder, and a path that is not a folder adds nothing.
QStringList ParamFiles(const QString& param)
{
    if (param.isEmpty())
        return {};
    // Linux names are case-sensitive: only the test looks at lower case, the path keeps
    // its letters.
    const QString path = QFileInfo(param).absoluteFilePath();
    if (param.toLower().contains(QLatin1String(".swf")))
        return { path };
    QStringList files;
    GetSwfFiles(path, files);
    return files;
}

namespace {

// Menu captions show '&' as a shortcut mark; a folder's own '&' must stay a character.
QString MenuText(const QString& text)
{
    QString escaped = text;
    // Doubling each ampersand: "Tom & Jerry" becomes "Tom && Jerry".
    escaped.replace(QLatin1Char('&'), QLatin1String("&&"));
    return escaped;
}

QString FavoriteDir()
{
    // Read from the settings on every call, so a folder chosen in SelectFavoriteFolder2Click
    // counts from the next command.
    return ReadConfig(QStringLiteral("Preview"), QStringLiteral("FavoriteDir"));
}

const QString kFavoriteCaption = QStringLiteral("Open Favorite Folder:");

} // namespace

// ---- The window ----

QStringList TFrmMain::DefaultCommandLine()
{
    // Drops the program's own path, so the first entry is the first real argument.
    return QCoreApplication::arguments().mid(1);
}

TFrmMain::TFrmMain(const QStringList& commandLine)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , FCommandLine(commandLine)
{
    setObjectName(QStringLiteral("FrmMain"));
    setWindowTitle(AppTitle());

    KvSkinForm1 = new TKvSkinForm(this);
    KvSkinForm1->setObjectName(QStringLiteral("KvSkinForm1"));
    KvSkinForm1->SetTransparentColor(Qt::black);
    KvSkinForm1->SetGlyph(QImage(QStringLiteral(":/art/toolbar.png")));
    KvSkinForm1->setGeometry(0, 0, 100, 70);
    // Matches the skin's 100x70 geometry; the toolbar cannot be resized.
    setFixedSize(100, 70);

    LstImgMenu = new TImageList(16, 16, this);
    // The image indices used for menu icons in AddItem and CreateMenus are positions in this list.
    LstImgMenu->AddNumbered(QStringLiteral(":/art/menu/"));

    const auto makeButton = [this](const char* name, const char* picture, const QRect& bounds) {
        auto* button = new TKvImgBtn(this);
        button->setObjectName(QLatin1String(name));
        // The base for the "download" button is ":/art/btn/download-", which gives
        // ":/art/btn/download-idle.png" and its down and up siblings.
        const QString base = QStringLiteral(":/art/btn/%1-").arg(QLatin1String(picture));
        button->SetPicIdle(QPixmap(base + QStringLiteral("idle.png")));
        button->SetPicDown(QPixmap(base + QStringLiteral("down.png")));
        button->SetPicUp(QPixmap(base + QStringLiteral("up.png")));
        button->setGeometry(bounds);
        return button;
    };
    BtnDownload = makeButton("BtnDownload", "download", QRect(12, 6, 16, 16));
    BtnOpen = makeButton("BtnOpen", "open", QRect(31, 6, 18, 16));
    BtnShouchang = makeButton("BtnShouchang", "favorite", QRect(53, 6, 16, 16));
    BtnExit = makeButton("BtnExit", "exit", QRect(72, 6, 16, 16));
    // The round play button is part of the picture: a pictureless button over its circle.
    BtnPlay = new TKvImgBtn(this);
    BtnPlay->setObjectName(QStringLiteral("BtnPlay"));
    BtnPlay->setGeometry(kPlayButtonBounds);
    // The ellipse is inscribed in the button's own rectangle, so only the circle of the picture
    // takes clicks.
    BtnPlay->setMask(QRegion(QRect(QPoint(0, 0), kPlayButtonBounds.size()), QRegion::Ellipse));
    BtnPlay->setCursor(Qt::PointingHandCursor);

    // This must run before the SetPopupMenu calls below, because PopupMenu1 is created inside it.
    CreateMenus();
    KvSkinForm1->SetPopupMenu(PopupMenu1);
    // The skin and all five buttons share the one main menu.
    for (TKvImgBtn* button : { BtnDownload, BtnOpen, BtnShouchang, BtnExit, BtnPlay })
        button->SetPopupMenu(PopupMenu1);
    connect(BtnPlay, &TKvImgBtn::OnClick, this, [this] { Guarded([this] { BtnPlayClick(); }); });
    connect(BtnDownload, &TKvImgBtn::OnClick, this, &TFrmMain::BtnDownloadClick);
    connect(BtnOpen, &TKvImgBtn::OnClick, this, &TFrmMain::BtnOpenClick);
    connect(BtnShouchang, &TKvImgBtn::OnClick, this, &TFrmMain::BtnShouchangClick);
    connect(BtnExit, &TKvImgBtn::OnClick, this, &TFrmMain::BtnExitClick);

    // The timer repeats, but TimerParamTimer stops it as its first step, so each start leads to
    // one call.
    TimerParam.setInterval(100);
    TimerParam.setSingleShot(false);
    connect(&TimerParam, &QTimer::timeout, this, &TFrmMain::TimerParamTimer);

    // FormCreate
    InitHints();
    setAcceptDrops(true);
    // This calls the member that fills the two download-folder submenus, not the free function, so
    // it must follow CreateMenus.
    LoadDownloadFolders();
    // Sets the first enabled states from the hooks present when the toolbar is built.
    UpdateCommands();
    FrmMain = this;
}

TFrmMain::~TFrmMain()
{
    // The guard keeps a second toolbar's registration in place when an older one is destroyed.
    if (FrmMain == this)
        FrmMain = nullptr;
    TimerParam.stop();
    setAcceptDrops(false);
    // The position is stored only here, at the end of the run: every showing in between
    // goes back to the place stored by the previous run.
    try {
        WriteConfig(QStringLiteral("App"), QStringLiteral("Left"), QString::number(pos().x()));
        WriteConfig(QStringLiteral("App"), QStringLiteral("Top"), QString::number(pos().y()));
    } catch (const std::exception& e) {
        prompts().message(nullptr, Prompts::Icon::Error, AppTitle(), QString::fromUtf8(e.what()));
    }
}

// A negative image index means no icon. The index is also kept in the "ImageIndex" property.
QAction* TFrmMain::AddItem(QMenu* menu, const char* name, const QString& caption, int imageIndex)
{
    QAction* item = menu->addAction(caption);
    item->setObjectName(QLatin1String(name));
    if (imageIndex >= 0) {
        item->setIcon(QIcon(LstImgMenu->Pixmap(imageIndex)));
        item->setProperty("ImageIndex", imageIndex);
    }
    return item;
}

QAction* TFrmMain::AddSeparator(QMenu* menu, const char* name)
{
    QAction* item = menu->addSeparator();
    item->setObjectName(QLatin1String(name));
    return item;
}

// Builds the main menu and three button menus. Several main-menu entries repeat button-menu
// entries, and each pair is connected to the same handler below.
void TFrmMain::CreateMenus()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    About1 = AddItem(PopupMenu1, "About1", QStringLiteral("Capture Flash from Web page"), 9);
    Openswffilesfrom1 = AddItem(PopupMenu1, "Openswffilesfrom1", QStringLiteral("Capture Temporary Internet Flash Files"), 5);
    OpenSwffiles1 = AddItem(PopupMenu1, "OpenSwffiles1", QStringLiteral("Open Flash Files from folder"), 4);
    // The submenu and its menu action both get the object name, so either can be found by it.
    Opendownloadfolder1 = PopupMenu1->addMenu(QStringLiteral("Open download folder"));
    Opendownloadfolder1->setObjectName(QStringLiteral("Opendownloadfolder1"));
    Opendownloadfolder1->menuAction()->setObjectName(QStringLiteral("Opendownloadfolder1"));
    MenuFavorite = PopupMenu1->addMenu(QIcon(LstImgMenu->Pixmap(15)), QStringLiteral("Favorite"));
    MenuFavorite->setObjectName(QStringLiteral("MenuFavorite"));
    MenuFavorite->menuAction()->setObjectName(QStringLiteral("MenuFavorite"));
    MenuFavorite->menuAction()->setProperty("ImageIndex", 15);
    OpenFavoriteFolder1 = AddItem(MenuFavorite, "OpenFavoriteFolder1", QStringLiteral("Open Favorite Folder"), 23);
    SelectFavoriteFolder1 = AddItem(MenuFavorite, "SelectFavoriteFolder1", QStringLiteral("Select Favorite Folder"));
    AddSeparator(PopupMenu1, "Open1");
    Create1 = AddItem(PopupMenu1, "Create1", QStringLiteral("Make Flash Screensaver(.scr)"), 12);
    MakeFlash1 = AddItem(PopupMenu1, "MakeFlash1", QStringLiteral("Aggregate Flash Files(.exe)"), 11);
    MakeFlashhtml1 = AddItem(PopupMenu1, "MakeFlashhtml1", QStringLiteral("Make Flash Webpage(.htm)"), 13);
    // The tags 0, 1 and 2 are what Create1Click passes on to the media hook.
    Create1->setProperty("Tag", 0);
    MakeFlash1->setProperty("Tag", 1);
    MakeFlashhtml1->setProperty("Tag", 2);
    AddSeparator(PopupMenu1, "N1");
    HideMe1 = AddItem(PopupMenu1, "HideMe1", QStringLiteral("Minimized"));
    AddSeparator(PopupMenu1, "N2");
    Settingoptions1 = AddItem(PopupMenu1, "Settingoptions1", QStringLiteral("Setting options"), 17);
    AddSeparator(PopupMenu1, "N3");
    Help1 = AddItem(PopupMenu1, "Help1", QStringLiteral("Help"));
    HomePage1 = AddItem(PopupMenu1, "HomePage1", QStringLiteral("Home Page"), 7);
    AddSeparator(PopupMenu1, "N4");
    About2 = AddItem(PopupMenu1, "About2", QStringLiteral("About"));
    Close1 = AddItem(PopupMenu1, "Close1", QStringLiteral("Close"), 16);

    PopupMenuCapture = new QMenu(this);
    PopupMenuCapture->setObjectName(QStringLiteral("PopupMenuCapture"));
    CaptureFlashfromWebpage1 = AddItem(PopupMenuCapture, "CaptureFlashfromWebpage1", QStringLiteral("Capture Flash from Web page"), 9);
    CaptureTemporaryInternetFlashFiles1 = AddItem(PopupMenuCapture, "CaptureTemporaryInternetFlashFiles1",
                                                  QStringLiteral("Capture Temporary Internet Flash Files"), 5);

    PopupMenuOpen = new QMenu(this);
    PopupMenuOpen->setObjectName(QStringLiteral("PopupMenuOpen"));
    OpenSwfFiles2 = AddItem(PopupMenuOpen, "OpenSwfFiles2", QStringLiteral("Open Flash Files from folder"), 4);
    Opendownloadfolder2 = PopupMenuOpen->addMenu(QStringLiteral("Open download  folder"));
    Opendownloadfolder2->setObjectName(QStringLiteral("Opendownloadfolder2"));
    Opendownloadfolder2->menuAction()->setObjectName(QStringLiteral("Opendownloadfolder2"));

    PopupMenuFavorite = new QMenu(this);
    PopupMenuFavorite->setObjectName(QStringLiteral("PopupMenuFavorite"));
    OpenFavoriteFolder2 = AddItem(PopupMenuFavorite, "OpenFavoriteFolder2", QStringLiteral("Open Favorite Folder"), 23);
    SelectFavoriteFolder2 = AddItem(PopupMenuFavorite, "SelectFavoriteFolder2", QStringLiteral("Select Favorite Folder"));

    // Connects an action to a member handler through a member pointer, running it inside Guarded
    // so that an exception becomes a message box.
    const auto on = [this](QAction* item, void (TFrmMain::*handler)()) {
        connect(item, &QAction::triggered, this, [this, handler] { Guarded([this, handler] { (this->*handler)(); }); });
    };
    // About1 is captioned as the web capture, and it runs that handler, not the about form.
    on(About1, &TFrmMain::CaptureFlashfromWebpage1Click);
    on(CaptureFlashfromWebpage1, &TFrmMain::CaptureFlashfromWebpage1Click);
    on(Openswffilesfrom1, &TFrmMain::Openswffilesfrom1Click);
    on(CaptureTemporaryInternetFlashFiles1, &TFrmMain::Openswffilesfrom1Click);
    on(OpenSwffiles1, &TFrmMain::OpenSwfFiles2Click);
    on(OpenSwfFiles2, &TFrmMain::OpenSwfFiles2Click);
    on(OpenFavoriteFolder1, &TFrmMain::OpenFavoriteFolder2Click);
    on(OpenFavoriteFolder2, &TFrmMain::OpenFavoriteFolder2Click);
    on(SelectFavoriteFolder1, &TFrmMain::SelectFavoriteFolder2Click);
    on(SelectFavoriteFolder2, &TFrmMain::SelectFavoriteFolder2Click);
    on(HideMe1, &TFrmMain::HideMe1Click);
    on(Settingoptions1, &TFrmMain::Settingoptions1Click);
    on(Help1, &TFrmMain::Help1Click);
    on(HomePage1, &TFrmMain::HomePage1Click);
    on(About2, &TFrmMain::About2Click);
    // Close ends the run in the same way as the exit button.
    on(Close1, &TFrmMain::BtnExitClick);
    for (QAction* item : { Create1, MakeFlash1, MakeFlashhtml1 }) {
        connect(item, &QAction::triggered, this, [this, item] {
            // The tag is read from the action's property when the action fires.
            Guarded([this, item] { Create1Click(item->property("Tag").toInt()); });
        });
    }
    // A hook set after the toolbar was made counts from the next opening of a menu.
    for (QMenu* menu : { PopupMenu1, PopupMenuCapture, PopupMenuOpen, PopupMenuFavorite })
        connect(menu, &QMenu::aboutToShow, this, &TFrmMain::UpdateCommands);
}

void TFrmMain::InitHints()
{
    BtnDownload->setToolTip(QStringLiteral("Capture Flash "));
    BtnOpen->setToolTip(QStringLiteral("Open Swf Files..."));
    BtnShouchang->setToolTip(QStringLiteral("Open Favorite Folder"));
    BtnExit->setToolTip(QStringLiteral("Close"));
    BtnPlay->setToolTip(QStringLiteral("Play the playlist again (Open Swf Files... when there is none)"));
    KvSkinForm1->setToolTip(QStringLiteral("Drag and drop Flash files or folder hear. \nRight click to view menu."));
    SetFavoriteCaptions(FavoriteDir());
}

void TFrmMain::SetFavoriteCaptions(const QString& folder)
{
    // For a folder "/home/a&b" the caption becomes "Open Favorite Folder:/home/a&&b", which the
    // menu shows as a single ampersand.
    const QString caption = MenuText(kFavoriteCaption + folder);
    OpenFavoriteFolder1->setText(caption);
    OpenFavoriteFolder2->setText(caption);
}

// Each stored folder gets one action in each of the two submenus. The tooltip keeps the unescaped
// path, which DownloadFolderClick reads back. Existing items are not removed, and the actions are
// kept in FDownloadFolderItems so UpdateCommands can enable them.
void TFrmMain::LoadDownloadFolders()
{
    for (const QString& folder : ::LoadDownloadFolders()) {
        for (QMenu* menu : { Opendownloadfolder1, Opendownloadfolder2 }) {
            QAction* item = menu->addAction(MenuText(folder));
            item->setToolTip(folder);
            item->setStatusTip(folder);
            connect(item, &QAction::triggered, this, [this, item] { Guarded([this, item] { DownloadFolderClick(item); }); });
            FDownloadFolderItems << item;
        }
    }
    Opendownloadfolder1->setToolTipsVisible(true);
    Opendownloadfolder2->setToolTipsVisible(true);
}

// The hook-to-command mapping: playFiles for opening and playing, webInput for web capture,
// tempInteger together with playFiles for the finder, and media for the three make commands.
// Actions not named here stay enabled.
void TFrmMain::UpdateCommands()
{
    const TFrmMainHooks& hooks = FrmMainHooks();
    const bool canPlay = bool(hooks.playFiles);
    for (QAction* item : { OpenSwffiles1, OpenSwfFiles2, OpenFavoriteFolder1, OpenFavoriteFolder2 })
        item->setEnabled(canPlay);
    for (QAction* item : FDownloadFolderItems)
        item->setEnabled(canPlay);
    About1->setEnabled(bool(hooks.webInput));
    CaptureFlashfromWebpage1->setEnabled(bool(hooks.webInput));
    // The finder's files are played, so it needs the player too.
    const bool canFind = bool(hooks.tempInteger) && canPlay;
    Openswffilesfrom1->setEnabled(canFind);
    CaptureTemporaryInternetFlashFiles1->setEnabled(canFind);
    for (QAction* item : { Create1, MakeFlash1, MakeFlashhtml1 })
        item->setEnabled(bool(hooks.media));
}

// Only exceptions derived from std::exception become a message box; any other kind propagates.
void TFrmMain::Guarded(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const std::exception& e) {
        prompts().message(this, Prompts::Icon::Error, AppTitle(), QString::fromUtf8(e.what()));
    }
}

// ---- Showing ----

void TFrmMain::showEvent(QShowEvent* event)
{
    // A window restored from the task bar is not shown anew.
    if (!event->spontaneous())
        FormShow();
    // Show events both from show() calls and from the window system pass on to the base class.
    QWidget::showEvent(event);
}

// Because a non-spontaneous show runs this, the stored position is reapplied after every show()
// call, including the one that brings the toolbar back after the player. The command line is taken
// only while FParamFile is empty, which FormShow never clears, so the argument is played once.
void TFrmMain::FormShow()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen, a 1024x768 area stands in for placing the default position.
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    QList<QRect> screens;
    for (const QScreen* s : QGuiApplication::screens())
        screens << s->geometry();
    // A place stored on a monitor that is gone comes back whole onto the nearest screen.
    move(KeepOnScreens(QRect(::LoadPosition(area, width()), size()), screens));
    if (!FParamFile.isEmpty())
        return;
    if (!FCommandLine.isEmpty() && !FCommandLine.first().isEmpty()) {
        FParamFile = FCommandLine.first();
        // The start is deferred to the timer so that the window finishes showing before the player
        // takes over.
        TimerParam.start();
    }
}

void TFrmMain::TimerParamTimer()
{
    // Stopped before playing: while the modal player runs, a still-running repeating timer could
    // fire again.
    TimerParam.stop();
    const QStringList files = ParamFiles(FParamFile);
    if (!files.isEmpty())
        PlayFiles(files);
}

void TFrmMain::closeEvent(QCloseEvent* event)
{
    // Closing the toolbar by the window manager ends the run, as its Close command does.
    event->accept();
    // This ends the event loop rather than only hiding the window.
    BtnExitClick();
}

// ---- Playing ----

void TFrmMain::PlayFiles(const QStringList& paths)
{
    // Without a player hook nothing happens, and the window is not raised.
    if (!FrmMainHooks().playFiles)
        return;
    raise();
    activateWindow();
    ShowPlayer(paths);
}

void TFrmMain::ShowPlayer(const QStringList& paths)
{
    const auto player = FrmMainHooks().playFiles;
    // The playlist is replaced only when something will actually be played.
    if (!player || paths.isEmpty())
        return;
    hide();
    FPlaylist = paths;
    // Whatever the player does, the toolbar comes back: it is the only way to the program.
    struct ShowAgain {
        TFrmMain* toolbar;
        ~ShowAgain()
        {
            if (!toolbar->isVisible())
                toolbar->show();
        }
    } showAgain { this };
    player(paths);
}

void TFrmMain::PlayFolder(const QString& folder)
{
    // Only an existing folder is searched; a folder with no .swf files plays nothing.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    QStringList files;
    GetSwfFiles(folder, files);
    if (!files.isEmpty())
        PlayFiles(files);
}

// ---- Drops ----

void TFrmMain::dragEnterEvent(QDragEnterEvent* event)
{
    // Without URLs or a player hook the drag is refused, so the pointer shows that no drop is
    // possible.
    if (event->mimeData()->hasUrls() && FrmMainHooks().playFiles)
        event->acceptProposedAction();
}

void TFrmMain::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasUrls() && FrmMainHooks().playFiles)
        event->acceptProposedAction();
}

void TFrmMain::dropEvent(QDropEvent* event)
{
    QStringList dropped;
    for (const QUrl& url : event->mimeData()->urls()) {
        // Only local files count; remote links in the drop are skipped.
        if (url.isLocalFile())
            dropped << url.toLocalFile(); // whole, however long
    }
    // The drop is accepted even when none of its items can be played.
    event->acceptProposedAction();
    const QStringList files = CollectDroppedSwfFiles(dropped);
    if (files.isEmpty())
        return;
    // The file manager waits for the drop to finish; the player is modal, so it opens
    // once the drop is over.
    QTimer::singleShot(0, this, [this, files] { Guarded([this, files] { PlayFiles(files); }); });
}

// ---- Commands ----

void TFrmMain::BtnDownloadClick()
{
    UpdateCommands();
    // The menu opens at the mouse pointer, not under the button.
    PopupMenuCapture->popup(QCursor::pos());
}

void TFrmMain::BtnOpenClick()
{
    UpdateCommands();
    PopupMenuOpen->popup(QCursor::pos());
}

void TFrmMain::BtnShouchangClick()
{
    UpdateCommands();
    PopupMenuFavorite->popup(QCursor::pos());
}

void TFrmMain::BtnPlayClick()
{
    // Replays the last list given to ShowPlayer, which may come from the open dialog, the finder,
    // a folder or a drop.
    if (!FPlaylist.isEmpty() && FrmMainHooks().playFiles)
        PlayFiles(FPlaylist);
    else
        OpenSwfFiles2Click();
}

void TFrmMain::BtnExitClick()
{
    // This only asks the event loop to return 0; the position is saved when the window object is
    // later destroyed.
    QCoreApplication::exit(0);
}

void TFrmMain::CaptureFlashfromWebpage1Click()
{
    if (FrmMainHooks().webInput)
        FrmMainHooks().webInput();
}

void TFrmMain::Openswffilesfrom1Click()
{
    const auto finder = FrmMainHooks().tempInteger;
    if (!finder || !FrmMainHooks().playFiles)
        return;
    // Cleared first, so the finder's result alone decides whether the player opens.
    FFileList.clear();
    finder(FFileList);
    if (!FFileList.isEmpty())
        ShowPlayer(FFileList);
}

void TFrmMain::OpenSwfFiles2Click()
{
    if (!FrmMainHooks().playFiles)
        return;
    const QStringList files = prompts().openFiles(this, QStringLiteral("Open"), QString(),
                                                  QStringLiteral("Swf Flash (*.swf)"), true);
    // A cancelled dialog returns an empty list, and nothing is played.
    if (!files.isEmpty())
        ShowPlayer(files);
}

void TFrmMain::Create1Click(int tag)
{
    if (FrmMainHooks().media)
        FrmMainHooks().media(tag);
}

void TFrmMain::HideMe1Click()
{
    showMinimized();
}

void TFrmMain::Settingoptions1Click()
{
    ShowDllForm(QStringLiteral("ShowFrmOption"));
}

void TFrmMain::About2Click()
{
    ShowDllForm(QStringLiteral("ShowFrmAbout"));
}

void TFrmMain::Help1Click()
{
    ShellOpen(this, GetAppPath() + QStringLiteral("help.html"));
}

void TFrmMain::HomePage1Click()
{
    ShellOpen(this, HomePageUrl());
}

void TFrmMain::OpenFavoriteFolder2Click()
{
    PlayFolder(FavoriteDir());
}

void TFrmMain::SelectFavoriteFolder2Click()
{
    const QString current = FavoriteDir();
    // The dialog starts at the current favorite only when that favorite is an existing folder.
    const QString start = !current.isEmpty() && QFileInfo(current).isDir() ? current : QString();
    const QString chosen = prompts().chooseFolder(this, QStringLiteral("Select Folder"), start);
    if (chosen.isEmpty())
        return;
    // Saved at once, so the next "open favorite" command, which reads the setting again, uses the
    // new folder.
    WriteConfig(QStringLiteral("Preview"), QStringLiteral("FavoriteDir"), chosen);
    SetFavoriteCaptions(chosen);
}

void TFrmMain::DownloadFolderClick(QAction* item)
{
    // Plays from the tooltip because it holds the raw path, while the caption has its ampersands
    // doubled.
    if (item)
        PlayFolder(item->toolTip());
}
