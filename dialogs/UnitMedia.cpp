/*
 * Lists downloaded flash movies with thumbnails and copies the ones the user picks into a folder.
 * On first show the list file in the download folder is read, and each new path is loaded into the
 * flash control while its panel has thumbnail size, so that a frame can be rendered into a framed
 * 96 × 72 thumbnail held by the image list. Picking a row enlarges the panel and plays that movie
 * as a preview. Saving copies the checked files, or the current one when none is checked, asking
 * before each overwrite. done unloads the movie and deletes the download folder however the dialog
 * closes.
 */
#include "dialogs/UnitMedia.h"

#include "control/ImgList.h"
#include "control/KvFullPicture.h"
#include "control/MyFlash.h"
#include "control/cmpGFXListBox.h"
#include "control/kvURLLabel.h"
#include "shared/CaptureFiles.h"
#include "shared/Errors.h"
#include "shared/Prompts.h"
#include "shared/Share.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>

namespace {

// Size of every thumbnail; the image list, the frame image and the panel size used while rendering
// thumbnails all use it.
constexpr int kThumbWidth = 96;
constexpr int kThumbHeight = 72;
const QColor kThumbTransparent(0, 128, 128);

// The dark frame around the preview, like the screen of a small television.
QPixmap televisionFrame(const QSize& size)
{
    // Outer outline inset by 1 so the 2 pixel pen is not clipped; the inner line sits on half
    // pixels so its 1 pixel pen covers whole pixels. For 175 × 133 the rectangles are (1, 1, 173,
    // 131) and (5.5, 5.5, 164, 122).
    QPixmap pix(size);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(23, 63, 90), 2));
    p.setBrush(QColor(58, 127, 174));
    p.drawRoundedRect(QRectF(1, 1, size.width() - 2, size.height() - 2), 8, 8);
    p.setPen(QPen(QColor(234, 244, 251), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(5.5, 5.5, size.width() - 11, size.height() - 11), 4, 4);
    return pix;
}

QPushButton* flatButton(QWidget* parent, const char* name, const QString& caption, const QString& icon,
                        const QRect& geometry)
{
    auto* b = new QPushButton(QIcon(icon), caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setFlat(true);
    b->setGeometry(geometry);
    // Not auto default, so Enter keeps going to BtnSave.
    b->setAutoDefault(false);
    return b;
}

} // namespace

// Text before the first dot of the file name. Example: "clip.v2.swf" gives "clip"; a name with no
// dot gives an empty string, as does ".swf".
QString FileTitle(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.left(dot);
}

// Without a frame a white 96 × 72 canvas is used. The picture is scaled into the frame less a 2
// pixel border: for 96 × 72 that is (2, 2, 92, 68). A frame narrower or lower than 5 pixels leaves
// no valid inside, and the frame comes back without the picture.
QImage MakeThumbnail(const QImage& frame, const QImage& picture)
{
    QImage result = frame.isNull() ? QImage(kThumbWidth, kThumbHeight, QImage::Format_RGB32)
                                   : frame.convertToFormat(QImage::Format_RGB32);
    if (frame.isNull())
        result.fill(Qt::white);
    const QRect inside(2, 2, result.width() - 4, result.height() - 4);
    if (!picture.isNull() && inside.isValid()) {
        QPainter p(&result);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(inside, picture);
    }
    return result;
}

