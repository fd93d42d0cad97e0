#pragma once
// The player window: the movie, the playlist beside it and the playback controls. The
// toolbar creates it, fills its playlist, shows it modally and frees it.
#include "app/PlaybackSession.h"
#include "app/Playlist.h"
#include "app/PlaylistCommands.h"
#include "app/unitVolume.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QMenu;
class QSlider;
class QSplitter;
class QToolButton;
class TImageList;
class TKvFullPicture;
class TKvImgBtn;
class TkvListBox;
class TMyFlash;
class TDesktopWallpaper;

// The movie area: the Flash control (a child of PnlFlash, owned by the window; its mouse
// table is the player's) and the operations playback uses on it.
struct PlayerMovie {
    TMyFlash* widget = nullptr;
    MovieControl* control = nullptr;
    // Sets the stage background (BGR, blue in bits 16–23); may be empty.
    std::function<void(quint32)> setBackgroundColor;
};
using PlayerMovieFactory = std::function<PlayerMovie(QWidget* parent)>;

// The player's movie area on the engine: a TMyFlash with the control's operations.
PlayerMovie CreateFlashMovie(QWidget* parent);

// A one-line label whose text, when too long for it, is cut in the middle; the whole text is
// its tooltip. text() stays the whole text.
class TElidedLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    void setText(const QString& text);
    QSize minimumSizeHint() const override;
    // The text as drawn.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Fades `control` while it is disabled (and shows it plainly again once enabled).
void FadeWhileDisabled(QWidget* control);

// The windows the player's option menu opens that live in other units. An empty one leaves
// its item disabled. The finder and the builder are set from the start; the program sets
// the rest.
struct TFrmPreviewFlashHooks {
    // The web page capture window, modal.
    std::function<void()> webInput;
    // The browser-cache finder, modal, without its "&Open" button (it hands no files back).
    std::function<void(QWidget* parent)> tempInteger;
    // The builder window, modal, with its output kind (0 screensaver, 1 program, 2 web page)
    // and its movies.
    std::function<void(int kind, const QStringList& paths, QWidget* parent)> media;
    // A dialog of the dialog library by its export name ("ShowFrmOption", "ShowFrmAbout").
    std::function<void(const QString& exportName)> dllForm;
};
TFrmPreviewFlashHooks& PreviewFlashHooks();

// Opens the player on `paths` (the toolbar's PlayFiles): fills it, shows it modally and
// frees it; `toolbar` is shown again as the player goes.
void ShowPlayer(const QStringList& paths, QWidget* toolbar);

class TFrmPreviewFlash : public QDialog {
    Q_OBJECT
public:
    // The colour box's "none": the background is left as the movie has it.
    static constexpr quint32 kColorNone = 0x1FFFFFFF;
    static constexpr int kDesignWidth = 610;
    static constexpr int kDesignHeight = 480;

    TFrmPreviewFlash(const PlayerMovieFactory& createMovie, QWidget* toolbar = nullptr);
    ~TFrmPreviewFlash() override;

    Playlist& playlist() { return m_playlist; }
    PlaybackSession& playback() { return *m_playback; }

    // ---- Commands (menus, buttons, timers) ----
    void SetFullScreen(bool on);
    bool FullScreen() const { return FFullScreen; }
    void BlkColorChange(quint32 color);
    // The volume controls: the bar sets the volume while the sound is on; the two
    // buttons at one place mute and unmute.
    void RzTrackBarSoundChange();
    void BtnSoundOpenClick();
    void BtnSoundCloseClick();
    TVolume* volume() const { return Volume.get(); }
    // The play-order menu item with this Tag was chosen, or the box changed to this index.
    void PlayorderisSequential1Click(int tag);
    void ComBoxOrderChange(int index);
    // The stored order shown in the box and the menu (part of LoadSettings).
    void ShowStoredOrder();
    void UpdateFileCount();
    void TimerPnlTimer();
    // The playlist menu's commands.
    void Addanyswffiles1Click();
    void LoadtheswffilesfromFolder1Click();
    void Deletetheselectfile2Click();
    void Rename1Click();
    void Copyto1Click();
    void property1Click();
    // Paths dropped onto the window.
    void DropFiles(const QStringList& droppedPaths);
    // The option menu's builder items (Tag 0, 1, 2).
    void MakeFlashScreensaver1Click(int tag);
    // Enables the option menu's items whose windows are there (the hooks that are set).
    void UpdateOptionCommands();
    PlaylistCommands& commands() { return *m_commands; }
    // In full screen the bottom and right panels show while the cursor is near those edges
    // of `screen` (the geometry of the screen the player is on).
    void ShowPanelsForCursor(const QPoint& cursor, const QRect& screen);

