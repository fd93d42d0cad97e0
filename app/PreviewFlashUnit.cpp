/*
 * Builds the player window TFrmPreviewFlash and its small helpers. The window owns a Playlist,
 * creates the movie widget and control through a factory, and connects a PlaybackSession and a
 * PlaylistCommands to its buttons, menus, list box and seek bar. Most user actions run through
 * RunGuarded, which turns an exception into a message box. A play starts in the playlist, whose
 * callback calls PlaybackSession::PlayFile and then SyncListBox, which copies the model's names,
 * marks, checks and highlight into the list box; the session's signals drive the play button, seek
 * bar, captions and stage message. Full screen is kept in FFullScreen and applied through
 * TimerControl, while TimerPnl shows panels by the cursor.
 */
#include "app/PreviewFlashUnit.h"

#include "app/ScreenCapture.h"
#include "app/UnitMedia.h"
#include "app/UnitTempInteger.h"
#include "app/platform/DesktopWallpaper.h"

#include "control/ImgList.h"
#include "control/MyFlash.h"
#include "control/KvFullPicture.h"
#include "control/cmpGFXListBox.h"
#include "control/kvImgBtn.h"
#include "shared/Prompts.h"
#include "shared/Share.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QColorDialog>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMenu>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QScreen>
#include <QShortcut>
#include <QSlider>
#include <QSplitter>
#include <QToolButton>
#include <exception>

namespace {

const QColor kPanelGrey(232, 232, 232);
const QColor kListBlue(37, 100, 139);

QPixmap art(const QString& name)
{
    return QPixmap(QStringLiteral(":/art/") + name);
}

QIcon menuIcon(int index)
{
    // Two digits with zero padding: index 5 gives ":/art/menu/05.png".
    return QIcon(QStringLiteral(":/art/menu/%1.png").arg(index, 2, 10, QLatin1Char('0')));
}

// The colours offered for the stage background, as BGR values; "none" leaves the movie's own.
struct NamedColor {
    const char* name;
    quint32 bgr;
};
// Values are blue-green-red, so red is 0x0000FF and navy 0x800000; the first entry carries
// kColorNone, which BlkColorChange ignores.
const NamedColor kColors[] = {
    { "none", TFrmPreviewFlash::kColorNone }, { "Black", 0x000000 }, { "White", 0xFFFFFF },
    { "Gray", 0x808080 }, { "Silver", 0xC0C0C0 }, { "Navy", 0x800000 }, { "Blue", 0xFF0000 },
    { "Teal", 0x808000 }, { "Green", 0x008000 }, { "Olive", 0x008080 }, { "Maroon", 0x000080 },
    { "Red", 0x0000FF }, { "Purple", 0x800080 }, { "Yellow", 0x00FFFF },
};

QColor fromBgr(quint32 bgr)
{
    // Reads the low byte as red: 0x0000FF gives red 255, and 0x800000 gives blue 128.
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

quint32 toBgr(const QColor& c)
{
    // The inverse of fromBgr; the alpha channel is dropped.
    return quint32(c.red()) | quint32(c.green()) << 8 | quint32(c.blue()) << 16;
}

// The Flash control's operations as playback uses them.
class FlashMovieControl : public QObject, public MovieControl {
public:
    // Parented to the flash widget, so this object is deleted together with it.
    explicit FlashMovieControl(TShockwaveFlash* flash)
        : QObject(flash)
        , m_flash(flash)
    {
    }
    void setMovie(const QString& path) override { m_flash->SetMovie(path); }
    void play() override { m_flash->Play(); }
    void stop() override { m_flash->Stop(); }
    void zoom(int factor) override { m_flash->Zoom(factor); }
    void gotoFrame(int frame) override { m_flash->GotoFrame(frame); }
    int currentFrame() override { return m_flash->CurrentFrame(); }
    int totalFrames() override { return m_flash->TotalFrames(); }
    bool movieLoaded() override { return m_flash->ReadyState() == 4; }

private:
    TShockwaveFlash* m_flash;
};

// A click on the seek bar's track puts the position there, as media players do, instead of
// stepping a page towards it.
class SeekBarStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        // A left click jumps to the clicked position, and the page step on a click is turned off.
        if (hint == QStyle::SH_Slider_AbsoluteSetButtons)
            return Qt::LeftButton;
        if (hint == QStyle::SH_Slider_PageSetButtons)
            return Qt::NoButton;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Fades a control while it is disabled, so that it plainly reads as out of use.
class DisabledFade : public QObject {
public:
    explicit DisabledFade(QWidget* control)
        : QObject(control)
        , m_control(control)
    {
        // The filter is installed and apply() runs at once, so a control created disabled starts
        // faded.
        control->installEventFilter(this);
        apply();
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::EnabledChange)
            apply();
        // Returns false so the control still handles each event itself.
        return false;
    }

private:
    void apply()
    {
        if (m_control->isEnabled()) {
            // Qt deletes the installed effect when it is replaced by null, so a later disable
            // creates a fresh one.
            m_control->setGraphicsEffect(nullptr);
        } else if (!m_control->graphicsEffect()) {
            auto* fade = new QGraphicsOpacityEffect(m_control);
            fade->setOpacity(0.35);
            m_control->setGraphicsEffect(fade);
        }
    }
    QWidget* m_control;
};

} // namespace

void FadeWhileDisabled(QWidget* control)
{
    // The fade object is a child of the control and lives and dies with it; a null control gets
    // nothing.
    if (control)
        new DisabledFade(control);
}

void TElidedLabel::setText(const QString& text)
{
    QLabel::setText(text);
    // The tooltip carries the whole trimmed text, because the painted text may be cut in the
    // middle.
    const QString full = text.trimmed();
    setToolTip(full);
    update();
}

QSize TElidedLabel::minimumSizeHint() const
{
    // The text is cut to fit, so it never widens the window.
    return QSize(0, QLabel::minimumSizeHint().height());
}

QString TElidedLabel::shownText() const
{
    // Cut in the middle, so both the start of the folder and the file name at the end stay
    // visible.
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width());
}

void TElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Paints only the cut text; the label keeps the whole text for text() and the tooltip, and
    // child widgets such as its icon still paint themselves.
    style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(), shownText(),
                          foregroundRole());
}

PlayerMovie CreateFlashMovie(QWidget* parent)
{
    auto* flash = new TMyFlash(TMyFlashHost::PreviewFlash, parent);
    flash->SetQuality(1);
    PlayerMovie movie;
    movie.widget = flash;
    movie.control = new FlashMovieControl(flash);
    movie.setBackgroundColor = [flash](quint32 bgr) { flash->SetBackgroundColor(int(bgr)); };
    return movie;
}

