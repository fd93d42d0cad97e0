/*
 * Runs a two-page capture dialog. Page One takes a web address, fetches that page asynchronously
 * with THttpGet and collects links into SwfUrlList through ExtractSwfLinks. Page Two follows a
 * download worker started by StartDownload, whose progress reaches event() as custom events
 * through FWnd. The address history lives in a text file in the temp folder; it is trimmed and
 * rewritten when the window first shows and grows on each Next. FFinished, set when the capture
 * finishes or the window closes, makes late page results and worker events do nothing. When every
 * item is done, the window hides, runs ShowMedia and accepts.
 */
#include "app/UnitWebInput.h"

#include "app/DllUnit.h"
#include "app/WebCapture.h"
#include "shared/CaptureFiles.h"
#include "shared/Share.h"

#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStackedWidget>

namespace {

QLabel* label(QWidget* parent, const char* name, const QString& caption, int x, int y)
{
    auto* l = new QLabel(caption, parent);
    l->setObjectName(QLatin1String(name));
    l->move(x, y);
    // adjustSize fits the label to its caption, since only its position is given.
    l->adjustSize();
    return l;
}

QProgressBar* gauge(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* g = new QProgressBar(parent);
    g->setObjectName(QLatin1String(name));
    g->setGeometry(geometry);
    g->setRange(0, 100);
    g->setValue(0);
    g->setAlignment(Qt::AlignCenter);
    return g;
}

void setRed(QLabel* l)
{
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, Qt::red);
    l->setPalette(p);
}

int clampToInt(qint64 v)
{
    // Brings a 64-bit value into int range: negatives become 0, and 5,000,000,000 becomes
    // 2,147,483,647.
    return int(std::clamp<qint64>(v, 0, std::numeric_limits<int>::max()));
}

// A percentage bar keeps its progress between 0 and its maximum.
void setGaugeProgress(QProgressBar* g, qint64 value)
{
    // The value is then held inside the bar's range, so 1500 received with a maximum of 1000 shows
    // 1000.
    g->setValue(std::clamp(clampToInt(value), g->minimum(), g->maximum()));
}

void setGaugeMax(QProgressBar* g, qint64 max)
{
    // An unknown size (0) shows a moving bar rather than a full one.
    g->setRange(0, clampToInt(max));
}

} // namespace

