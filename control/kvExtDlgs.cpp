/*
 * An open-file dialog for images, Flash movies and videos that adds a preview column beside the
 * standard file controls. The kind of a file comes from its extension through MediaKindTable.
 * TMediaPreview decides what to show and drives the dialog through the TMediaPreviewView interface
 * the dialog implements. Each currentChanged of the file dialog reaches
 * TMediaPreview::SelectionChanged through DoSelectionChange; showing the dialog resets the
 * preview, and closing it stops the preview. Failures from the paint panel and the media player
 * come back through PaintFailed and PreviewFailed, which fall back to the none caption.
 */
#include "control/kvExtDlgs.h"

#include "shared/Prompts.h"

#include "control/MyFlash.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QMediaPlayer>
#include <QPainter>
#include <QShowEvent>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <QVideoWidget>

#include <stdexcept>

// ---- Kinds of files ----

const std::vector<TMediaKindRow>& MediaKindTable()
{
    // Built once, on the first call; extensions are lower case with their leading dot, matching
    // what FFileKind compares against.
    static const std::vector<TMediaKindRow> table = {
        { ".gif", "Image" }, { ".jpg", "Image" }, { ".jpeg", "Image" }, { ".bmp", "Image" },
        { ".swf", "Flash" },
        { ".avi", "Movie" }, { ".asf", "Movie" }, { ".mpg", "Movie" }, { ".mpeg", "Movie" },
        { ".wm", "Movie" }, { ".wmv", "Movie" },
    };
    return table;
}

QString FFileKind(const QString& fileName)
{
    // The extension is what follows the last dot of the name, not of a folder on the way.
    const QString name = QFileInfo(fileName).fileName();
    // A name without a dot has no kind. For "C:/a.b/Photo.JPG" the name is "Photo.JPG", the
    // extension ".jpg", the kind Image; the dot in the folder is never seen.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return QString();
    // Lower-casing makes the match case-insensitive.
    const QString ext = name.mid(dot).toLower();
    for (const TMediaKindRow& row : MediaKindTable()) {
        if (ext == QLatin1String(row.extension))
            return QLatin1String(row.kind);
    }
    return QString();
}

// ---- TMediaPreview ----

TMediaPreview::TMediaPreview(TMediaPreviewView& view)
    : FView(view)
{
}

void TMediaPreview::Reset()
{
    // Forgetting the last file lets the next SelectionChanged start a preview even for the same
    // name.
    FView.ClearPicture();
    FLastFile.clear();
    FLastKind.clear();
    FView.SetPanelCaption(NoneCaption());
}

void TMediaPreview::SelectionChanged(const QString& fileName)
{
    if (fileName == FLastFile)
        return; // the preview on show keeps running
    const QString kind = FFileKind(fileName);
    // The old preview stops before anything new starts; the new name is remembered even when the
    // file is missing, so choosing it again does nothing.
    FView.StopPreviews();
    FLastFile = fileName;
    FLastKind.clear();
    if (fileName.isEmpty() || !QFileInfo::exists(fileName))
        return;

    FView.SetPictureLabel(fileName);
    FView.SetPanelCaption(QString());
    // The kind is set before the show call, so a failure reported during or after it finds a
    // preview to end.
    FLastKind = kind;
    // A kind outside the table keeps shown true: the file is named, the caption is empty and no
    // picture appears.
    bool shown = true;
    if (kind == QLatin1String("Image"))
        shown = FView.ShowImage(fileName);
    else if (kind == QLatin1String("Flash"))
        shown = FView.ShowFlash(fileName);
    else if (kind == QLatin1String("Movie"))
        shown = FView.ShowMovie(fileName);
    if (!shown)
        ShowNone();
}

void TMediaPreview::PreviewFailed()
{
    // A failure arriving once nothing is being previewed, after a close or a fallback, is ignored.
    if (FLastKind.isEmpty())
        return;
    FView.StopPreviews();
    ShowNone();
}

void TMediaPreview::PaintFailed()
{
    // Only the picture and caption change; the kind stays and the label still names the file.
    FView.ClearPicture();
    FView.SetPanelCaption(InvalidImageCaption());
}

void TMediaPreview::Close()
{
    FView.StopPreviews();
    FLastKind.clear();
}

void TMediaPreview::ShowNone()
{
    FLastKind.clear();
    FView.SetPictureLabel(QString());
    FView.SetPreviewButtonEnabled(false);
    FView.ClearPicture();
    FView.SetPanelCaption(NoneCaption());
}

// ---- TSilentPaintPanel ----

TSilentPaintPanel::TSilentPaintPanel(QWidget* parent)
    : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
}

void TSilentPaintPanel::SetCaption(const QString& caption)
{
    FCaption = caption;
    update();
}

void TSilentPaintPanel::SetPicture(const QImage& picture)
{
    FPicture = picture;
    update();
}

void TSilentPaintPanel::SetPictureShown(bool shown)
{
    FPictureShown = shown;
    // Hiding the picture also releases the image held for it.
    if (!shown)
        FPicture = QImage();
    update();
}

