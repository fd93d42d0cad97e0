#include "app/ThreadUnit.h"

#include "shared/CaptureFiles.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QSaveFile>
#include <QUrl>

#include <set>
#include <vector>

namespace {

// The worker started last; cleared by the worker itself, under the lock, before it ends.
std::mutex g_downloadLock;
TMyThread* g_downloadThread = nullptr;
std::set<TMyThread*> g_runningWorkers; // every worker whose thread function has not returned

std::mutex g_appendLock;

} // namespace

void TMessageTarget::Release()
{
    std::lock_guard<std::mutex> lock(FLock);
    FWindow = nullptr;
}

void TMessageTarget::Post(int msg, qint64 lParam, const QString& text)
{
    // Under the lock: the window lets go of the target before it is destroyed, and Qt drops
    // the events still queued for a destroyed object.
    std::lock_guard<std::mutex> lock(FLock);
    if (FWindow)
        QCoreApplication::postEvent(FWindow, new TDownloadMessage(msg, lParam, text));
}

QString UrlFileName(const QString& link)
{
    const qsizetype cut = std::max({ link.lastIndexOf(QLatin1Char('\\')), link.lastIndexOf(QLatin1Char(':')),
                                     link.lastIndexOf(QLatin1Char('/')) });
    return link.mid(cut + 1);
}

bool AppendDownloadedFile(const QString& listPath, const QString& filePath)
{
    std::lock_guard<std::mutex> lock(g_appendLock);
    QStringList lines = ReadTextLines(listPath);
    lines << filePath;
    return WriteTextLines(listPath, lines);
}

TMyThread::TMyThread(const QStringList& urls, const QString& folder, TWindowHandle wnd, const THttpLimits& limits)
    : FWnd(std::move(wnd))
    , FUrlList(urls)
    , FFolder(folder)
    , FLimits(limits)
{
}

void TMyThread::run()
{
    {
        QNetworkAccessManager network;
        for (; FIndex < FUrlList.size(); ++FIndex) {
            if (FStopRequested)
                break;
            DownloadItem(network);
            if (FStopRequested)
                break;
        }
    }
    std::lock_guard<std::mutex> lock(g_downloadLock);
    if (g_downloadThread == this)
        g_downloadThread = nullptr;
    g_runningWorkers.erase(this);
}

bool TMyThread::FetchToFile(QNetworkAccessManager& network, const QString& link, const QString& target, QString& error)
{
    // Into a temporary file beside the target, renamed over it when the body is complete: a
    // failed transfer leaves no file and keeps a file of the same name from an earlier item.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly)) {
        error = QStringLiteral("Cannot write %1").arg(target);
        return false;
    }
    const auto post = [this](int msg) { return [this, msg](qint64 n) { FWnd->Post(msg, n); }; };
    if (!HttpGetBlocking(network, QUrl(link, QUrl::TolerantMode), file, FLimits, post(WM_DOWNLOAD_BEGIN),
                         post(WM_DOWNLOAD_PROGRESS), &error, &FAbortRequested)) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        error = QStringLiteral("Cannot write %1").arg(target);
        return false;
    }
    return true;
}

void TMyThread::DownloadItem(QNetworkAccessManager& network)
{
    const int index = FIndex;
    const QString link = FUrlList[index];
    const QString name = UrlFileName(link);
    const QString target = FFolder + name;
    QString error;
    bool ok = false;
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
        || name == DownloadListFileName() || name == LinkListFileName()) {
        error = QStringLiteral("No file name in %1").arg(link);
    } else if (FetchToFile(network, link, target, error)) {
        ok = AppendDownloadedFile(FFolder + DownloadListFileName(), target);
        if (!ok)
            error = QStringLiteral("Cannot write %1").arg(FFolder + DownloadListFileName());
    }
    if (!ok) {
        ++FErrorCount;
        FWnd->Post(WM_DOWNLOAD_ERROR, FErrorCount, error);
    }
    FWnd->Post(WM_DOWNLOAD_ITEMDONE, FStopRequested ? FUrlList.size() : index + 1, link);
}

void StartDownload(const QStringList& urls, const QString& folder, TWindowHandle wnd, const THttpLimits& limits)
{
    if (!wnd)
        wnd = std::make_shared<TMessageTarget>(nullptr);
    auto* worker = new TMyThread(urls, folder, std::move(wnd), limits);
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    {
        std::lock_guard<std::mutex> lock(g_downloadLock);
        g_downloadThread = worker;
        g_runningWorkers.insert(worker);
    }
    // A worker still fetching when the program ends is ended with it, before the
    // application object goes.
    static bool hooked = false;
    if (!hooked && QCoreApplication::instance()) {
        hooked = true;
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] { AbortDownloads(3000); });
    }
    worker->start();
}

void StopDownload()
{
    std::lock_guard<std::mutex> lock(g_downloadLock);
    if (g_downloadThread)
        g_downloadThread->RequestStop();
}

void AbortDownloads(int waitMs)
{
    std::vector<TMyThread*> workers;
    {
        std::lock_guard<std::mutex> lock(g_downloadLock);
        workers.assign(g_runningWorkers.begin(), g_runningWorkers.end());
        for (TMyThread* w : workers)
            w->RequestAbort();
    }
    // The workers free themselves through this thread's event loop, which does not run while
    // this waits, so the pointers stay good.
    for (TMyThread* w : workers)
        w->wait(QDeadlineTimer(waitMs));
}

bool DownloadRunning()
{
    std::lock_guard<std::mutex> lock(g_downloadLock);
    return g_downloadThread != nullptr;
}