TFrmPreviewFlashHooks& PreviewFlashHooks()
{
    // A function-local static, built on the first call and shared by every window; two slots start
    // empty, and UpdateOptionCommands disables the commands whose hook is empty.
    static TFrmPreviewFlashHooks hooks {
        {},
        [](QWidget* parent) { ShowTempInteger(parent, nullptr); },
        [](int kind, const QStringList& paths, QWidget* parent) { ShowMedia(kind, paths, parent); },
        {},
    };
    // Returned by reference, so callers can fill or replace hooks for windows that open later.
    return hooks;
}

void ShowPlayer(const QStringList& paths, QWidget* toolbar)
{
    // The form lives on the stack and exec() is modal, so its destructor runs as soon as the
    // player closes.
    TFrmPreviewFlash form(CreateFlashMovie, toolbar);
    // Filled before exec(), so the first showing finds the entries to play.
    form.playlist().Fill(paths);
    form.exec();
}

TFrmPreviewFlash::TFrmPreviewFlash(const PlayerMovieFactory& createMovie, QWidget* toolbar)
    : QDialog(nullptr, Qt::Window)
    , m_toolbar(toolbar)
{
    setObjectName(QStringLiteral("FrmPreviewFlash"));
    setWindowTitle(QStringLiteral("Preview Flash"));
    // The design size is both the starting size and the smallest allowed.
    setMinimumSize(kDesignWidth, kDesignHeight);
    resize(kDesignWidth, kDesignHeight);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setSizeGripEnabled(true);

    ImageList1 = new TImageList(16, 16, this);
    // SyncListBox uses the Playlist::Picture values (0 entry, 1 playing) as image indexes into
    // this list.
    ImageList1->AddNumbered(QStringLiteral(":/art/playlist/"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Order matters: BuildMiddle creates PnlFlash and the list box that BuildMenus connects to,
    // and BuildBottom creates the buttons that SetButtonHints uses.
    BuildTop();
    BuildMiddle();
    BuildBottom();
    layout->addWidget(PnlTop);
    // PnlFlash's parent is the splitter made in BuildMiddle; it takes all the spare height.
    layout->addWidget(PnlFlash->parentWidget(), 1);
    layout->addWidget(PnlBottom);
    BuildMenus();
    SetButtonHints();

    // Esc leaves full screen while this window has the focus; no key is taken from others.
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    esc->setContext(Qt::WindowShortcut);
    connect(esc, &QShortcut::activated, this, &TFrmPreviewFlash::EscapePressed);

    Volume = std::make_unique<TVolume>();
    InitVolumeTrackBar(RzTrackBarSound);

    // A 10 ms one-shot that applies FFullScreen from the event loop, after the key handler or
    // settings load that changed the flag has returned.
    TimerControl.setSingleShot(true);
    TimerControl.setInterval(10);
    connect(&TimerControl, &QTimer::timeout, this, [this] {
        TimerControl.stop();
        RunGuarded([this] { SetFullScreen(FFullScreen); });
    });
    TimerPnl.setSingleShot(true);
    // While full screen, the cursor is checked every 100 ms to show or hide the bottom and right
    // panels.
    TimerPnl.setInterval(100);
    connect(&TimerPnl, &QTimer::timeout, this, &TFrmPreviewFlash::TimerPnlTimer);

    // The factory supplies both the widget and the control; the widget is reparented into PnlFlash
    // whatever parent the factory used.
    m_movie = createMovie(PnlFlash);
    FFlash = m_movie.widget;
    FFlash->setParent(PnlFlash);
    // Why a file cannot be played stands where its picture would.
    LblStageMessage = new QLabel(PnlFlash);
    LblStageMessage->setObjectName(QStringLiteral("LblStageMessage"));
    LblStageMessage->setAlignment(Qt::AlignCenter);
    LblStageMessage->setWordWrap(true);
    LblStageMessage->setMargin(12);
    LblStageMessage->setStyleSheet(QStringLiteral("color: white; background: black;"));
    // Mouse events pass through the message to the movie beneath, so its popup menu still opens.
    LblStageMessage->setAttribute(Qt::WA_TransparentForMouseEvents);
    LblStageMessage->hide();
    FFlash->SetPopupMenu(PopupMenuFlash);
    connect(FFlash, &TMyFlash::OnFullScreenRequest, this, [this] {
        // The movie can only ask to enter full screen; a request while already full screen is
        // ignored.
        if (!FFullScreen)
            SetFullScreen(true);
    });
    // PnlFlash's resize events reach eventFilter, which refits the movie to the panel.
    PnlFlash->installEventFilter(this);
    kvListBox1->SetCheckWidth(13);
    // Made after m_movie, since the session keeps a reference to its control; m_commands comes
    // after m_playback for the same reason.
    m_playback = std::make_unique<PlaybackSession>(m_playlist, *m_movie.control, this);
    FWallpaper = std::make_unique<TDesktopWallpaper>();
    m_commands = std::make_unique<PlaylistCommands>(m_playlist, *m_playback, *m_movie.control, this);
    setAcceptDrops(true);

    // Btnplay lies over BtnPause in the same place, so hiding it reveals the pause button.
    connect(m_playback.get(), &PlaybackSession::playButtonVisibleChanged, Btnplay, &QWidget::setVisible);
    connect(m_playback.get(), &PlaybackSession::seekBarChanged, this, [this](int maximum, int position) {
        // While the user holds the handle, poll updates are dropped, so the handle does not jump.
        if (RzTrackBarSwf->isSliderDown())
            return;
        // The slider's own signals are blocked while the model sets its range and position.
        const QSignalBlocker block(RzTrackBarSwf);
        // qMax keeps the range valid when a negative maximum is reported.
        RzTrackBarSwf->setMaximum(qMax(0, maximum));
        RzTrackBarSwf->setValue(position);
    });
    connect(m_playback.get(), &PlaybackSession::timeCaptionChanged, PnlPostion, &QLabel::setText);
    connect(m_playback.get(), &PlaybackSession::fileCaptionChanged, LblFileName, &TElidedLabel::setText);
    connect(m_playback.get(), &PlaybackSession::stageMessageChanged, this, [this](const QString& message) {
        LblStageMessage->setText(message);
        LblStageMessage->setVisible(!message.isEmpty());
        // Raised so that the message stands above the flash widget.
        LblStageMessage->raise();
    });
    // Every entry played goes through the playlist; the list box follows its marks.
    m_playlist.setPlayCallback([this](const QString& path) {
        m_playback->PlayFile(path);
        SyncListBox();
        // Games answer the keys at once, without a click on the movie first.
        FocusMovie();
    });
    LblFileName->setText(QString(9, QLatin1Char(' ')));
}

TFrmPreviewFlash::~TFrmPreviewFlash()
{
    // The toolbar passed in is shown again when the player closes.
    if (m_toolbar)
        m_toolbar->show();
    // The poll and end timers stop before the flash goes, since the movie control is its child and
    // is deleted with it.
    m_playback->Shutdown();
    TimerControl.stop();
    TimerPnl.stop();
    if (FFlash) {
        delete FFlash;
        FFlash = nullptr;
    }
    // Whatever the user did here, the program's volume goes back to what it was.
    Volume->SetMute(false);
    Volume.reset();
    // Removes the temporary bitmap that capture and wallpaper write.
    QFile::remove(TempBitmapPath());
}

// ---- Capture and wallpaper ----

void TFrmPreviewFlash::CaptureToTempBitmap()
{
    // At least 1 x 1, so a hidden or zero-size widget still yields an image.
    const QSize size = FFlash ? FFlash->size().expandedTo(QSize(1, 1)) : QSize(1, 1);
    SaveBitmapFile(FFlash ? FFlash->RenderToImage(size) : QImage(size, QImage::Format_RGB32), TempBitmapPath());
}

void TFrmPreviewFlash::CaptureScreentoImage1Click()
{
    // The picture is taken before the dialog covers anything or time moves on.
    CaptureToTempBitmap();
    // Starts on the first filter; the dialog writes back the chosen one, and 1 means JPEG.
    int filterIndex = 1;
    const QString chosen = prompts().saveFileFiltered(this, QStringLiteral("Save Picture As"), QString(),
                                                      QStringLiteral("Image(*.jpg)|*.jpg|Bitmap(*.bmp)|*.bmp"),
                                                      filterIndex);
    if (chosen.isEmpty())
        return;
    const bool jpeg = filterIndex == 1;
    const QString target = CaptureSaveName(chosen, jpeg);
    if (!ConfirmReplace(target))
        return;
    if (jpeg) {
        BmpToJpeg(TempBitmapPath(), target);
        return;
    }
    // Removed first, because QFile::copy does not overwrite an existing file.
    QFile::remove(target);
    if (!QFile::copy(TempBitmapPath(), target))
        ShowMsg(1, QStringLiteral("The picture could not be saved as \"%1\".").arg(target));
}

QString TFrmPreviewFlash::WallpaperFile()
{
    return GetSystemPath() + QStringLiteral("OruQuillmoor");
}

void TFrmPreviewFlash::Center2Click(int tag)
{
    // Tags 1 to 4 come from the wallpaper submenu: Center, Tile, Stretch and Clear.
    if (tag < 1 || tag > 4)
        return;
    CaptureToTempBitmap();
    const QString picture = WallpaperFile();
    // Every command copies the picture, Clear too.
    QDir().mkpath(GetSystemPath());
    QFile::remove(picture);
    const bool copied = QFile::copy(TempBitmapPath(), picture);
    const auto command = static_cast<WallpaperCommand>(tag);
    // Only Clear goes on when the copy failed.
    if (!copied && command != WallpaperCommand::Clear) {
        // The desktop would be pointed at a missing or old picture.
        ShowMsg(1, QStringLiteral("The wallpaper could not be set: the picture could not be written to \"%1\".")
                       .arg(picture));
        return;
    }
    QString error;
    // Apply fills the error text when it fails.
    if (!FWallpaper->Apply(WallpaperValuesFor(command, picture), &error))
        ShowMsg(2, error);
}

// ---- Volume ----

void TFrmPreviewFlash::RzTrackBarSoundChange()
{
    // While muted the bar moves without a sound; unmuting brings back the saved volume.
    if (!BtnSoundOpen->isHidden())
        ApplyTrackBarVolume(RzTrackBarSound);
    RzTrackBarSound->update();
}

void TFrmPreviewFlash::BtnSoundOpenClick()
{
    // The two sound buttons share one place; BtnSoundOpen being hidden is the mute state that
    // RzTrackBarSoundChange reads.
    Volume->SetMute(true);
    BtnSoundOpen->hide();
    BtnSoundClose->show();
}

void TFrmPreviewFlash::BtnSoundCloseClick()
{
    Volume->SetMute(false);
    BtnSoundOpen->show();
    BtnSoundClose->hide();
}

// ---- Layout ----

TKvImgBtn* TFrmPreviewFlash::MakeButton(QWidget* parent, const QString& name, int x, int y)
{
    // Loads the idle, up and down pictures by name, and the button sizes itself to them.
    auto* b = new TKvImgBtn(parent);
    b->SetPicIdle(art(QStringLiteral("btn/%1-idle.png").arg(name)));
    b->SetPicUp(art(QStringLiteral("btn/%1-up.png").arg(name)));
    b->SetPicDown(art(QStringLiteral("btn/%1-down.png").arg(name)));
    b->SetAutoSize(true);
    b->move(x, y);
    return b;
}

void TFrmPreviewFlash::BuildTop()
{
    PnlTop = new TKvFullPicture(this);
    PnlTop->SetColor(kPanelGrey);
    PnlTop->setFixedHeight(40);
    auto* image2 = new QLabel(PnlTop);
    image2->setPixmap(art(QStringLiteral("product-32.png")));
    image2->setGeometry(15, 2, 32, 32);
    Lbltitle = new QLabel(PnlTop);
    QFont title(QStringLiteral("Arial"));
    title.setPixelSize(19);
    title.setBold(true);
    Lbltitle->setFont(title);
    Lbltitle->setStyleSheet(QStringLiteral("color: navy;"));
    Lbltitle->move(54, 9);
    auto* right = new TKvFullPicture(PnlTop);
    right->SetColor(kPanelGrey);
    right->setFixedWidth(136);
    BtnOption = new QToolButton(right);
    BtnOption->setText(QStringLiteral("&Open Menu"));
    BtnOption->setGeometry(10, 6, 118, 26);
    BtnOption->setPopupMode(QToolButton::InstantPopup);
    BtnOption->setAutoRaise(true);
    auto* topLayout = new QHBoxLayout(PnlTop);
    topLayout->setContentsMargins(0, 0, 0, 1);
    // The stretch pushes the option button's panel to the right edge.
    topLayout->addStretch(1);
    topLayout->addWidget(right);
}

void TFrmPreviewFlash::BuildMiddle()
{
    auto* panel3 = new QSplitter(Qt::Horizontal, this);
    panel3->setObjectName(QStringLiteral("Panel3"));
    panel3->setHandleWidth(7);
    panel3->setStyleSheet(QStringLiteral("QSplitter::handle { background: #173f5a; }"));
    // Neither pane can be dragged shut, so the movie and the list stay reachable.
    panel3->setChildrenCollapsible(false);
    PnlFlash = new QWidget(panel3);
    PnlFlash->setObjectName(QStringLiteral("PnlFlash"));
    PnlFlash->setAutoFillBackground(true);
    QPalette black = PnlFlash->palette();
    black.setColor(QPalette::Window, Qt::black);
    PnlFlash->setPalette(black);

    PnlRight = new QWidget(panel3);
    PnlRight->setObjectName(QStringLiteral("PnlRight"));
    PnlRight->setAutoFillBackground(true);
    PnlRight->setPalette(black);
    auto* rightLayout = new QVBoxLayout(PnlRight);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(0);
    auto* panel6 = new TKvFullPicture(PnlRight);
    panel6->SetKvLoadPicture(art(QStringLiteral("panel/title-mid.png")));
    panel6->setFixedHeight(19);
    LblProperties = new QLabel(panel6);
    LblProperties->move(12, 2);
    LblProperties->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    kvListBox1 = new TkvListBox(PnlRight);
    kvListBox1->setObjectName(QStringLiteral("kvListBox1"));
    kvListBox1->SetImageList(ImageList1);
    kvListBox1->SetItemHeight(20);
    kvListBox1->setTextElideMode(Qt::ElideMiddle);
    QPalette listPalette = kvListBox1->palette();
    listPalette.setColor(QPalette::Base, kListBlue);
    listPalette.setColor(QPalette::Text, Qt::white);
    kvListBox1->setPalette(listPalette);
    rightLayout->addWidget(panel6);
    rightLayout->addWidget(kvListBox1, 1);
    panel3->addWidget(PnlFlash);
    panel3->addWidget(PnlRight);
    panel3->setStretchFactor(0, 1);
    // The right pane starts 185 px wide, the same width ShowPanelsForCursor uses to reveal it in
    // full screen.
    panel3->setSizes({ kDesignWidth - 185, 185 });

    // The highlight follows the current row; SyncListBox blocks the box's signals, so its own
    // setCurrentRow does not loop back here.
    connect(kvListBox1, &QListWidget::currentRowChanged, this, [this](int row) { m_playlist.setHighlighted(row); });
    connect(kvListBox1, &QListWidget::itemDoubleClicked, this, [this] {
        RunGuarded([this] { m_playlist.PlayHighlighted(); });
    });
    connect(kvListBox1, &TkvListBox::OnStateChange, this, [this](int index, bool&) {
        // The box has not stored the new state yet: the model follows once it has.
        QTimer::singleShot(0, this, [this, index] {
            m_playlist.setCheck(index, static_cast<Playlist::CheckState>(kvListBox1->State(index)));
        });
    });
}

void TFrmPreviewFlash::BuildBottom()
{
    PnlBottom = new QWidget(this);
    // 105 px high; in full screen the bottom panel shows when the cursor is within 110 px of the
    // screen's bottom.
    PnlBottom->setFixedHeight(105);
    auto* bottomLayout = new QVBoxLayout(PnlBottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    bottomLayout->setSpacing(0);

    auto* picture1 = new TKvFullPicture(PnlBottom);
    picture1->SetKvLoadPicture(art(QStringLiteral("panel/strip19.png")));
    picture1->setFixedHeight(19);
    auto* fileRow = new QHBoxLayout(picture1);
    fileRow->setContentsMargins(0, 0, 0, 0);
    LblFileName = new TElidedLabel(picture1);
    LblFileName->setStyleSheet(QStringLiteral("color: yellow; background: transparent;"));
    auto* image1 = new QLabel(LblFileName);
    image1->setPixmap(art(QStringLiteral("product-16.png")));
    image1->move(3, 1);
    PnlPostion = new QLabel(picture1);
    PnlPostion->setFixedWidth(88);
    PnlPostion->setAlignment(Qt::AlignCenter);
    PnlPostion->setFrameShape(QFrame::StyledPanel);
    PnlPostion->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    fileRow->addWidget(LblFileName, 1);
    fileRow->addWidget(PnlPostion);

    auto* pnlBtm = new TKvFullPicture(PnlBottom);
    pnlBtm->SetKvLoadPicture(art(QStringLiteral("panel/bottom.png")));
    RzTrackBarSwf = new QSlider(Qt::Horizontal, pnlBtm);
    RzTrackBarSwf->setObjectName(QStringLiteral("RzTrackBarSwf"));
    RzTrackBarSwf->setMaximum(0);
    // With tracking off the value only changes on release; seeking itself runs from
    // sliderReleased.
    RzTrackBarSwf->setTracking(false);
    auto* seekStyle = new SeekBarStyle();
    // QWidget::setStyle does not take ownership, so the slider is made the style's parent and
    // deletes it.
    seekStyle->setParent(RzTrackBarSwf);
    RzTrackBarSwf->setStyle(seekStyle);
    auto* btmLayout = new QVBoxLayout(pnlBtm);
    btmLayout->setContentsMargins(8, 0, 8, 0);
    btmLayout->addWidget(RzTrackBarSwf);
    btmLayout->addStretch(1);
    RzTrackBarSwf->setFixedHeight(32);

    BtnPause = MakeButton(pnlBtm, QStringLiteral("pause"), 9, 35);
    // Made after BtnPause at the same spot, so Btnplay lies on top.
    Btnplay = MakeButton(pnlBtm, QStringLiteral("play"), 9, 35);
    BtnStop = MakeButton(pnlBtm, QStringLiteral("stop"), 67, 43);
    BtnTop = MakeButton(pnlBtm, QStringLiteral("first"), 101, 43);
    BtnLast = MakeButton(pnlBtm, QStringLiteral("last"), 121, 43);
    BtnPre = MakeButton(pnlBtm, QStringLiteral("prev"), 149, 43);
    BtnNext = MakeButton(pnlBtm, QStringLiteral("next"), 169, 43);
    BtnSoundOpen = MakeButton(pnlBtm, QStringLiteral("sound"), 199, 42);
    BtnSoundClose = MakeButton(pnlBtm, QStringLiteral("mute"), 199, 42);
    // Sound starts on, so only the open button shows.
    BtnSoundClose->hide();
    RzTrackBarSound = new QSlider(Qt::Horizontal, pnlBtm);
    RzTrackBarSound->setGeometry(223, 36, 98, 29);
    RzTrackBarSound->setObjectName(QStringLiteral("RzTrackBarSound"));
    RzTrackBarSound->setMaximum(255);
    // Faded while disabled, so that it never reads as "muted".
    FadeWhileDisabled(RzTrackBarSound);

    BlkColor = new QComboBox(pnlBtm);
    BlkColor->setGeometry(324, 42, 112, 22);
    for (const NamedColor& c : kColors) {
        QPixmap swatch(12, 12);
        swatch.fill(c.bgr == kColorNone ? QColor(Qt::transparent) : fromBgr(c.bgr));
        // Each item keeps its BGR value as data; "none" gets a transparent swatch.
        BlkColor->addItem(QIcon(swatch), QString::fromLatin1(c.name), c.bgr);
    }
    // "Custom..." is the last item; the handler recognises it by index and asks for a colour.
    BlkColor->addItem(QStringLiteral("Custom..."), kColorNone);
    ComBoxOrder = new QComboBox(pnlBtm);
    ComBoxOrder->setGeometry(449, 42, 144, 22);
    ComBoxOrder->addItems({ QStringLiteral("Play order Sequential"), QStringLiteral("Play order random"),
                            QStringLiteral("Loop play a flash file") });
    // Shows no order until ShowStoredOrder sets it from the settings.
    ComBoxOrder->setCurrentIndex(-1);
    // The longest order must show whole, whatever the font.
    ComBoxOrder->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // At least 144 x 22, and wider when the font needs more room.
    ComBoxOrder->resize(qMax(144, ComBoxOrder->sizeHint().width()), qMax(22, ComBoxOrder->sizeHint().height()));

    auto* picture3 = new TKvFullPicture(PnlBottom);
    picture3->SetKvLoadPicture(art(QStringLiteral("panel/strip10.png")));
    picture3->setFixedHeight(10);
    bottomLayout->addWidget(picture1);
    bottomLayout->addWidget(pnlBtm, 1);
    bottomLayout->addWidget(picture3);

    connect(Btnplay, &TKvImgBtn::OnClick, this, [this] { RunGuarded([this] { m_playback->BtnplayClick(); }); });
    connect(BtnPause, &TKvImgBtn::OnClick, this, [this] { RunGuarded([this] { m_playback->BtnPauseClick(); }); });
    connect(BtnStop, &TKvImgBtn::OnClick, this, [this] { RunGuarded([this] { m_playback->BtnStopClick(); }); });
    connect(BtnTop, &TKvImgBtn::OnClick, this, [this] { RunGuarded([this] { m_playlist.First(); }); });
    connect(BtnLast, &TKvImgBtn::OnClick, this, [this] { RunGuarded([this] { m_playlist.Last(); }); });
    connect(BtnPre, &TKvImgBtn::OnClick, this, [this] { RunGuarded([this] { m_playlist.Previous(); }); });
    connect(BtnNext, &TKvImgBtn::OnClick, this, [this] { RunGuarded([this] { m_playlist.Next(); }); });
    connect(RzTrackBarSound, &QSlider::valueChanged, this, [this] { RzTrackBarSoundChange(); });
    connect(BtnSoundOpen, &TKvImgBtn::OnClick, this, [this] { BtnSoundOpenClick(); });
    connect(BtnSoundClose, &TKvImgBtn::OnClick, this, [this] { BtnSoundCloseClick(); });
    connect(RzTrackBarSwf, &QSlider::sliderPressed, this, [this] { m_playback->SeekPressed(); });
    connect(RzTrackBarSwf, &QSlider::sliderReleased, this, [this] {
        // sliderPosition is where the handle stands at release.
        RunGuarded([this] { m_playback->SeekReleased(RzTrackBarSwf->sliderPosition()); });
    });
    connect(BlkColor, &QComboBox::activated, this, [this](int index) {
        quint32 bgr = BlkColor->itemData(index).toUInt();
        // The last item opens a colour dialog; Cancel or an invalid colour leaves the background
        // as it is.
        if (index == BlkColor->count() - 1) {
            QColorDialog dialog(Qt::white, this);
            ShowOnlyCloseButton(&dialog);
            dialog.setWindowTitle(QStringLiteral("Flash background Color"));
            if (dialog.exec() != QDialog::Accepted)
                return;
            const QColor chosen = dialog.selectedColor();
            if (!chosen.isValid())
                return;
            bgr = toBgr(chosen);
        }
        BlkColorChange(bgr);
    });
    // The index is captured by copy for the guarded step.
    connect(ComBoxOrder, &QComboBox::activated, this, [this](int index) { RunGuarded([=, this] { ComBoxOrderChange(index); }); });
}

void TFrmPreviewFlash::BuildMenus()
{
    PopupMenuFlash = new QMenu(this);
    FullInScreen1 = PopupMenuFlash->addAction(menuIcon(24), QStringLiteral("Full in Screen"));
    connect(FullInScreen1, &QAction::triggered, this, [this] { SetFullScreen(true); });
    PopupMenuFlash->addSeparator();
    connect(PopupMenuFlash->addAction(QStringLiteral("Play Next...")), &QAction::triggered, this,
            [this] { RunGuarded([this] { m_playlist.Next(); }); });
    connect(PopupMenuFlash->addAction(QStringLiteral("Play Previous...")), &QAction::triggered, this,
            [this] { RunGuarded([this] { m_playlist.Previous(); }); });
    connect(PopupMenuFlash->addAction(QStringLiteral("Play Top")), &QAction::triggered, this,
            [this] { RunGuarded([this] { m_playlist.First(); }); });
    connect(PopupMenuFlash->addAction(QStringLiteral("Play Last")), &QAction::triggered, this,
            [this] { RunGuarded([this] { m_playlist.Last(); }); });
    PopupMenuFlash->addSeparator();
    CaptureScreentoImage1 = PopupMenuFlash->addAction(menuIcon(25), QStringLiteral("Capture Screen to Image"));
    connect(CaptureScreentoImage1, &QAction::triggered, this,
            [this] { RunGuarded([this] { CaptureScreentoImage1Click(); }); });
    CaptureScreenToWallpaper1 = PopupMenuFlash->addMenu(QStringLiteral("Capture Screen To Wallpaper"));
    // Tags 1 to 4 follow the caption order, with a separator placed before Clear.
    int wallpaperTag = 1;
    for (const char* caption : { "Center", "Tile", "Stretch", "Clear" }) {
        if (wallpaperTag == 4)
            CaptureScreenToWallpaper1->addSeparator();
        QAction* a = CaptureScreenToWallpaper1->addAction(QString::fromLatin1(caption));
        a->setData(wallpaperTag++);
        connect(a, &QAction::triggered, this, [this, a] { RunGuarded([this, a] { Center2Click(a->data().toInt()); }); });
    }
    PopupMenuFlash->addSeparator();
    MenuExitFull = PopupMenuFlash->addAction(QStringLiteral("Exit the Full Screen"));
    // Disabled until full screen is entered; SetFullScreen switches both entries.
    MenuExitFull->setEnabled(false);
    connect(MenuExitFull, &QAction::triggered, this, [this] { SetFullScreen(false); });
    connect(PopupMenuFlash->addAction(menuIcon(16), QStringLiteral("Close")), &QAction::triggered, this,
            &QDialog::close);

    PopupMenuList = new QMenu(this);
    PopupMenuList->setObjectName(QStringLiteral("PopupMenuList"));
    // Each command gets an object name, an icon unless the index is -1, and a run through
    // RunGuarded.
    auto item = [this](QMenu* menu, const char* name, const QString& caption, int icon,
                       const std::function<void()>& command) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        if (icon >= 0)
            a->setIcon(menuIcon(icon));
        connect(a, &QAction::triggered, this, [this, command] { RunGuarded(command); });
        return a;
    };
    Playtheselectfile1 = item(PopupMenuList, "Playtheselectfile1", QStringLiteral("Play the select file"), 0,
                              [this] { m_playlist.PlayHighlighted(); });
    Edit1 = PopupMenuList->addMenu(QStringLiteral("Edit"));
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Deletetheselectfile2 = item(Edit1, "Deletetheselectfile2", QStringLiteral("Delete"), 14,
                                [this] { Deletetheselectfile2Click(); });
    Rename1 = item(Edit1, "Rename1", QStringLiteral("Rename"), 19, [this] { Rename1Click(); });
    Copyto1 = item(Edit1, "Copyto1", QStringLiteral("Copy to..."), 20, [this] { Copyto1Click(); });
    PopupMenuList->addSeparator();
    Deletetheselectfile1 = item(PopupMenuList, "Deletetheselectfile1", QStringLiteral("Remove the select file"), -1,
                                [this] {
                                    // Removes the checked entries, then refreshes the box and the
                                    // count.
                                    if (m_playlist.count() == 0)
                                        return;
                                    m_playlist.RemoveChecked();
                                    ListChanged();
                                });
    Deletethesereversefiles1 = item(PopupMenuList, "Deletethesereversefiles1", QStringLiteral("Remove All Files"), -1,
                                    [this] {
                                        m_playlist.RemoveAll();
                                        ListChanged();
                                    });
    PopupMenuList->addSeparator();
    Addanyswffiles1 = item(PopupMenuList, "Addanyswffiles1", QStringLiteral("Add any swf files"), 10,
                           [this] { Addanyswffiles1Click(); });
    LoadtheswffilesfromFolder1 = item(PopupMenuList, "LoadtheswffilesfromFolder1",
                                      QStringLiteral("Load the swf files from Folder"), 22,
                                      [this] { LoadtheswffilesfromFolder1Click(); });
    PopupMenuList->addSeparator();
    PlayorderisSequential1 = PopupMenuList->addAction(QStringLiteral("Play order Sequential..."));
    PlayorderisRandom1 = PopupMenuList->addAction(QStringLiteral("Play order Random..."));
    PlayLoop1 = PopupMenuList->addAction(QStringLiteral("Loop Play a flash file"));
    PlayorderisSequential1->setObjectName(QStringLiteral("PlayorderisSequential1"));
    PlayorderisRandom1->setObjectName(QStringLiteral("PlayorderisRandom1"));
    PlayLoop1->setObjectName(QStringLiteral("PlayLoop1"));
    // Tags 0 to 2 match Playlist::Order and are what PlayorderisSequential1Click receives.
    int tag = 0;
    for (QAction* a : { PlayorderisSequential1, PlayorderisRandom1, PlayLoop1 }) {
        a->setCheckable(true);
        a->setData(tag++);
        connect(a, &QAction::triggered, this, [this, a] {
            RunGuarded([this, a] { PlayorderisSequential1Click(a->data().toInt()); });
        });
    }
    // Sequential is checked until ShowStoredOrder applies the stored order.
    PlayorderisSequential1->setChecked(true);
    PopupMenuList->addSeparator();
    property1 = item(PopupMenuList, "property1", QStringLiteral("Properties"), 21, [this] { property1Click(); });
    kvListBox1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(kvListBox1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenuList->popup(kvListBox1->viewport()->mapToGlobal(at)); });

    PopupMenuOption = new QMenu(this);
    PopupMenuOption->setObjectName(QStringLiteral("PopupMenuOption"));
    CaptureFlashfromWebpage1 = item(PopupMenuOption, "CaptureFlashfromWebpage1",
                                    QStringLiteral("Capture Flash from Web page"), 9, [] {
                                        // The hook is read at click time, so a hook filled after
                                        // the window was built still works.
                                        if (PreviewFlashHooks().webInput)
                                            PreviewFlashHooks().webInput();
                                    });
    CaptureTemporaryInternetFlashFiles1 = item(PopupMenuOption, "CaptureTemporaryInternetFlashFiles1",
                                               QStringLiteral("Capture Temporary Internet Flash Files"), 5, [this] {
                                                   if (PreviewFlashHooks().tempInteger)
                                                       PreviewFlashHooks().tempInteger(this);
                                               });
    PopupMenuOption->addSeparator();
    Settingoptions1 = item(PopupMenuOption, "Settingoptions1", QStringLiteral("Setting options"), 17, [] {
        if (PreviewFlashHooks().dllForm)
            PreviewFlashHooks().dllForm(QStringLiteral("ShowFrmOption"));
    });
    PopupMenuOption->addSeparator();
    MakeFlashScreensaver1 = item(PopupMenuOption, "MakeFlashScreensaver1", QStringLiteral("Make Flash Screensaver(.scr)"),
                                 12, [this] { MakeFlashScreensaver1Click(0); });
    AggregateFlashFilesexe1 = item(PopupMenuOption, "AggregateFlashFilesexe1",
                                   QStringLiteral("Aggregate Flash Files(.exe)"), 11,
                                   [this] { MakeFlashScreensaver1Click(1); });
    MakeFlashWebpagehtm1 = item(PopupMenuOption, "MakeFlashWebpagehtm1", QStringLiteral("Make Flash Webpage(.htm)"), 13,
                                [this] { MakeFlashScreensaver1Click(2); });
    // These values 0, 1 and 2 match the kind each action passes to the media hook.
    MakeFlashScreensaver1->setData(0);
    AggregateFlashFilesexe1->setData(1);
    MakeFlashWebpagehtm1->setData(2);
    PopupMenuOption->addSeparator();
    Help1 = item(PopupMenuOption, "Help1", QStringLiteral("Help"), 8,
                 [this] { ShellOpen(this, GetAppPath() + QStringLiteral("help.html")); });
    Homepage1 = item(PopupMenuOption, "Homepage1", QStringLiteral("Home page"), 7,
                     [this] { ShellOpen(this, HomePageUrl()); });
    About1 = item(PopupMenuOption, "About1", QStringLiteral("About"), 18, [] {
        if (PreviewFlashHooks().dllForm)
            PreviewFlashHooks().dllForm(QStringLiteral("ShowFrmAbout"));
    });
    PopupMenuOption->addSeparator();
    Exit1 = item(PopupMenuOption, "Exit1", QStringLiteral("Exit"), 16, [this] { close(); });
    // Enabling is worked out again each time the menu opens, since hooks can be filled later.
    connect(PopupMenuOption, &QMenu::aboutToShow, this, &TFrmPreviewFlash::UpdateOptionCommands);
    UpdateOptionCommands();
    BtnOption->setMenu(PopupMenuOption);
}

void TFrmPreviewFlash::UpdateOptionCommands()
{
    const TFrmPreviewFlashHooks& hooks = PreviewFlashHooks();
    CaptureFlashfromWebpage1->setEnabled(bool(hooks.webInput));
    CaptureTemporaryInternetFlashFiles1->setEnabled(bool(hooks.tempInteger));
    Settingoptions1->setEnabled(bool(hooks.dllForm));
    About1->setEnabled(bool(hooks.dllForm));
    for (QAction* a : { MakeFlashScreensaver1, AggregateFlashFilesexe1, MakeFlashWebpagehtm1 })
        a->setEnabled(bool(hooks.media));
}

void TFrmPreviewFlash::SetButtonHints()
{
    BlkColor->setToolTip(QStringLiteral("Flash background Color"));
    BtnLast->setToolTip(QStringLiteral("Play Last"));
    BtnNext->setToolTip(QStringLiteral("Play Next"));
    BtnPause->setToolTip(QStringLiteral("Pause"));
    Btnplay->setToolTip(QStringLiteral("Play"));
    BtnPre->setToolTip(QStringLiteral("Play Previous"));
    BtnSoundClose->setToolTip(QStringLiteral("Sound Mute"));
    BtnSoundOpen->setToolTip(QStringLiteral("Sound Open"));
    BtnStop->setToolTip(QStringLiteral("Stop"));
    BtnTop->setToolTip(QStringLiteral("Play Top"));
    RzTrackBarSound->setToolTip(QStringLiteral("Volume Control"));
}

// ---- Showing ----

void TFrmPreviewFlash::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // FormShow runs on the first showing only; the refit below follows every showing.
    if (!m_shownOnce) {
        m_shownOnce = true;
        FormShow();
    }
    // Deferred so the layout has settled before the movie is sized.
    QTimer::singleShot(0, this, [this] { PnlFlashResize(); });
}