    // ---- Capture and wallpaper ----
    // The control's current picture, at its size, into "temp.bmp" in the temporary folder.
    void CaptureToTempBitmap();
    // "Capture Screen to Image": the picture saved as .jpg or .bmp where the user chooses.
    void CaptureScreentoImage1Click();
    // "Capture Screen To Wallpaper": Tag 1 Center, 2 Tile, 3 Stretch, 4 Clear.
    void Center2Click(int tag);
    // The wallpaper file the commands write ("OruQuillmoor" in the program's data folder).
    static QString WallpaperFile();
    TDesktopWallpaper& Wallpaper() { return *FWallpaper; }

    // ---- Components (named as in the window's design) ----
    TKvFullPicture* PnlTop = nullptr;
    QLabel* Lbltitle = nullptr;
    QToolButton* BtnOption = nullptr;
    QWidget* PnlFlash = nullptr;
    QWidget* PnlRight = nullptr;
    QLabel* LblProperties = nullptr;
    TkvListBox* kvListBox1 = nullptr;
    QWidget* PnlBottom = nullptr;
    TElidedLabel* LblFileName = nullptr;
    // Why the current file cannot be played, over the stage; hidden while a movie plays.
    QLabel* LblStageMessage = nullptr;
    QLabel* PnlPostion = nullptr;
    QSlider* RzTrackBarSwf = nullptr;
    TKvImgBtn* BtnPause = nullptr;
    TKvImgBtn* Btnplay = nullptr;
    TKvImgBtn* BtnStop = nullptr;
    TKvImgBtn* BtnTop = nullptr;
    TKvImgBtn* BtnLast = nullptr;
    TKvImgBtn* BtnPre = nullptr;
    TKvImgBtn* BtnNext = nullptr;
    TKvImgBtn* BtnSoundOpen = nullptr;
    TKvImgBtn* BtnSoundClose = nullptr;
    QSlider* RzTrackBarSound = nullptr;
    QComboBox* BlkColor = nullptr;
    QComboBox* ComBoxOrder = nullptr;
    QMenu* PopupMenuFlash = nullptr;
    QMenu* PopupMenuList = nullptr;
    QMenu* PopupMenuOption = nullptr;
    QAction* FullInScreen1 = nullptr;
    QAction* MenuExitFull = nullptr;
    QAction* PlayorderisSequential1 = nullptr;
    QAction* PlayorderisRandom1 = nullptr;
    QAction* PlayLoop1 = nullptr;
    QAction* CaptureScreentoImage1 = nullptr;
    QMenu* CaptureScreenToWallpaper1 = nullptr;
    QAction* Playtheselectfile1 = nullptr;
    QMenu* Edit1 = nullptr;
    QAction* Deletetheselectfile2 = nullptr;
    QAction* Rename1 = nullptr;
    QAction* Copyto1 = nullptr;
    QAction* Deletetheselectfile1 = nullptr;
    QAction* Deletethesereversefiles1 = nullptr;
    QAction* Addanyswffiles1 = nullptr;
    QAction* LoadtheswffilesfromFolder1 = nullptr;
    QAction* property1 = nullptr;
    QAction* CaptureFlashfromWebpage1 = nullptr;
    QAction* CaptureTemporaryInternetFlashFiles1 = nullptr;
    QAction* Settingoptions1 = nullptr;
    QAction* MakeFlashScreensaver1 = nullptr;
    QAction* AggregateFlashFilesexe1 = nullptr;
    QAction* MakeFlashWebpagehtm1 = nullptr;
    QAction* Help1 = nullptr;
    QAction* Homepage1 = nullptr;
    QAction* About1 = nullptr;
    QAction* Exit1 = nullptr;
    QTimer TimerControl;
    QTimer TimerPnl;

    TMyFlash* FFlash = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void FormShow();
    void LoadSettings();
    void BuildTop();
    void BuildMiddle();
    void BuildBottom();
    void BuildMenus();
    void SetButtonHints();
    void SyncListBox();
    void ApplyOrderChecks(int order);
    TKvImgBtn* MakeButton(QWidget* parent, const QString& art, int x, int y);
    void PnlFlashResize();
    void FocusMovie();
    void RunGuarded(const std::function<void()>& step);
    void EscapePressed();
    // After the list changed: the box and the count caption follow.
    void ListChanged();

    Playlist m_playlist;
    PlayerMovie m_movie;
    std::unique_ptr<PlaybackSession> m_playback;
    std::unique_ptr<PlaylistCommands> m_commands;
    std::unique_ptr<TVolume> Volume; // saves the volume at creation, restores it at destruction
    QPointer<QWidget> m_toolbar;
    TImageList* ImageList1 = nullptr;
    bool FModeSwitched = false;
    bool FFullScreen = false;
    bool m_switching = false;
    bool m_shownOnce = false;
    QRect m_savedBounds;
    std::unique_ptr<TDesktopWallpaper> FWallpaper;
};