void TSilentPaintPanel::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    bool failed = false;
    // Any exception from PaintContent, which throws on a picture it cannot fit or scale, switches
    // the panel to the invalid-image caption instead of leaving the paint event.
    try {
        QPainter painter(this);
        PaintContent(painter);
    } catch (...) {
        failed = true;
    }
    if (!failed)
        return;
    // The picture is dropped so the next paint cannot fail the same way; a new painter is needed
    // because the first ended with the try block.
    FPictureShown = false;
    FPicture = QImage();
    FCaption = TMediaPreview::InvalidImageCaption();
    QPainter painter(this);
    painter.drawText(contentsRect(), Qt::AlignCenter | Qt::TextWordWrap, FCaption);
    if (OnPaintFailed)
        OnPaintFailed();
}

void TSilentPaintPanel::PaintContent(QPainter& painter)
{
    const QRect area = contentsRect();
    if (FPictureShown && !FPicture.isNull()) {
        // Proportional and stretched: as large as fits, small pictures grow too; centred.
        const QSize fitted = FPicture.size().scaled(area.size(), Qt::KeepAspectRatio);
        // An area too small to hold anything gives an empty size, which becomes the paint failure.
        if (fitted.isEmpty())
            throw std::runtime_error("picture does not fit");
        const QImage scaled = FPicture.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (scaled.isNull())
            throw std::runtime_error("picture cannot be drawn");
        QRect place(QPoint(0, 0), fitted);
        place.moveCenter(area.center());
        painter.drawImage(place, scaled);
        return;
    }
    if (!FCaption.isEmpty())
        painter.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, FCaption);
}

// ---- TOpenMediaDialog ----

TOpenMediaDialog::TOpenMediaDialog(QWidget* parent)
    : QFileDialog(parent)
    , FPreview(*this)
{
    ShowOnlyCloseButton(this);
    // The preview column is added to the dialog's widget layout, which only the non-native dialog
    // has, so this must precede the layout calls below.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setFileMode(QFileDialog::ExistingFile);
    setNameFilter(AllPicturesFilter());

    FPicturePanel = new QFrame(this);
    FPicturePanel->setObjectName(QStringLiteral("PicturePanel"));
    FPicturePanel->setFixedWidth(181);
    auto* panelLayout = new QVBoxLayout(FPicturePanel);
    panelLayout->setContentsMargins(6, 6, 6, 6);
    panelLayout->setSpacing(4);

    FPreviewButton = new QToolButton(FPicturePanel);
    FPreviewButton->setObjectName(QStringLiteral("PreviewButton"));
    FPreviewButton->setToolTip(QStringLiteral("Preview"));
    FPreviewButton->setEnabled(false);
    // The button stays hidden; ShowNone disables it whenever no preview is shown.
    FPreviewButton->hide();
    connect(FPreviewButton, &QToolButton::clicked, this, [this] { PreviewDblClick(); });

    FPaintPanel = new TSilentPaintPanel(FPicturePanel);
    FPaintPanel->setObjectName(QStringLiteral("PaintPanel"));
    FPaintPanel->setMinimumSize(157, 157);
    // A paint failure in the panel reaches the preview logic, which clears the picture and shows
    // the invalid-image caption.
    FPaintPanel->OnPaintFailed = [this] { FPreview.PaintFailed(); };
    auto* paintLayout = new QVBoxLayout(FPaintPanel);
    paintLayout->setContentsMargins(2, 2, 2, 2);

    FFlash = new TMyFlash(TMyFlashHost::ExtDlgs, FPaintPanel);
    FFlash->setObjectName(QStringLiteral("FFlash"));
    FFlash->SetQuality(1);
    FFlash->hide();
    paintLayout->addWidget(FFlash);
    panelLayout->addWidget(FPaintPanel, 1);

    FPictureLabel = new QLabel(FPicturePanel);
    FPictureLabel->setObjectName(QStringLiteral("PictureLabel"));
    FPictureLabel->setWordWrap(true);
    FPictureLabel->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    FPictureLabel->setFixedHeight(100);
    panelLayout->addWidget(FPictureLabel);

    // The standard controls keep the left; the preview area takes a column of its own.
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(FPicturePanel, 0, grid->columnCount(), grid->rowCount(), 1);
    else if (layout())
        layout()->addWidget(FPicturePanel);

    connect(this, &QFileDialog::currentChanged, this, &TOpenMediaDialog::DoSelectionChange);
}

TOpenMediaDialog::~TOpenMediaDialog()
{
    if (FMediaPlayer)
        FMediaPlayer->stop();
}

QString TOpenMediaDialog::AllPicturesFilter()
{
    QStringList patterns;
    QStringList entries;
    // Formats png and jpg give "All pictures (*.png *.jpg);;PNG image (*.png);;JPG image (*.jpg)".
    for (const QByteArray& format : QImageReader::supportedImageFormats()) {
        const QString ext = QString::fromLatin1(format).toLower();
        patterns << QStringLiteral("*.") + ext;
        entries << QStringLiteral("%1 image (*.%2)").arg(ext.toUpper(), ext);
    }
    // The combined entry comes first, so it is the filter selected when the dialog opens.
    entries.prepend(QStringLiteral("All pictures (%1)").arg(patterns.join(QLatin1Char(' '))));
    return entries.join(QStringLiteral(";;"));
}