void TFrmPreviewFlash::RunGuarded(const std::function<void()>& step)
{
    try {
        step();
    } catch (const std::exception& e) {
        // As every handler: the error box, and only this handler ends.
        ShowMsg(1, QString::fromUtf8(e.what()));
    }
}

void TFrmPreviewFlash::FormShow()
{
    // Synced before playing, so the box lists the entries even when the play step throws.
    SyncListBox();
    // A failing step ends the first showing there; the window stays.
    RunGuarded([this] {
        m_playback->PlayFirst();
        SyncListBox();
        LoadSettings();
        // The poll starts only when there is something to play.
        if (m_playlist.count() > 0)
            m_playback->StartPoll();
        UpdateFileCount();
    });
}

void TFrmPreviewFlash::LoadSettings()
{
    Lbltitle->setText(AppTitle());
    Lbltitle->adjustSize();
    // "1" means full screen; TimerControl applies it after the window is up.
    FFullScreen = ReadConfig(QStringLiteral("Preview"), QStringLiteral("IsMax")) == QLatin1String("1");
    if (FFullScreen)
        TimerControl.start();
    ShowStoredOrder();
}

void TFrmPreviewFlash::UpdateFileCount()
{
    LblProperties->setText(m_playlist.countCaption());
    LblProperties->adjustSize();
}

