/*
 * Builds and runs a modal dialog that pulls entries from a CacheSource one at a time and lists
 * them in recordList. From there the user can preview, sort, delete, copy or move them, or hand
 * chosen files back to the caller. BtnFindClick makes a fresh body folder for each search, creates
 * the source through FMakeSource and loops over next(), feeding AddCacheEntry while pumping events
 * so Stop, Cancel and row clicks still work. FSearching keeps a second search out, and FStopFind
 * ends the loop. Each row keeps the body path and URL in hidden columns, which the delete, copy
 * and Open handlers read back. Body folders go when the dialog is destroyed, except files that
 * Open passed on, whose folder is deleted by a post routine when the application ends.
 */
#include "app/UnitTempInteger.h"

#include "control/ImgList.h"
#include "control/KvFullPicture.h"
#include "control/MyFlash.h"
#include "shared/Prompts.h"
#include "shared/Share.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

namespace {

// The dialog's fixed client size, applied once in the constructor; the layouts in BuildForm must
// fit inside it.
constexpr int kClientWidth = 752;
constexpr int kClientHeight = 526;
// Minimum time between event-loop passes while a search runs; BtnFindClick checks it after every
// entry.
constexpr int kInputIntervalMs = 25;

// Loads a picture from the Qt resource tree under ":/art/"; a missing resource gives a null
// pixmap.
QPixmap art(const QString& name)
{
    return QPixmap(QStringLiteral(":/art/") + name);
}

QIcon menuIcon(int index)
{
    // Icon files are named with two zero-padded digits: index 5 becomes ":/art/menu/05.png" and
    // index 16 becomes ":/art/menu/16.png".
    return QIcon(QStringLiteral(":/art/menu/%1.png").arg(index, 2, 10, QLatin1Char('0')));
}

QString fileNameOf(const QString& path)
{
    // Returns the text after the last '/'; with no slash, lastIndexOf gives -1, so mid(0) returns
    // the whole path. Backslashes are not treated as separators.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QByteArray asciiLower(QByteArray bytes)
{
    // Only the bytes A–Z are lowered. UTF-8 lead and continuation bytes are all 0x80 or above, so
    // they pass unchanged, and non-ASCII letters keep their case.
    for (char& c : bytes) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return bytes;
}

// Copies `source` to `target`, replacing it. The copy is made beside the target and renamed
// over it, so a failed copy never leaves a half-written or lost target.
bool copyReplacing(const QString& source, const QString& target)
{
    const QFileInfo from(source), to(target);
    if (!from.isFile())
        return false;
    // The canonical paths catch the same file reached through a different spelling. The exists()
    // check comes first because canonicalFilePath() is empty for a file that does not exist.
    if (to.exists() && from.canonicalFilePath() == to.canonicalFilePath())
        return true; // already there: replacing a file with itself would delete it
    const QString part = target + QStringLiteral(".part~");
    // QFile::copy refuses to overwrite an existing file, so a leftover part file from an earlier
    // failed attempt is removed first.
    QFile::remove(part);
    if (!QFile::copy(source, part))
        return false;
    // QFile::rename would refuse an existing target, so std::rename is asked to replace it
    // instead. If it fails, the part file is removed and the old target is left as it was.
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(part);
        return false;
    }
    return true;
}

// Folders whose files went to the player: they stay until the program ends.
QStringList& HandedOverFolders()
{
    // A function-local static exists from its first use, whatever the order in which globals are
    // initialised.
    static QStringList folders;
    return folders;
}

void RemoveHandedOverFolders()
{
    for (const QString& folder : std::as_const(HandedOverFolders()))
        DeleteDir(folder);
    // Clearing the list after deleting means a second run of the routine finds nothing to do.
    HandedOverFolders().clear();
}

void KeepUntilTheEnd(const QString& folder)
{
    // The post routine is registered with the first folder only, so it runs once when
    // QCoreApplication is destroyed, however many folders are added.
    if (HandedOverFolders().isEmpty())
        qAddPostRoutine(RemoveHandedOverFolders);
    // Duplicates are skipped, so each folder appears once and is deleted once.
    if (!HandedOverFolders().contains(folder))
        HandedOverFolders() << folder;
}

} // namespace