bool TOpenMediaDialog::Execute()
{
    return exec() == QDialog::Accepted;
}

QString TOpenMediaDialog::FileName() const
{
    const QStringList files = selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

void TOpenMediaDialog::DoSelectionChange(const QString& fileName)
{
    // An old-style dialog has no preview column, so selections are not previewed.
    if (!FOldStyleDialog)
        FPreview.SelectionChanged(fileName);
}

void TOpenMediaDialog::showEvent(QShowEvent* event)
{
    // Only shows the program asks for, not spontaneous ones from the window system, reset the
    // preview and set the column's visibility.
    if (!event->spontaneous()) {
        FPicturePanel->setVisible(!FOldStyleDialog);
        FPreview.Reset();
    }
    QFileDialog::showEvent(event);
}

void TOpenMediaDialog::done(int result)
{
    // The base class finishes the dialog first; the preview is then stopped so no movie or sound
    // goes on after it closes.
    QFileDialog::done(result);
    FPreview.Close();
    QToolTip::hideText();
}

void TOpenMediaDialog::StopPreviews()
{
    FPaintPanel->SetPictureShown(false);
    // The unload path empties the Flash control without opening any file.
    FFlash->SetMovie(TShockwaveFlash::UnloadPath());
    FFlash->hide();
    // A player never made, or without a source, is left alone.
    if (FMediaPlayer && !FMediaPlayer->source().isEmpty()) {
        FMediaPlayer->stop();
        FMediaPlayer->setSource(QUrl());
    }
    if (FVideo)
        FVideo->hide();
}

void TOpenMediaDialog::SetPictureLabel(const QString& text)
{
    FPictureLabel->setText(text);
}

void TOpenMediaDialog::SetPanelCaption(const QString& text)
{
    FPaintPanel->SetCaption(text);
}

void TOpenMediaDialog::ClearPicture()
{
    FPaintPanel->SetPictureShown(false);
}

void TOpenMediaDialog::SetPreviewButtonEnabled(bool enabled)
{
    FPreviewButton->setEnabled(enabled);
}

bool TOpenMediaDialog::ShowImage(const QString& path)
{
    QImageReader reader(path);
    // Auto-transform applies the orientation stored in the image file, so photos show upright.
    reader.setAutoTransform(true);
    const QImage picture = reader.read();
    if (picture.isNull())
        return false;
    FPaintPanel->SetPicture(picture);
    FPaintPanel->SetPictureShown(true);
    return true;
}

bool TOpenMediaDialog::ShowFlash(const QString& path)
{
    // The control is shown before loading; any ready state other than 4 after loading hides it
    // again and reports failure.
    FFlash->show();
    FFlash->SetMovie(path);
    if (FFlash->ReadyState() != 4) {
        FFlash->hide();
        return false;
    }
    FFlash->Zoom(100);
    FFlash->Play();
    return true;
}

void TOpenMediaDialog::EnsureMediaPlayer()
{
    if (FMediaPlayer)
        return;
    // Made on the first video only: most dialogs never show one.
    FVideo = new QVideoWidget(FPaintPanel);
    FPaintPanel->layout()->addWidget(FVideo);
    FVideo->hide();
    FMediaPlayer = new QMediaPlayer(this);
    FAudio = new QAudioOutput(this);
    FMediaPlayer->setAudioOutput(FAudio);
    FMediaPlayer->setVideoOutput(FVideo);
    // Both signals end the preview only while a movie is the one on show, so errors from a file
    // already left behind are ignored.
    connect(FMediaPlayer, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error, const QString&) {
        if (error != QMediaPlayer::NoError && FPreview.LastKind() == QLatin1String("Movie"))
            FPreview.PreviewFailed();
    });
    connect(FMediaPlayer, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::InvalidMedia && FPreview.LastKind() == QLatin1String("Movie"))
            FPreview.PreviewFailed();
    });
}

bool TOpenMediaDialog::ShowMovie(const QString& path)
{
    EnsureMediaPlayer();
    FVideo->show();
    // A relative name is made absolute before it becomes a file URL.
    FMediaPlayer->setSource(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
    FMediaPlayer->play();
    // Always true: a movie that cannot play is reported later through the player's signals.
    return true;
}

// ---- TMediaPrompts ----

QStringList TMediaPrompts::openFiles(QWidget* parent, const QString& caption, const QString& folder,
                                     const QString& filter, bool multiple)
{
    TOpenMediaDialog dialog(parent);
    if (!caption.isEmpty())
        dialog.setWindowTitle(caption);
    if (!folder.isEmpty())
        dialog.setDirectory(folder);
    if (!filter.isEmpty())
        dialog.setNameFilter(filter);
    // Set after the constructor's single-file mode, so it decides whether several files may be
    // chosen.
    dialog.setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    if (!dialog.Execute())
        return {};
    return dialog.Files();
}