void TFrmPreviewFlash::ListChanged()
{
    SyncListBox();
    UpdateFileCount();
}

// ---- Playlist commands ----

void TFrmPreviewFlash::Addanyswffiles1Click()
{
    // Refreshed only when the list grew.
    if (m_commands->AddFiles())
        ListChanged();
}

void TFrmPreviewFlash::LoadtheswffilesfromFolder1Click()
{
    // Refreshed whatever AddFolder returns.
    m_commands->AddFolder();
    ListChanged();
}

void TFrmPreviewFlash::Deletetheselectfile2Click()
{
    if (m_commands->DeleteHighlighted())
        ListChanged();
}

void TFrmPreviewFlash::Rename1Click()
{
    m_commands->RenameHighlighted();
    // A rename keeps the count, so SyncListBox updates the texts in place.
    SyncListBox();
}

void TFrmPreviewFlash::Copyto1Click()
{
    m_commands->CopyHighlightedTo();
}

void TFrmPreviewFlash::property1Click()
{
    m_commands->ShowProperties();
}

void TFrmPreviewFlash::DropFiles(const QStringList& droppedPaths)
{
    if (m_commands->AddDropped(droppedPaths))
        ListChanged();
}

void TFrmPreviewFlash::MakeFlashScreensaver1Click(int tag)
{
    // Without a media hook, the movie is not unloaded and nothing happens.
    if (!PreviewFlashHooks().media)
        return;
    const QStringList paths = m_commands->TakeCheckedForBuilder();
    PreviewFlashHooks().media(tag, paths, this);
}