int CompareFinderTexts(const QString& a, const QString& b, bool ignoreAsciiCase)
{
    // Compares the UTF-8 bytes rather than QString order. For example, "B" (0x42) sorts before "a"
    // (0x61) when case counts; with ignoreAsciiCase, "a" < "b" < "C". UTF-8 byte order matches
    // code point order.
    QByteArray x = a.toUtf8(), y = b.toUtf8();
    if (ignoreAsciiCase) {
        x = asciiLower(x);
        y = asciiLower(y);
    }
    // QByteArray's operator< is lexicographic, so "ab" < "abc"; the result is folded to -1, 0 or
    // 1.
    return x < y ? -1 : (y < x ? 1 : 0);
}

CacheSourceFactory UserCacheSource()
{
    // Each call of the factory runs FindBrowserCacheFolders again, so every search sees the cache
    // folders present at that moment.
    return [](const QString& bodyFolder) -> std::unique_ptr<CacheSource> {
        return std::make_unique<BrowserCache>(FindBrowserCacheFolders(QDir::homePath()), bodyFolder);
    };
}

void ShowTempInteger(QWidget* parent, QStringList* fileList)
{
    // The form lives on the stack. Its destructor runs once exec() returns, and that is where the
    // unneeded body folders are removed.
    TFrmTempInteger form(parent, fileList);
    form.exec();
}

// ---- Creation ----

TFrmTempInteger::TFrmTempInteger(QWidget* parent, QStringList* fileList, CacheSourceFactory makeSource)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                          | Qt::WindowMinimizeButtonHint)
    , FFileList(fileList)
    , FMakeSource(std::move(makeSource))
{
    setObjectName(QStringLiteral("FrmTempInteger"));
    setWindowTitle(QStringLiteral("Open Temporary Internet Flash Files"));
    setFixedSize(kClientWidth, kClientHeight);
    // One slot per column, with -1 meaning no arrow; HeaderPicture and SetHeaderPicture treat any
    // index outside this list as "none".
    for (int i = 0; i < ColCount; ++i)
        FHeaderPictures << -1;

    // The Pic* enum values are used as indexes into this list, both for row icons and for the sort
    // arrows in the header.
    ImageList2 = new TImageList(16, 16, this);
    ImageList2->AddNumbered(QStringLiteral(":/art/finder/"));
    BuildForm();

    // FormCreate: the preview control, then the buttons that need a search.
    FFlash->SetQuality(1);
    FFlash->SetBackgroundColor(255);
    // Only Find and Cancel are usable before the first search; EnableButtons leaves both of them
    // alone.
    EnableButtons(false);
    // The Open button only makes sense when the caller passed a list to fill.
    BtnOk->setVisible(FFileList != nullptr);
}

TFrmTempInteger::~TFrmTempInteger()
{
    // The order matters. The stop flag ends any running search loop, the preview is unloaded
    // before its file may be removed, and the source is dropped before the folders it wrote into
    // are deleted.
    FStopFind = true;
    UnloadPreview();
    FSource.reset();
    RemoveBodyFolders();
}