TFrmWebInput::TFrmWebInput()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                           | Qt::WindowStaysOnTopHint)
    , FNetwork(new QNetworkAccessManager(this))
    , FWnd(std::make_shared<TMessageTarget>(this))
{
    setObjectName(QStringLiteral("FrmWebInput"));
    setWindowTitle(QStringLiteral("Capture Flash from WebPage"));
    setFixedSize(332, 159);
    // ShowMedia is a replaceable callback that FinishCapture runs once every item has arrived.
    ShowMedia = [] { ShowDllForm(QStringLiteral("ShowFrmMedia")); };

    Notebook1 = new QStackedWidget(this);
    Notebook1->setObjectName(QStringLiteral("Notebook1"));
    // The stacked widget covers the whole fixed-size window, and each page is placed with absolute
    // geometry.
    Notebook1->setGeometry(rect());
    PageOne = new QWidget;
    PageOne->setObjectName(QStringLiteral("One"));
    PageTwo = new QWidget;
    PageTwo->setObjectName(QStringLiteral("Two"));
    Notebook1->addWidget(PageOne);
    Notebook1->addWidget(PageTwo);

    // Page "One"
    Image4 = new QLabel(PageOne);
    Image4->setObjectName(QStringLiteral("Image4"));
    Image4->setGeometry(12, 12, 32, 32);
    const QPixmap icon(QStringLiteral(":/art/product-32.png"));
    // A missing resource gives a null pixmap, and the label then stays empty.
    if (!icon.isNull())
        Image4->setPixmap(icon.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));

    LblTitle = new QLabel(QStringLiteral("Web page with Flash movies, for example\n"
                                         "www.example.com/games/index.html"),
                          PageOne);
    LblTitle->setObjectName(QStringLiteral("LblTitle"));
    LblTitle->setWordWrap(true);
    LblTitle->setGeometry(54, 8, 266, 44);

    cbURL = new QComboBox(PageOne);
    cbURL->setObjectName(QStringLiteral("cbURL"));
    cbURL->setEditable(true);
    // NoInsert stops Enter from adding the typed text; BtnOkClick adds it through
    // AddToAddressHistory instead.
    cbURL->setInsertPolicy(QComboBox::NoInsert);
    cbURL->setMaxVisibleItems(kAddressHistoryLength);
    cbURL->setGeometry(17, 58, 297, 24);

    LblErrorInfo = new QLabel(QStringLiteral("Please check your web page address!"), PageOne);
    LblErrorInfo->setObjectName(QStringLiteral("LblErrorInfo"));
    setRed(LblErrorInfo);
    LblErrorInfo->setGeometry(17, 88, 297, 18);
    LblErrorInfo->hide();

    ProgressBar1 = new QProgressBar(PageOne);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(17, 94, 297, 8);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->hide();

    BtnOk = new QPushButton(QStringLiteral("&Next >"), PageOne);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnOk->setGeometry(152, 122, 75, 25);
    // Next is the default button, so pressing Enter in the address box starts the fetch.
    BtnOk->setDefault(true);
    connect(BtnOk, &QPushButton::clicked, this, &TFrmWebInput::BtnOkClick);

    BtnCancel = new QPushButton(QStringLiteral("&Cancel"), PageOne);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    BtnCancel->setGeometry(239, 122, 75, 25);
    BtnCancel->setAutoDefault(false);
    connect(BtnCancel, &QPushButton::clicked, this, &TFrmWebInput::BtnCancelClick);

    // Page "Two"
    Label2 = label(PageTwo, "Label2", QStringLiteral("Downloading:"), 12, 14);
    PnlWeb = new QLabel(PageTwo);
    PnlWeb->setObjectName(QStringLiteral("PnlWeb"));
    PnlWeb->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    PnlWeb->setGeometry(92, 10, 222, 22);
    Label3 = label(PageTwo, "Label3", QStringLiteral("Progress:"), 12, 44);
    Gauge1 = gauge(PageTwo, "Gauge1", { 92, 42, 222, 18 });
    Label6 = label(PageTwo, "Label6", QStringLiteral("Count:"), 12, 70);
    Gauge2 = gauge(PageTwo, "Gauge2", { 92, 68, 160, 18 });
    LblCount = label(PageTwo, "LblCount", QStringLiteral("0/0"), 260, 70);
    LblCount->setFixedWidth(60);
    Label4 = label(PageTwo, "Label4", QStringLiteral("Error Count:"), 12, 96);
    LblError = label(PageTwo, "LblError", QStringLiteral("0"), 92, 96);
    LblError->setFixedWidth(80);
    setRed(LblError);

    Button1 = new QPushButton(QStringLiteral("Cancel"), PageTwo);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(239, 122, 75, 25);
    connect(Button1, &QPushButton::clicked, this, &TFrmWebInput::Button1Click);

    // Centred on the primary screen once, at construction.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TFrmWebInput::~TFrmWebInput()
{
    // Release is called before the fetch object is deleted.
    FWnd->Release();
    delete FPageFetch;
}

bool TFrmWebInput::Fetching() const
{
    // True only while a fetch object exists and reports that it is running.
    return FPageFetch && FPageFetch->IsRunning();
}

QString TFrmWebInput::HistoryPath() const
{
    return GetTempDir() + AddressHistoryFileName();
}

void TFrmWebInput::WriteHistory()
{
    QStringList items;
    for (int i = 0; i < cbURL->count(); ++i)
        items << cbURL->itemText(i);
    WriteTextLines(HistoryPath(), items); // a history that cannot be kept costs nothing else
}

void TFrmWebInput::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Once: a capture in progress must not fall back to page "One" when the window is
    // activated again.
    if (!FActivated) {
        FActivated = true;
        FormActivate();
    }
}