void TFrmPreviewFlash::dragEnterEvent(QDragEnterEvent* event)
{
    // Any URLs are accepted here; dropEvent keeps the local files, and AddDropped picks the .swf
    // files.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TFrmPreviewFlash::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TFrmPreviewFlash::dropEvent(QDropEvent* event)
{
    QStringList dropped;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            dropped << url.toLocalFile(); // whole, however long
    }
    event->acceptProposedAction();
    RunGuarded([this, dropped] { DropFiles(dropped); });
}

void TFrmPreviewFlash::SyncListBox()
{
    const QSignalBlocker block(kvListBox1);
    // Rebuilt only when the counts differ; otherwise each row is updated in place below.
    if (kvListBox1->count() != m_playlist.count()) {
        kvListBox1->clear();
        for (const Playlist::Entry& e : m_playlist.entries())
            kvListBox1->addItem(e.name);
    }
    for (int i = 0; i < m_playlist.count(); ++i) {
        const Playlist::Entry& e = m_playlist.entry(i);
        kvListBox1->item(i)->setText(e.name);
        kvListBox1->item(i)->setToolTip(e.name);
        kvListBox1->SetImageIndex(i, e.picture);
        // Only changed check states are written back.
        if (kvListBox1->State(i) != e.check)
            kvListBox1->SetState(i, e.check);
    }
    const int highlighted = m_playlist.highlighted();
    // A highlight outside the box clears the current row.
    kvListBox1->setCurrentRow(highlighted >= 0 && highlighted < kvListBox1->count() ? highlighted : -1);
}