void TFrmTempInteger::BuildForm()
{
    auto* outer = new QVBoxLayout(this);
    // Zero margins let the white head panel and the separator line reach the window edges.
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The white head of the window.
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(65);
    Panel1->setAutoFillBackground(true);
    // The white palette only shows because autoFillBackground is on; otherwise the widget would
    // paint nothing behind its labels.
    QPalette white = Panel1->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    Panel1->setPalette(white);
    auto* head = new QHBoxLayout(Panel1);
    head->setContentsMargins(16, 6, 12, 6);
    auto* texts = new QVBoxLayout;
    TextTop_Lbl = new QLabel(QStringLiteral("Open Temporary Internet Folder"), Panel1);
    TextTop_Lbl->setObjectName(QStringLiteral("TextTop_Lbl"));
    QFont bold = TextTop_Lbl->font();
    bold.setBold(true);
    TextTop_Lbl->setFont(bold);
    TextBtm_Lbl = new QLabel(QStringLiteral("Find Flash Files from Temporary Internet Folder"), Panel1);
    TextBtm_Lbl->setObjectName(QStringLiteral("TextBtm_Lbl"));
    TextBtm_Lbl->setIndent(16);
    texts->addWidget(TextTop_Lbl);
    texts->addWidget(TextBtm_Lbl);
    head->addLayout(texts, 1);
    auto* picture = new QLabel(Panel1);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setFixedSize(48, 48);
    picture->setPixmap(art(QStringLiteral("product-48.png")));
    head->addWidget(picture);
    outer->addWidget(Panel1);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    outer->addWidget(line);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(8, 8, 8, 8);
    body->setSpacing(8);
    outer->addLayout(body, 1);

    // Left: the buttons, then the preview.
    auto* left = new QVBoxLayout;
    left->setSpacing(8);
    body->addLayout(left);
    GroupBox1 = new QGroupBox(QStringLiteral("Control Panel"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setFixedWidth(190);
    auto* buttons = new QVBoxLayout(GroupBox1);
    buttons->setSpacing(4);
    // autoDefault is off for every button, so pressing Enter in the list does not trigger one of
    // them.
    const auto makeButton = [this, buttons](const char* name, const QString& caption, int icon) {
        auto* button = new QPushButton(menuIcon(icon), caption, GroupBox1);
        button->setObjectName(QLatin1String(name));
        button->setAutoDefault(false);
        buttons->addWidget(button);
        return button;
    };
    BtnFind = makeButton("BtnFind", QStringLiteral("&Find  "), 5);
    BtnStop = makeButton("BtnStop", QStringLiteral("&Stop Find    "), 2);
    BtnDelAll = makeButton("BtnDelAll", QStringLiteral("&Delete All   "), 14);
    BtnDelSelect = makeButton("BtnDelSelect", QStringLiteral("&Del  Select"), 14);
    BtnCopy = makeButton("BtnCopy", QStringLiteral("Copy File to"), 20);
    BtnMovie = makeButton("BtnMovie", QStringLiteral("Movie File To"), 22);
    // The "Tag" property tells copy (0) from move (1); both buttons call BtnCopyClick with it.
    BtnCopy->setProperty("Tag", 0);
    BtnMovie->setProperty("Tag", 1);
    CheckBox1 = new QCheckBox(QStringLiteral("Flash File"), GroupBox1);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setChecked(true);
    buttons->addWidget(CheckBox1);
    left->addWidget(GroupBox1);
    left->addStretch(1);

    Panel_Img = new QWidget(this);
    Panel_Img->setObjectName(QStringLiteral("Panel_Img"));
    Panel_Img->setFixedSize(190, 190);
    auto* previewBox = new QVBoxLayout(Panel_Img);
    previewBox->setContentsMargins(0, 0, 0, 0);
    previewBox->setSpacing(0);
    auto* strip = new QHBoxLayout;
    strip->setSpacing(0);
    auto* stripLeft = new TKvFullPicture(Panel_Img);
    stripLeft->SetKvLoadPicture(art(QStringLiteral("panel/title-left.png")));
    stripLeft->setFixedSize(8, 19);
    auto* stripMid = new TKvFullPicture(Panel_Img);
    stripMid->SetKvLoadPicture(art(QStringLiteral("panel/title-mid.png")));
    stripMid->setFixedHeight(19);
    auto* stripRight = new TKvFullPicture(Panel_Img);
    stripRight->SetKvLoadPicture(art(QStringLiteral("panel/title-right.png")));
    stripRight->setFixedSize(8, 19);
    auto* stripCaption = new QHBoxLayout(stripMid);
    stripCaption->setContentsMargins(4, 0, 4, 0);
    auto* previewLabel = new QLabel(QStringLiteral("Preview  Window"), stripMid);
    previewLabel->setObjectName(QStringLiteral("Label1"));
    previewLabel->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    stripCaption->addWidget(previewLabel);
    strip->addWidget(stripLeft);
    strip->addWidget(stripMid, 1);
    strip->addWidget(stripRight);
    previewBox->addLayout(strip);
    PnlFlash = new QFrame(Panel_Img);
    PnlFlash->setObjectName(QStringLiteral("PnlFlash"));
    PnlFlash->setAccessibleName(QStringLiteral("(Preview)"));
    // PnlFlash is declared as a QWidget* but built as a QFrame, so the frame calls need the cast.
    static_cast<QFrame*>(PnlFlash)->setFrameShape(QFrame::Panel);
    static_cast<QFrame*>(PnlFlash)->setFrameShadow(QFrame::Sunken);
    auto* flashBox = new QVBoxLayout(PnlFlash);
    flashBox->setContentsMargins(1, 1, 1, 1);
    FFlash = new TMyFlash(TMyFlashHost::TempInteger, PnlFlash);
    FFlash->setObjectName(QStringLiteral("FFlash"));
    flashBox->addWidget(FFlash);
    previewBox->addWidget(PnlFlash, 1);
    left->addWidget(Panel_Img);

    // Right: the hint strip, the list, the progress and the closing buttons.
    auto* right = new QVBoxLayout;
    right->setSpacing(0);
    body->addLayout(right, 1);
    KvFullPictureBlk = new TKvFullPicture(this);
    KvFullPictureBlk->setObjectName(QStringLiteral("KvFullPictureBlk"));
    KvFullPictureBlk->SetKvLoadPicture(art(QStringLiteral("panel/strip19.png")));
    KvFullPictureBlk->setFixedHeight(19);
    auto* hint = new QHBoxLayout(KvFullPictureBlk);
    hint->setContentsMargins(6, 0, 6, 0);
    Panel_R_Top = new QLabel(
        QStringLiteral("Please select a Flash File or keypress CTRL(SHIFT) to select more Flash Files"), KvFullPictureBlk);
    Panel_R_Top->setObjectName(QStringLiteral("Panel_R_Top"));
    Panel_R_Top->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    hint->addWidget(Panel_R_Top);
    right->addWidget(KvFullPictureBlk);

    recordList = new QTreeWidget(this);
    recordList->setObjectName(QStringLiteral("recordList"));
    // The header labels follow the Col* enum order; adding a column means changing both, and
    // ColCount as well.
    recordList->setColumnCount(ColCount);
    recordList->setHeaderLabels({ QStringLiteral("Flash File Name"), QStringLiteral("Size"),
                                  QStringLiteral("Download Time"), QStringLiteral("path"), QStringLiteral("http"),
                                  QStringLiteral("nsize") });
    recordList->setRootIsDecorated(false);
    recordList->setItemsExpandable(false);
    recordList->setUniformRowHeights(true);
    recordList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    recordList->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Qt's own sorting stays off because recordListColumnClick reorders the rows itself.
    recordList->setSortingEnabled(false);
    recordList->setIconSize(QSize(16, 16));
    recordList->setColumnWidth(ColName, 250);
    recordList->setColumnWidth(ColSize, 75);
    recordList->setColumnWidth(ColTime, 160);
    // Path, URL and size key are hidden but still held in every row for the handlers and for
    // sorting by size.
    for (int hidden : { ColPath, ColHttp, ColNSize })
        recordList->setColumnHidden(hidden, true);
    // A clickable header emits sectionClicked, which drives recordListColumnClick.
    recordList->header()->setSectionsClickable(true);
    recordList->header()->setSectionsMovable(false);
    right->addWidget(recordList, 1);

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 8, 0, 0);
    LblWait = new QLabel(QStringLiteral("Please Wait..."), this);
    LblWait->setObjectName(QStringLiteral("LblWait"));
    LblWait->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    LblWait->hide();
    Gauge1 = new QProgressBar(this);
    Gauge1->setObjectName(QStringLiteral("Gauge1"));
    Gauge1->setStyleSheet(QStringLiteral("QProgressBar { border: 1px solid #808080; text-align: center; }"
                                         " QProgressBar::chunk { background: #00a000; }"));
    Gauge1->setFixedWidth(180);
    Gauge1->hide();
    BtnOk = new QPushButton(menuIcon(0), QStringLiteral("&Open"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnOk->setAutoDefault(false);
    BtnCancel = new QPushButton(menuIcon(16), QStringLiteral("&Cancel"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    BtnCancel->setAutoDefault(false);
    bottom->addWidget(LblWait);
    bottom->addWidget(Gauge1);
    bottom->addStretch(1);
    bottom->addWidget(BtnOk);
    bottom->addWidget(BtnCancel);
    right->addLayout(bottom);

    connect(BtnFind, &QPushButton::clicked, this, &TFrmTempInteger::BtnFindClick);
    connect(BtnStop, &QPushButton::clicked, this, &TFrmTempInteger::BtnStopClick);
    connect(BtnDelAll, &QPushButton::clicked, this, &TFrmTempInteger::BtnDelAllClick);
    connect(BtnDelSelect, &QPushButton::clicked, this, &TFrmTempInteger::BtnDelSelectClick);
    connect(BtnCopy, &QPushButton::clicked, this, [this] { BtnCopyClick(BtnCopy->property("Tag").toInt()); });
    connect(BtnMovie, &QPushButton::clicked, this, [this] { BtnCopyClick(BtnMovie->property("Tag").toInt()); });
    connect(BtnOk, &QPushButton::clicked, this, &TFrmTempInteger::BtnOkClick);
    // Cancel goes through reject() and thus done(), which sets FStopFind so a running search ends.
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(recordList, &QTreeWidget::itemClicked, this, [this] { recordListClick(); });
    // The keyboard moves the focused row as well; the preview follows it.
    connect(recordList, &QTreeWidget::currentItemChanged, this, [this] {
        if (recordList->hasFocus())
            recordListClick();
    });
    connect(recordList->header(), &QHeaderView::sectionClicked, this, &TFrmTempInteger::recordListColumnClick);
}

void TFrmTempInteger::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centring only happens on the first show; later shows keep wherever the user moved the
    // window.
    if (FCentred)
        return;
    FCentred = true;
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        // frameGeometry includes the title bar, so the whole window is centred, not just its
        // client area.
        move(area.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
    }
}

void TFrmTempInteger::done(int result)
{
    // A search in progress ends after the entry in hand; the window closes when it has.
    FStopFind = true;
    // QDialog::done ends exec's event loop, while BtnFindClick's loop, still on the stack below,
    // sees FStopFind at its next check and returns.
    QDialog::done(result);
}

void TFrmTempInteger::EnableButtons(bool enabled)
{
    // Find and Cancel are not in this set, so they stay usable whatever the state.
    for (QPushButton* button : { BtnStop, BtnDelAll, BtnDelSelect, BtnCopy, BtnMovie, BtnOk })
        button->setEnabled(enabled);
}

// ---- Searching ----

void TFrmTempInteger::BtnFindClick()
{
    // The window handles input during a search; a second Find then would start a search
    // inside the first one, so it is ignored.
    if (FSearching)
        return;
    EnableButtons(true);
    FStopFind = false;
    UnloadPreview();
    recordList->clear();
    // The arrow of the previous sort column is cleared and forgotten, because the new rows arrive
    // in source order.
    SetHeaderPicture(LastSortColumn, -1);
    LastSortColumn = -1;

    // Each search writes its bodies into a new folder; the previous one's rows are gone.
    FSource.reset();
    if (!FBodyFolder.isEmpty() && FBodyFolder != FKeptFolder) {
        DeleteDir(FBodyFolder);
        FBodyFolders.removeAll(FBodyFolder);
    }
    FBodyFolder = NewCacheBodyFolder();
    // An empty name means no folder could be made; the search then ends before any source exists.
    if (FBodyFolder.isEmpty())
        return;
    FBodyFolders << FBodyFolder;
    FSource = FMakeSource(FBodyFolder);
    if (!FSource)
        return;
    // Bodies of entries the filter drops are not written out at all.
    if (CheckBox1->isChecked()) {
        // Only a BrowserCache takes a name filter; for any other source the dynamic_cast gives
        // null, and AddCacheEntry's own check still drops the rows.
        if (auto* browsers = dynamic_cast<BrowserCache*>(FSource.get()))
            browsers->setNameFilter(IsFlashFileName);
    }
    if (!FSource->begin())
        return;

    // The QPointer turns null if the dialog is deleted during processEvents, so after each pump
    // the loop checks it before touching any member.
    QPointer<TFrmTempInteger> self(this);
    FSearching = true;
    LblWait->show();
    CacheSource* source = FSource.get();
    // Input is handled between entries, but at most every few hundredths of a second: the
    // list is then drawn a few dozen times a second instead of once for every entry.
    QElapsedTimer sinceInput;
    sinceInput.start();
    // One pass before the first entry lets "Please Wait..." be drawn before the source starts
    // reading.
    QApplication::processEvents();
    while (!FStopFind) {
        std::optional<CacheEntry> entry = source->next();
        if (!entry)
            break;
        AddCacheEntry(*entry);
        // Entries are added in bursts. With a 25 ms interval the event loop runs at most about 40
        // times a second, however many entries arrive in that time.
        if (sinceInput.elapsed() >= kInputIntervalMs) {
            QApplication::processEvents();
            sinceInput.restart();
            if (!self)
                return;
        }
    }
    // Reached both when the source runs out and when FStopFind was set by Stop, Cancel or closing.
    FSearching = false;
    LblWait->hide();
}

void TFrmTempInteger::BtnStopClick()
{
    FStopFind = true;
}

void TFrmTempInteger::AddCacheEntry(const CacheEntry& entry)
{
    // The check runs on the written-out local path, so whether a row counts as a match depends on
    // the body's file name, not on the URL.
    const bool flash = IsFlashFileName(entry.localPath);
    if (CheckBox1->isChecked() && !flash) {
        // Not listed: its written-out body (if any) is not needed.
        if (!entry.localPath.isEmpty())
            QFile::remove(entry.localPath);
        return;
    }
    auto* row = new QTreeWidgetItem;
    row->setText(ColName, fileNameOf(entry.localPath));
    // ColSize shows text for people, while ColNSize holds CacheSizeKey. Sorting by Size reads
    // ColNSize, so the key text decides the order.
    row->setText(ColSize, CacheSizeText(entry.size));
    row->setText(ColTime, CacheTimeText(entry.lastAccess));
    row->setText(ColPath, entry.localPath);
    row->setText(ColHttp, entry.url);
    row->setText(ColNSize, CacheSizeKey(entry.size));
    // With the filter off, every entry is listed, and those that do not match get the PicOther
    // icon.
    SetRowPicture(row, flash ? PicFlash : PicOther);
    recordList->addTopLevelItem(row);
}

void TFrmTempInteger::SetRowPicture(QTreeWidgetItem* row, int picture)
{
    // The picture index is stored beside the icon in kPictureRole, so a row's state, such as
    // PicDeleted, stays readable from its data.
    row->setData(ColName, kPictureRole, picture);
    row->setIcon(ColName, QIcon(ImageList2->Pixmap(picture)));
}

// ---- Sorting ----

int TFrmTempInteger::HeaderPicture(int column) const
{
    // An out-of-range column, including the -1 held by LastSortColumn before any sort, reads as
    // "no arrow".
    return column >= 0 && column < FHeaderPictures.size() ? FHeaderPictures[column] : -1;
}

void TFrmTempInteger::SetHeaderPicture(int column, int picture)
{
    // Silently ignores -1, which BtnFindClick and the first sort pass in.
    if (column < 0 || column >= FHeaderPictures.size())
        return;
    FHeaderPictures[column] = picture;
    recordList->headerItem()->setIcon(column, picture < 0 ? QIcon() : QIcon(ImageList2->Pixmap(picture)));
}

void TFrmTempInteger::recordListColumnClick(int column)
{
    // On an empty list a header click does nothing, and the arrow stays as it was.
    if (recordList->topLevelItemCount() == 0 || column < 0 || column >= ColCount)
        return;
    // First click on Time gives ascending with PicUp. A second click finds PicUp and goes
    // descending with PicDown. A third finds PicDown and goes ascending again. Clicking another
    // column clears the old arrow and starts ascending.
    bool ascending = true;
    if (column != LastSortColumn) {
        SetHeaderPicture(LastSortColumn, -1);
    } else if (HeaderPicture(column) == PicUp) {
        ascending = false;
    }
    // Size sorts by the hidden key column, and only the name column ignores ASCII case.
    const int keyColumn = column == ColSize ? ColNSize : column;
    const bool ignoreCase = column == ColName;

    // Taking items out of the tree loses the current item and the selection, so both are noted
    // first and restored afterwards.
    QTreeWidgetItem* current = recordList->currentItem();
    const QList<QTreeWidgetItem*> selected = recordList->selectedItems();
    QList<QTreeWidgetItem*> rows;
    // Taken items belong to the rows list until addTopLevelItems gives them back to the tree.
    while (recordList->topLevelItemCount() > 0)
        rows << recordList->takeTopLevelItem(0);
    // stable_sort keeps rows with equal keys in their previous order, so sorting by name after
    // time leaves equal names in time order. Descending uses order > 0 rather than reversing the
    // list, which keeps that stability.
    std::stable_sort(rows.begin(), rows.end(), [&](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        const int order = CompareFinderTexts(a->text(keyColumn), b->text(keyColumn), ignoreCase);
        return ascending ? order < 0 : order > 0;
    });
    recordList->addTopLevelItems(rows);
    if (current)
        recordList->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
    for (QTreeWidgetItem* row : selected)
        row->setSelected(true);

    SetHeaderPicture(column, ascending ? PicUp : PicDown);
    LastSortColumn = column;
}

// ---- Rows ----

QTreeWidgetItem* TFrmTempInteger::FocusedRow() const
{
    // An empty list gives null even if currentItem were still set, so callers can take null to
    // mean "nothing to act on".
    return recordList->topLevelItemCount() > 0 ? recordList->currentItem() : nullptr;
}

QList<QTreeWidgetItem*> TFrmTempInteger::SelectedRowsInOrder() const
{
    QList<QTreeWidgetItem*> rows;
    // Walking the rows top to bottom returns the selection in list order, which the copy and Open
    // handlers then follow.
    for (int i = 0; i < recordList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = recordList->topLevelItem(i);
        if (row->isSelected())
            rows << row;
    }
    return rows;
}

void TFrmTempInteger::recordListClick()
{
    const QTreeWidgetItem* row = FocusedRow();
    if (!row)
        return;
    const QString path = row->text(ColPath);
    // Only files that IsFlashFileName accepts go to the player. Any other row unloads the preview,
    // so it never keeps showing an earlier file.
    if (IsFlashFileName(path)) {
        FFlash->SetMovie(path);
        // Quality and zoom are set again after every SetMovie call.
        FFlash->SetQuality(1);
        FFlash->Zoom(100);
    } else {
        UnloadPreview();
    }
}

void TFrmTempInteger::UnloadPreview()
{
    if (FFlash)
        FFlash->SetMovie(TShockwaveFlash::UnloadPath());
}

void TFrmTempInteger::ShowGauge(int maximum)
{
    // std::max keeps the range from becoming 0..0, which QProgressBar draws as a busy indicator
    // rather than a bar.
    Gauge1->setRange(0, std::max(maximum, 1));
    Gauge1->setValue(0);
    Gauge1->show();
}

void TFrmTempInteger::HideProgress()
{
    Gauge1->hide();
    LblWait->hide();
    // A search still running shows its own "Please Wait...".
    if (FSearching)
        LblWait->show();
}

void TFrmTempInteger::DeleteEntryAndFile(const QString& url, const QString& path)
{
    // The cache entry is dropped through the source when there is one; the body file is removed
    // either way.
    if (FSource)
        FSource->deleteEntry(url, path);
    QFile::remove(path);
}

// ---- Deleting ----

void TFrmTempInteger::BtnDelAllClick()
{
    // The preview is unloaded first, so it does not keep a file that is about to be deleted.
    UnloadPreview();
    LblWait->show();
    const int count = recordList->topLevelItemCount();
    if (count > 0)
        ShowGauge(count);
    // repaint() draws the label at once, because the loop below never returns to the event loop.
    LblWait->repaint();
    int handled = 0;
    // Rows are only read here, last to first; clear() then removes them all in one step.
    for (int i = count - 1; i >= 0; --i) {
        const QTreeWidgetItem* row = recordList->topLevelItem(i);
        DeleteEntryAndFile(row->text(ColHttp), row->text(ColPath));
        Gauge1->setValue(++handled);
    }
    recordList->clear();
    HideProgress();
}

void TFrmTempInteger::BtnDelSelectClick()
{
    LblWait->show();
    QList<QTreeWidgetItem*> noted;
    for (int i = recordList->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* row = recordList->topLevelItem(i);
        if (row->isSelected()) {
            // The preview is unloaded whenever at least one row is selected, before any file is
            // removed.
            UnloadPreview();
            noted << row;
        }
    }
    if (!noted.isEmpty()) {
        ShowGauge(int(noted.size()));
        LblWait->repaint();
        int handled = 0;
        for (QTreeWidgetItem* row : noted) {
            DeleteEntryAndFile(row->text(ColHttp), row->text(ColPath));
            // Deleted rows stay in the list, marked with the PicDeleted icon, rather than being
            // removed.
            SetRowPicture(row, PicDeleted);
            Gauge1->setValue(++handled);
        }
    }
    HideProgress();
}

// ---- Copying and moving ----

void TFrmTempInteger::BtnCopyClick(int tag)
{
    // Nothing happens without a focused row, even if rows are selected.
    if (!FocusedRow())
        return;
    const bool move = tag == 1;
    // The folder dialog opens at the folder stored under "Finished"/"Item0" in the configuration.
    const QString recent = ReadConfig(QStringLiteral("Finished"), QStringLiteral("Item0"));
    const QString chosen = prompts().chooseFolder(this, QStringLiteral("Select Folder"), recent);
    if (chosen.isEmpty())
        return;
    // File names are appended straight after this, so the target must end with the separator
    // AddBackslash gives.
    const QString target = AddBackslash(chosen);
    LblWait->show();

    const QList<QTreeWidgetItem*> noted = SelectedRowsInOrder();
    QStringList failed;
    if (!noted.isEmpty()) {
        ShowGauge(int(noted.size()));
        LblWait->repaint();
        int handled = 0;
        for (QTreeWidgetItem* row : noted) {
            const QString source = row->text(ColPath);
            // Files go to the target under their own names, so two selected rows with the same
            // name end with the later one in the target.
            const QString destination = target + fileNameOf(source);
            const bool copied = copyReplacing(source, destination);
            if (!copied)
                failed << fileNameOf(source);
            // A move lets go of the cache entry and the row only once the file has arrived,
            // so a failed copy loses nothing.
            if (move && copied) {
                // If the preview shows the file being moved, it is unloaded before the file goes.
                if (FFlash->Movie() == source)
                    UnloadPreview();
                if (FSource)
                    FSource->deleteEntry(row->text(ColHttp), source);
                // When the chosen folder is the body folder itself, copyReplacing returned true
                // without copying; the canonical paths match, and the only copy is kept.
                if (QFileInfo(source).canonicalFilePath() != QFileInfo(destination).canonicalFilePath())
                    QFile::remove(source);
                // Deleting a QTreeWidgetItem also takes it out of the tree.
                delete row;
            }
            Gauge1->setValue(++handled);
        }
    }
    HideProgress();
    // All failures are reported together in one warning, one file name per line.
    if (!failed.isEmpty()) {
        // Over the finder, not behind it (the folder dialog has just closed).
        prompts().message(this, Prompts::Icon::Warning, QStringLiteral("Warning"),
                          QStringLiteral("These files could not be copied to %1:\n%2").arg(target, failed.join(QLatin1Char('\n'))));
    }
}

// ---- Closing ----

void TFrmTempInteger::BtnOkClick()
{
    if (!FocusedRow())
        return;
    QStringList noted;
    // Only selected rows that IsFlashFileName accepts are handed over, in list order.
    for (const QTreeWidgetItem* row : SelectedRowsInOrder()) {
        if (IsFlashFileName(row->text(ColPath)))
            noted << row->text(ColPath);
    }
    // Without a caller list or any matching file, the caller's list is left as it was.
    if (!noted.isEmpty() && FFileList) {
        *FFileList = noted;
        // The player opens these after the window has gone: they stay, the other bodies go.
        FKeptFolder = FBodyFolder;
        FKeptFiles = noted;
        KeepUntilTheEnd(FKeptFolder);
    }
    // The dialog closes with accept() even when nothing was handed over.
    accept();
}

void TFrmTempInteger::RemoveBodyFolders()
{
    for (const QString& folder : std::as_const(FBodyFolders)) {
        // Every folder except the kept one is deleted whole.
        if (folder != FKeptFolder) {
            DeleteDir(folder);
            continue;
        }
        const QDir dir(folder);
        // Hidden files are removed too; subfolders of the kept folder are left alone.
        for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden)) {
            const QString path = dir.filePath(name);
            // FKeptFiles holds the ColPath texts, so a file survives only when dir.filePath(name)
            // spells exactly the same path.
            if (!FKeptFiles.contains(path))
                QFile::remove(path);
        }
    }
    FBodyFolders.clear();
}