void TFrmWebInput::FormActivate()
{
    if (QFile::exists(HistoryPath())) {
        // The stored history is trimmed by TrimAddressHistory and written back, so the file holds
        // the trimmed list from then on.
        const QStringList history = TrimAddressHistory(ReadTextLines(HistoryPath()));
        cbURL->clear();
        cbURL->addItems(history);
        WriteHistory();
        // The combo starts with no selected item and empty text, with the history still in its
        // drop-down.
        cbURL->setCurrentIndex(-1);
        cbURL->setEditText(QString());
    }
    Notebook1->setCurrentWidget(PageOne);
    cbURL->setFocus();
}

void TFrmWebInput::BtnOkClick()
{
    const QString typed = cbURL->currentText();
    // An empty address, or a fetch already running, is ignored.
    if (typed.isEmpty() || Fetching())
        return;
    BtnOk->setEnabled(false);
    LblErrorInfo->hide();
    // The base URL is worked out before fetching; PageFetched uses it to resolve links and shows
    // it in PnlWeb.
    FBaseUrl = BaseUrlFromAddress(typed);

    QStringList history;
    for (int i = 0; i < cbURL->count(); ++i)
        history << cbURL->itemText(i);
    // The combo and the history file change only when AddToAddressHistory returns true.
    if (AddToAddressHistory(history, typed)) {
        cbURL->addItem(typed);
        cbURL->setEditText(typed);
        WriteHistory();
    }

    SwfUrlList.clear();
    // A 0..0 range shows a busy bar until TransferBegin reports the expected size.
    ProgressBar1->setRange(0, 0);
    ProgressBar1->show();
    // The address box is disabled during the fetch and enabled again in PageFetched.
    cbURL->setEnabled(false);

    FetchPage(typed);
}

void TFrmWebInput::FetchPage(const QString& address)
{
    // The page arrives while the window stays responsive; PageFetched goes on from there.
    delete FPageFetch;
    THttpLimits pageLimits = Limits;
    // The page limit is capped at kMaxPageBytes; every other limit is the same as for the
    // downloads.
    pageLimits.maxBodyBytes = std::min(pageLimits.maxBodyBytes, kMaxPageBytes);
    FPageFetch = new THttpGet(FNetwork, pageLimits);
    connect(FPageFetch, &THttpGet::TransferBegin, this, [this](qint64 expected) { setGaugeMax(ProgressBar1, expected); });
    connect(FPageFetch, &THttpGet::TransferProgress, this,
            [this](qint64 received) { setGaugeProgress(ProgressBar1, received); });
    // A queued connection runs PageFetched from the event loop, after Start and the signal's
    // emitter have returned, even if Finished is emitted early.
    connect(FPageFetch, &THttpGet::Finished, this, &TFrmWebInput::PageFetched, Qt::QueuedConnection);
    // The buffer is emptied and reopened for writing before each fetch starts.
    FPage.close();
    FPage.setData(QByteArray());
    FPage.open(QIODevice::WriteOnly);
    FPageFetch->Start(QUrl(PageAddress(address), QUrl::TolerantMode), &FPage);
}