// ---- Play order ----

void TFrmPreviewFlash::ApplyOrderChecks(int order)
{
    PlayorderisSequential1->setChecked(order == Playlist::Sequential);
    PlayorderisRandom1->setChecked(order == Playlist::Random);
    PlayLoop1->setChecked(order == Playlist::LoopOne);
}

void TFrmPreviewFlash::PlayorderisSequential1Click(int tag)
{
    // All checks are cleared first, so a rejected tag leaves none checked; the combo is updated
    // because the menu is the source here.
    ApplyOrderChecks(-1);
    ComBoxOrder->setCurrentIndex(tag >= 0 && tag < ComBoxOrder->count() ? tag : -1);
    if (Playlist::StoreOrder(tag))
        ApplyOrderChecks(tag);
}

void TFrmPreviewFlash::ComBoxOrderChange(int index)
{
    ApplyOrderChecks(-1);
    // The combo is the source here, so only the menu checks follow it.
    if (Playlist::StoreOrder(index))
        ApplyOrderChecks(index);
}

void TFrmPreviewFlash::ShowStoredOrder()
{
    ApplyOrderChecks(-1);
    const int order = Playlist::StoredOrder();
    ComBoxOrder->setCurrentIndex(order >= 0 && order < ComBoxOrder->count() ? order : -1);
    ApplyOrderChecks(order);
}