// Title bar with system menu and close button only; combined with the fixed size the box cannot be
// resized.
TFrmMedia::TFrmMedia(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                  | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FrmMedia"));
    setWindowTitle(QStringLiteral("OruSoft Quillmoor"));
    setFixedSize(594, 420);

    KvFullPicture1 = new TKvFullPicture(this);
    KvFullPicture1->setObjectName(QStringLiteral("KvFullPicture1"));
    // Covers the whole dialog; every other control is a child of it ("face"), so its picture stays
    // behind them.
    KvFullPicture1->setGeometry(rect());
    KvFullPicture1->SetKvLoadPicture(QPixmap(QStringLiteral(":/art/panel/background.png")));
    QWidget* face = KvFullPicture1;

    Image5 = new QLabel(face);
    Image5->setObjectName(QStringLiteral("Image5"));
    Image5->setGeometry(16, 8, 48, 48);
    Image5->setPixmap(QPixmap(QStringLiteral(":/art/product-48.png")));

    LblTitle = new QLabel(QStringLiteral("Download Flash File"), face);
    LblTitle->setObjectName(QStringLiteral("LblTitle"));
    QFont titleFont(QStringLiteral("Verdana"));
    titleFont.setPixelSize(19);
    titleFont.setBold(true);
    LblTitle->setFont(titleFont);
    // Raised text: a light copy one pixel up and left of the dark one.
    LblTitle->setStyleSheet(QStringLiteral("color: #173f5a;"));
    auto* shadow = new QLabel(LblTitle->text(), face);
    shadow->setFont(titleFont);
    shadow->setStyleSheet(QStringLiteral("color: white;"));
    shadow->move(75, 19);
    shadow->adjustSize();
    LblTitle->move(76, 20);
    LblTitle->adjustSize();
    // The white copy was created after LblTitle and would stack above it; raising puts the dark
    // text back on top.
    LblTitle->raise();

    kvURLLabel1 = new TkvURLLabel(face);
    kvURLLabel1->setObjectName(QStringLiteral("kvURLLabel1"));
    kvURLLabel1->SetFontLinkColor(Qt::blue);
    kvURLLabel1->SetFontHoverColor(Qt::red);
    kvURLLabel1->SetURL(HomePageUrl());
    kvURLLabel1->SetCaption(QStringLiteral("Quillmoor home page"));
    kvURLLabel1->setToolTip(HomePageUrl());
    // Right-aligned with a 16 pixel margin, using the width the caption has given the label.
    kvURLLabel1->move(594 - 16 - kvURLLabel1->width(), 30);

    RzGroupBox1 = new QGroupBox(QStringLiteral("Select the flash animations then click save "), face);
    RzGroupBox1->setObjectName(QStringLiteral("RzGroupBox1"));
    RzGroupBox1->setGeometry(16, 62, 562, 22);
    RzGroupBox1->setFlat(true);
    RzGroupBox1->setStyleSheet(QStringLiteral(
        "QGroupBox { border: none; border-top: 1px solid navy; background: rgb(254, 213, 86); margin-top: 0px; }"
        "QGroupBox::title { subcontrol-origin: padding; left: 6px; top: 3px; color: navy; font-weight: bold; }"));

    // Parented to the dialog; list rows refer to its images only by index through SetImageIndex.
    ImgLstMedia = new TImageList(kThumbWidth, kThumbHeight, this);
    kvListBox1 = new TkvListBox(face);
    kvListBox1->setObjectName(QStringLiteral("kvListBox1"));
    kvListBox1->setGeometry(16, 92, 249, 264);
    kvListBox1->SetImageList(ImgLstMedia);
    kvListBox1->SetItemHeight(76);
    connect(kvListBox1, &QListWidget::itemClicked, this, &TFrmMedia::kvListBox1Click);
    // Both signals lead to the preview, so mouse clicks and keyboard moves alike show the row's
    // movie.
    connect(kvListBox1, &QListWidget::currentRowChanged, this, &TFrmMedia::kvListBox1Click);

    ImageTv = new QLabel(face);
    ImageTv->setObjectName(QStringLiteral("ImageTv"));
    ImageTv->setGeometry(344, 104, 175, 133);
    ImageTv->setPixmap(televisionFrame(ImageTv->size()));

    PnlTV = new QWidget(face);
    PnlTV->setObjectName(QStringLiteral("PnlTV"));
    PnlTV->setAutoFillBackground(true);
    QPalette tv = PnlTV->palette();
    tv.setColor(QPalette::Window, QColor(59, 110, 165));
    PnlTV->setPalette(tv);
    // Sits 10 pixels inside ImageTv on each side, filling the area within the drawn frame.
    PnlTV->setGeometry(354, 114, 155, 113);

    // Child of PnlTV, so resizing PnlTV and then FFlash sets the size the movie shows and renders
    // at.
    FFlash = new TMyFlash(TMyFlashHost::MediaSelect, PnlTV);
    FFlash->setObjectName(QStringLiteral("FFlash"));
    FFlash->SetQuality(1);

    BtnSelect = flatButton(face, "BtnSelect", QStringLiteral("Select all files"), QStringLiteral(":/art/menu/10.png"),
                           { 300, 268, 136, 28 });
    connect(BtnSelect, &QPushButton::clicked, this, &TFrmMedia::BtnSelectClick);
    BtnUnSelect = flatButton(face, "BtnUnSelect", QStringLiteral("Clear All Select"),
                             QStringLiteral(":/art/menu/14.png"), { 442, 268, 136, 28 });
    connect(BtnUnSelect, &QPushButton::clicked, this, &TFrmMedia::BtnUnSelectClick);

    Label1 = new QLabel(QStringLiteral("Save Path:"), face);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(16, 372);
    Label1->adjustSize();

    EdtPath = new QLineEdit(face);
    EdtPath->setObjectName(QStringLiteral("EdtPath"));
    // Read-only: the path changes only through the folder button.
    EdtPath->setReadOnly(true);
    EdtPath->setGeometry(90, 368, 300, 24);
    EdtPathButton = EdtPath->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
    EdtPathButton->setObjectName(QStringLiteral("EdtPathButton"));
    EdtPathButton->setToolTip(QStringLiteral("Choose a folder"));
    connect(EdtPathButton, &QAction::triggered, this, &TFrmMedia::EdtPathButtonClick);

    QFont bold = font();
    bold.setBold(true);
    BtnSave = new QPushButton(QStringLiteral("&Save files"), face);
    BtnSave->setObjectName(QStringLiteral("BtnSave"));
    BtnSave->setFont(bold);
    BtnSave->setStyleSheet(QStringLiteral("QPushButton { background: rgb(255, 128, 0); color: white; "
                                          "border: 1px solid #8a4500; border-radius: 3px; padding: 3px; }"
                                          "QPushButton:pressed { background: rgb(220, 100, 0); }"));
    BtnSave->setGeometry(402, 366, 84, 28);
    // Default, so Enter saves; the flat buttons and Cancel are not auto default.
    BtnSave->setDefault(true);
    connect(BtnSave, &QPushButton::clicked, this, &TFrmMedia::BtnSaveClick);

    BtnCancel = new QPushButton(QStringLiteral("&Cancel"), face);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    BtnCancel->setFont(bold);
    BtnCancel->setGeometry(494, 366, 84, 28);
    BtnCancel->setAutoDefault(false);
    connect(BtnCancel, &QPushButton::clicked, this, &TFrmMedia::BtnCancelClick);

    Panel1 = new QWidget(face);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setAutoFillBackground(true);
    QPalette strip = Panel1->palette();
    strip.setColor(QPalette::Window, QColor(0, 128, 192));
    Panel1->setPalette(strip);
    // An 8 pixel coloured strip along the bottom edge.
    Panel1->setGeometry(0, 412, 594, 8);

    ImgMidea = QImage(QStringLiteral(":/art/thumb-frame-96x72.bmp"));
    // Holds the most recent thumbnail built by AddThumbnail.
    ImageTmp = QImage(kThumbWidth, kThumbHeight, QImage::Format_RGB32);

    // FormCreate
    kvListBox1->SetCheckWidth(13);
    // Thumbnail size while the list loads, so each rendered frame already has 96 × 72 pixels;
    // kvListBox1Click later switches to the preview size.
    PnlTV->resize(kThumbWidth, kThumbHeight);
    FFlash->setGeometry(0, 0, PnlTV->width(), PnlTV->height());
    EdtPath->setText(ReadConfig(QStringLiteral("SaveFile"), QStringLiteral("SavePath")));

    // Centred after setFixedSize, so rect() has the final size.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TFrmMedia::~TFrmMedia() = default;

void TFrmMedia::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // showEvent comes again each time the dialog is shown anew; the flag loads the list only once.
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

void TFrmMedia::FormShow()
{
    PnlTV->resize(kThumbWidth, kThumbHeight);
    FFlash->resize(PnlTV->size());
    LoadDownloadedFiles();
    // With no movies there is nothing to preview, so the flash control is hidden.
    if (kvListBox1->count() == 0) {
        FFlash->hide();
        return;
    }
    kvListBox1->setCurrentRow(0);
    // Called directly because setCurrentRow(0) emits nothing when row 0 is already current, and
    // the preview must still be enlarged and started.
    kvListBox1Click();
}

void TFrmMedia::LoadDownloadedFiles()
{
    const QString list = DownloadFolder() + DownloadListFileName();
    // A missing list file leaves the list empty.
    if (!QFile::exists(list))
        return;
    for (const QString& path : ReadTextLines(list))
        AddMediaItem(path);
}

void TFrmMedia::AddMediaItem(const QString& path)
{
    // Paths are compared case-insensitively and a repeat is skipped, so FFiles[i] always belongs
    // to list row i.
    if (FFiles.contains(path, Qt::CaseInsensitive))
        return;
    FFiles << path;
    ShowMediaItem(path, FileTitle(path));
}

void TFrmMedia::ShowMediaItem(const QString& path, const QString& title)
{
    FFlash->SetMovie(path);
    FFlash->Play();
    FFlash->Zoom(100);
    if (FFlash->ReadyState() == 4)
        FFlash->GotoFrame(FFlash->TotalFrames() / 2 - 1);
    AddThumbnail(title);
}

void TFrmMedia::AddThumbnail(const QString& title)
{
    // Renders what the control shows at its current size, which FormShow has set to the thumbnail
    // size.
    const QImage picture = FFlash->RenderToImage(FFlash->size());
    // The frame is scaled to the thumbnail size; a null frame is passed on as null so
    // MakeThumbnail draws onto white.
    ImageTmp = MakeThumbnail(ImgMidea.isNull() ? ImgMidea : ImgMidea.scaled(kThumbWidth, kThumbHeight), picture);
    ImgLstMedia->AddMasked(ImageTmp, kThumbTransparent);
    kvListBox1->addItem(title);
    const int item = kvListBox1->count() - 1;
    kvListBox1->SetChecked(item, false);
    // The row points at the image just added, which keeps rows and images paired one to one.
    kvListBox1->SetImageIndex(item, ImgLstMedia->Count() - 1);
}

void TFrmMedia::kvListBox1Click()
{
    try {
        // Preview size, the area inside the drawn TV frame.
        PnlTV->resize(155, 113);
        FFlash->resize(PnlTV->size());
        FFlash->show();
        FFlash->Zoom(100);
        FFlash->setFocus();
        // Focus ends on the list so arrow keys keep moving through the rows.
        kvListBox1->setFocus();
        const int row = kvListBox1->currentRow();
        // A row of -1 (no current row) or beyond FFiles shows nothing new.
        if (row < 0 || row >= FFiles.size())
            return;
        if (QFileInfo::exists(FFiles[row])) {
            // The movie is reloaded only when another row was picked; picking the same row again
            // replays it.
            if (FFlash->Movie() != FFiles[row])
                FFlash->SetMovie(FFiles[row]);
            FFlash->Zoom(100);
            FFlash->Play();
        } else {
            // A file gone from disk unloads the control, leaving the preview empty.
            FFlash->SetMovie(TShockwaveFlash::UnloadPath());
        }
    } catch (...) {
        // A movie the control cannot show leaves the preview empty.
    }
}

void TFrmMedia::BtnSelectClick()
{
    for (int i = 0; i < kvListBox1->count(); ++i)
        kvListBox1->SetChecked(i, true);
}

void TFrmMedia::BtnUnSelectClick()
{
    for (int i = 0; i < kvListBox1->count(); ++i)
        kvListBox1->SetChecked(i, false);
}

void TFrmMedia::EdtPathButtonClick()
{
    const QString current = EdtPath->text().trimmed();
    // The chooser starts in the current path only when it is an existing folder.
    const QString start = !current.isEmpty() && QFileInfo(current).isDir() ? current : QString();
    const QString chosen = prompts().chooseFolder(this, QStringLiteral("Select the folder to save into"), start);
    if (!chosen.isEmpty())
        EdtPath->setText(chosen);
}

// Returns false only when the copy fails. A file the user chose not to replace counts as done: it
// returns true with skipped set, so it is not reported as a failure.
bool TFrmMedia::SaveItem(int index, const QString& folder, const QString& questionStart, bool& skipped)
{
    const QString name = QFileInfo(FFiles[index]).fileName();
    const QString target = AddBackslash(folder) + name;
    skipped = false;
    if (QFileInfo::exists(target)
        && prompts().question(this, Prompts::Icon::Question, QStringLiteral("Confirm"), questionStart + name + QLatin1Char('?'))
            != Prompts::Answer::Yes) {
        skipped = true;
        return true;
    }
    return CopyReplacing(FFiles[index], target);
}

void TFrmMedia::BtnSaveClick()
{
    // Nothing to save: the dialog closes at once, and done deletes the download folder.
    if (kvListBox1->count() == 0) {
        accept();
        return;
    }
    QString folder = EdtPath->text();
    // An empty or non-existent path asks for a folder; cancelling the chooser leaves the dialog
    // open.
    if (folder.trimmed().isEmpty() || !QFileInfo(folder).isDir()) {
        folder = prompts().chooseFolder(this, QStringLiteral("Select the folder to save into"), QString());
        if (folder.isEmpty())
            return;
    }
    // done deletes the download folder, so copies saved inside it would be lost.
    if (InsideDownloadFolder(folder)) {
        ShowMsg(2, QStringLiteral("The download folder is deleted when this window closes. "
                                  "Please choose another folder for your files."));
        return;
    }
    try {
        RememberSaveFolder(folder);
    } catch (const EQuillmoorError& e) {
        // An error while storing the folder is shown and the dialog stays open without saving.
        ShowMsg(1, e.message());
        return;
    }

    QStringList failed;
    bool anyChecked = false;
    bool skipped = false;
    // Bounded by both counts, so a row without a matching entry in FFiles is never read.
    for (int i = 0; i < kvListBox1->count() && i < FFiles.size(); ++i) {
        if (!kvListBox1->Checked(i))
            continue;
        anyChecked = true;
        if (!SaveItem(i, folder, QStringLiteral("Do you replace to the "), skipped))
            failed << QFileInfo(FFiles[i]).fileName();
    }
    // With no box checked, only the current row is saved, asked with a slightly different wording.
    if (!anyChecked) {
        const int row = kvListBox1->currentRow();
        if (row >= 0 && row < FFiles.size() && !SaveItem(row, folder, QStringLiteral("Do you replace to "), skipped))
            failed << QFileInfo(FFiles[row]).fileName();
    }
    if (!failed.isEmpty()) {
        // The download folder goes when the dialog closes: stay open so that nothing is lost.
        ShowMsg(1, QStringLiteral("These files could not be saved into %1:\n%2\n\nChoose another folder and save again.")
                       .arg(folder, failed.join(QLatin1Char('\n'))));
        return;
    }
    accept();
}

void TFrmMedia::BtnCancelClick()
{
    reject();
}

// accept and reject both end here, and so do Escape and the close button through reject, so this
// cleanup runs on every close. The movie is unloaded before the folder is deleted.
void TFrmMedia::done(int result)
{
    // However the dialog closes, the download folder goes with it.
    FFlash->SetMovie(TShockwaveFlash::UnloadPath());
    DeleteDir(DownloadFolder());
    QDialog::done(result);
}
