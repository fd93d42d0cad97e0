#pragma once
// The download worker of a web page capture: fetches the links one after another into the
// download folder, lists every file it stored in the folder's "SwfTmpFile.dat", and reports
// to the capture window only by posted messages.
#include "app/HttpGet.h"

#include <QEvent>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <memory>
#include <mutex>

class QNetworkAccessManager;

// The worker's messages: posted events of these types, WParam 0.
constexpr int WM_DOWNLOAD_BEGIN = 0x2B1B;    // LParam: expected size of the item's body
constexpr int WM_DOWNLOAD_PROGRESS = 0x2B1C; // LParam: bytes of the item received so far
constexpr int WM_DOWNLOAD_ERROR = 0x2B1D;    // LParam: failed items so far
constexpr int WM_DOWNLOAD_ITEMDONE = 0x2B1E; // LParam: items finished (all of them after a stop)

class TDownloadMessage : public QEvent {
public:
    TDownloadMessage(int msg, qint64 lParam, QString text = {})
        : QEvent(QEvent::Type(msg)), LParam(lParam), Text(std::move(text)) {}
    int Msg() const { return int(type()); }
    const qint64 LParam;
    // What went wrong (WM_DOWNLOAD_ERROR) or the item's link (WM_DOWNLOAD_ITEMDONE); for
    // readers that show more than the numbers.
    const QString Text;
};

// The window the worker reports to. Messages reach the window until it lets go of the
// target (as it closes); later ones are lost, as messages to a closed window are.
class TMessageTarget {
public:
    explicit TMessageTarget(QObject* window) : FWindow(window) {}
    void Release();
    void Post(int msg, qint64 lParam, const QString& text = {});

private:
    std::mutex FLock;
    QObject* FWindow;
};
using TWindowHandle = std::shared_ptr<TMessageTarget>;

// The name a link is stored under: the text after its last "/", ":" or "\".
QString UrlFileName(const QString& link);

// Adds a line to a list file (read whole, line added, written whole) as one step under a
// process-wide lock, so that two workers appending at once lose no line. False when the
// file cannot be written.
bool AppendDownloadedFile(const QString& listPath, const QString& filePath);

class TMyThread : public QThread {
    Q_OBJECT
public:
    TMyThread(const QStringList& urls, const QString& folder, TWindowHandle wnd, const THttpLimits& limits);

    // The item in progress completes, its item-done message carries the number of links,
    // and no further item starts.
    void RequestStop() { FStopRequested = true; }
    // Also ends the transfer in progress (it fails and leaves no file): the program is ending.
    void RequestAbort()
    {
        FAbortRequested = true;
        FStopRequested = true;
    }

protected:
    void run() override;

private:
    void DownloadItem(QNetworkAccessManager& network);
    bool FetchToFile(QNetworkAccessManager& network, const QString& link, const QString& target, QString& error);

    std::atomic<int> FIndex { 0 };
    int FErrorCount = 0;
    TWindowHandle FWnd;
    const QStringList FUrlList;
    const QString FFolder;
    const THttpLimits FLimits;
    std::atomic<bool> FStopRequested { false };
    std::atomic<bool> FAbortRequested { false };
};

// Starts a worker on the links (absolute, one per entry) into `folder` (ending in the
// delimiter), reporting to `wnd`; returns at once. The worker frees itself when done.
void StartDownload(const QStringList& urls, const QString& folder, TWindowHandle wnd, const THttpLimits& limits = {});
// Asks the worker started last to stop after its item in progress; a worker that has ended
// is left alone.
void StopDownload();
// True while the worker started last runs.
bool DownloadRunning();
// Ends every running worker, the transfers in progress included, and waits up to `waitMs`
// for them. Called when the program quits.
void AbortDownloads(int waitMs);