void TFrmWebInput::PageFetched(bool ok)
{
    if (FFinished)
        return; // the window was closed while the page arrived
    cbURL->setEnabled(true);
    ProgressBar1->setValue(0);
    ProgressBar1->hide();
    // On failure SwfUrlList stays empty, as BtnOkClick cleared it, so the empty branch below
    // returns the user to page One.
    if (ok)
        ExtractSwfLinks(PageText(FPage.data()), FBaseUrl, SwfUrlList);
    else
        LblErrorInfo->show();
    FPage.close();
    FPage.setData(QByteArray());

    PnlWeb->setText(FBaseUrl);
    PnlWeb->setToolTip(FBaseUrl);
    // Gauge2's maximum is the number of links; with none it becomes a busy bar, but page Two is
    // not shown then.
    setGaugeMax(Gauge2, SwfUrlList.size());
    if (SwfUrlList.isEmpty()) {
        BtnOk->setEnabled(true);
        // Back to typing: the address had the focus before the fetch disabled it.
        cbURL->setFocus();
        if (cbURL->lineEdit())
            cbURL->lineEdit()->selectAll();
        return;
    }
    Notebook1->setCurrentWidget(PageTwo);
    LblCount->setText(QStringLiteral("0/%1").arg(SwfUrlList.size()));
    Gauge1->setRange(0, 100);
    Gauge1->setValue(0);
    Gauge2->setValue(0);
    LblError->setText(QStringLiteral("0"));

    // The download folder is created, the link list is written there, and the worker is started
    // with FWnd as the target of its messages.
    const QString folder = DownloadFolder();
    EnsureDir(folder);
    WriteTextLines(folder + LinkListFileName(), SwfUrlList);
    StartDownload(SwfUrlList, folder, FWnd, Limits);
}

bool TFrmWebInput::event(QEvent* e)
{
    // Events with a type from WM_DOWNLOAD_BEGIN to WM_DOWNLOAD_ITEMDONE are taken as worker
    // messages and are not passed on to QDialog.
    if (e->type() >= QEvent::Type(WM_DOWNLOAD_BEGIN) && e->type() <= QEvent::Type(WM_DOWNLOAD_ITEMDONE)) {
        HandleWorkerMessage(*static_cast<TDownloadMessage*>(e));
        return true;
    }
    return QDialog::event(e);
}

void TFrmWebInput::HandleWorkerMessage(const TDownloadMessage& m)
{
    // After the window closes or the capture finishes, messages still arriving from the worker
    // change nothing.
    if (FFinished)
        return;
    switch (m.Msg()) {
    case WM_DOWNLOAD_BEGIN:
        setGaugeMax(Gauge1, m.LParam);
        break;
    case WM_DOWNLOAD_PROGRESS:
        setGaugeProgress(Gauge1, m.LParam);
        break;
    case WM_DOWNLOAD_ERROR:
        // The worker's error count is shown as given, not added up here.
        LblError->setText(QString::number(m.LParam));
        break;
    case WM_DOWNLOAD_ITEMDONE:
        // With 3 links, LParam 3 sets Gauge2 to 3 of 3, the label reads "3/3" and the capture
        // finishes. Gauge1 is reset for the next item.
        setGaugeMax(Gauge2, SwfUrlList.size());
        setGaugeProgress(Gauge2, m.LParam);
        Gauge1->setRange(0, 100);
        Gauge1->setValue(0);
        LblCount->setText(QStringLiteral("%1/%2").arg(Gauge2->value()).arg(SwfUrlList.size()));
        if (Gauge2->value() == Gauge2->maximum())
            FinishCapture();
        break;
    default:
        break;
    }
}

void TFrmWebInput::FinishCapture()
{
    // FFinished is set first, so worker messages arriving while ShowMedia runs are ignored.
    FFinished = true;
    // The stay-on-top window is hidden before ShowMedia runs.
    hide();
    if (ShowMedia)
        ShowMedia();
    accept();
}

void TFrmWebInput::BtnCancelClick()
{
    // An unfinished page fetch is aborted before the dialog closes.
    if (FPageFetch)
        FPageFetch->Abort();
    reject();
}

void TFrmWebInput::Button1Click()
{
    // Page Two's Cancel stops the worker, unlike the close button, which leaves it running.
    StopDownload();
    reject();
}

void TFrmWebInput::done(int result)
{
    // However the window closes, the page fetch ends and later worker messages are lost. The
    // close button does not stop the worker: it finishes its list in the background and its
    // files wait in the download folder for the next capture.
    if (FPageFetch)
        FPageFetch->Abort();
    FFinished = true;
    FWnd->Release();
    QDialog::done(result);
}

void ShowWebInput()
{
    // The window lives on the stack; exec() blocks until it closes, and the destructor then runs.
    TFrmWebInput window;
    window.exec();
}