// ---- Background ----

void TFrmPreviewFlash::BlkColorChange(quint32 color)
{
    // kColorNone leaves the movie's own background.
    if (color == kColorNone)
        return;
    if (m_movie.setBackgroundColor)
        m_movie.setBackgroundColor(color);
}

// ---- Full screen ----

void TFrmPreviewFlash::SetFullScreen(bool on)
{
    FModeSwitched = true;
    FFullScreen = on;
    // Guards changeEvent: showFullScreen and showNormal raise state changes that must not start
    // another switch.
    m_switching = true;
    if (on) {
        // Bounds are saved only from a windowed state, so leaving full screen restores the
        // windowed geometry.
        if (!isFullScreen())
            m_savedBounds = geometry();
        showFullScreen();
    } else if (isFullScreen() || isMaximized()) {
        showNormal();
        if (m_savedBounds.isValid())
            setGeometry(m_savedBounds);
    }
    m_switching = false;
    // The panels hide in full screen; TimerPnl then shows the bottom and right panels by the
    // cursor.
    PnlBottom->setVisible(!on);
    PnlTop->setVisible(!on);
    PnlRight->setVisible(!on);
    FullInScreen1->setEnabled(!on);
    MenuExitFull->setEnabled(on);
    if (on)
        TimerPnl.start();
    else
        TimerPnl.stop();
    FocusMovie();
}

void TFrmPreviewFlash::TimerPnlTimer()
{
    TimerPnl.stop();
    const QScreen* screen = this->screen();
    ShowPanelsForCursor(QCursor::pos(), screen ? screen->geometry() : QRect());
    // Keeps polling only while full screen.
    if (FFullScreen)
        TimerPnl.start();
}

void TFrmPreviewFlash::ShowPanelsForCursor(const QPoint& cursor, const QRect& screen)
{
    // The screen the player is on, wherever it stands in the desktop (a second monitor).
    const int bottom = screen.y() + screen.height();
    const int right = screen.x() + screen.width();
    // For a 1920 x 1080 screen at (1920, 0): bottom is 1080 and right is 3840, so the bottom panel
    // shows below y 970 and the right one past x 3655.
    PnlBottom->setVisible(cursor.y() > bottom - 110);
    PnlRight->setVisible(cursor.x() > right - 185);
}

void TFrmPreviewFlash::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // The maximize button enters full screen instead.
    if (event->type() == QEvent::WindowStateChange && !m_switching && (windowState() & Qt::WindowMaximized)
        && !FFullScreen) {
        // Deferred so the switch runs after the state change has finished.
        QTimer::singleShot(0, this, [this] { SetFullScreen(true); });
    }
}

void TFrmPreviewFlash::EscapePressed()
{
    // Only the flag changes here; TimerControl applies it from the event loop.
    FFullScreen = false;
    TimerControl.start();
}

void TFrmPreviewFlash::keyPressEvent(QKeyEvent* event)
{
    // Esc leaves full screen; it never closes the player as it would close a dialog.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        EscapePressed();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFrmPreviewFlash::PnlFlashResize()
{
    if (!FFlash)
        return;
    // The movie and the message both fill the panel, and zoom(100) fits the movie to the new size.
    FFlash->setGeometry(PnlFlash->rect());
    LblStageMessage->setGeometry(PnlFlash->rect());
    m_movie.control->zoom(100);
    FocusMovie();
    FFlash->update();
}

void TFrmPreviewFlash::FocusMovie()
{
    // Focus goes only to a visible movie.
    if (FFlash && FFlash->isVisible())
        FFlash->setFocus(Qt::OtherFocusReason);
}

bool TFrmPreviewFlash::eventFilter(QObject* watched, QEvent* event)
{
    // Refits whenever PnlFlash changes size, including splitter drags and full-screen switches.
    if (watched == PnlFlash && event->type() == QEvent::Resize)
        PnlFlashResize();
    return QDialog::eventFilter(watched, event);
}
