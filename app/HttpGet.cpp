/*
 * Fetches one URL into a caller's device, following redirects itself so it can count them and
 * catch loops. Start resets the state and calls Request, which sends a GET on the shared
 * QNetworkAccessManager. The reply's signals then drive MetaDataChanged (status, size and redirect
 * check), ReadyRead (body to the sink) and ReplyFinished (next hop or final checks). Every path
 * ends in Succeed or Fail, which drop the reply and emit Finished. One single-shot watchdog
 * enforces the connect time-out until the request is sent, and the idle time-out after that.
 * HttpGetBlocking wraps all of this in a local event loop.
 */
#include "app/HttpGet.h"

#include <QEventLoop>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

QByteArray QuillmoorUserAgent()
{
    return QByteArrayLiteral("Mozilla/5.0 (compatible; Quillmoor/1.0)");
}

THttpGet::THttpGet(QNetworkAccessManager* network, const THttpLimits& limits, QObject* parent)
    : QObject(parent)
    , FNetwork(network)
    , FLimits(limits)
{
    FWatchdog.setSingleShot(true);
    connect(&FWatchdog, &QTimer::timeout, this, [this] {
        // The message depends on the phase. With the default limits it reads "No connection within
        // 30 s" or "No data for 60 s".
        Fail(FRequestSent ? QStringLiteral("No data for %1 s").arg(FLimits.idleTimeoutMs / 1000.0)
                          : QStringLiteral("No connection within %1 s").arg(FLimits.connectTimeoutMs / 1000.0));
    });
}

THttpGet::~THttpGet()
{
    // Disconnects and schedules deletion of a reply still in flight, so its signals never reach a
    // destroyed object.
    DropReply();
}

void THttpGet::Start(const QUrl& url, QIODevice* sink)
{
    // A Start while another transfer runs drops the old reply without emitting Finished for it.
    DropReply();
    FSink = sink;
    FVisited.clear();
    FRedirects = 0;
    FRunning = true;
    FSucceeded = false;
    FErrorText.clear();
    Request(url);
}

void THttpGet::Abort()
{
    if (FRunning)
        Fail(QStringLiteral("Cancelled"));
}

void THttpGet::Request(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        Fail(QStringLiteral("Not a web address: %1").arg(url.toString()));
        return;
    }
    // Remembered so that ReplyFinished can detect a redirect back to an address already requested.
    FVisited.insert(url);
    FRedirectTarget.clear();
    FExpected = -1;
    FReceived = 0;
    FBodyStarted = false;
    FRequestSent = false;

    QNetworkRequest request(url);
    // Qt must not follow redirects itself: ReplyFinished counts them and checks for loops.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader("User-Agent", QuillmoorUserAgent());
    request.setRawHeader("Accept", "text/html, */*");
    // The body byte for byte: no compressed transfer to unpack, and its length can be checked.
    request.setRawHeader("Accept-Encoding", "identity");
    // Zero turns off Qt's own transfer time-out, because the watchdog handles both time-outs.
    request.setTransferTimeout(0);

    FReply = FNetwork->get(request);
    FReply->setReadBufferSize(4 * 1024 * 1024); // bounds what a dropped reply can still buffer
    QNetworkReply* reply = FReply;
    connect(reply, &QNetworkReply::requestSent, this, [this] {
        FRequestSent = true;
        Watch(FLimits.idleTimeoutMs);
    });
    connect(reply, &QNetworkReply::metaDataChanged, this, &THttpGet::MetaDataChanged);
    connect(reply, &QNetworkReply::readyRead, this, &THttpGet::ReadyRead);
    connect(reply, &QNetworkReply::finished, this, &THttpGet::ReplyFinished);
    Watch(FLimits.connectTimeoutMs);
}

void THttpGet::Watch(int ms)
{
    FWatchdog.start(ms);
}

void THttpGet::MetaDataChanged()
{
    // Metadata can be reported more than once; once the body has begun or a redirect is recorded,
    // further reports are ignored.
    if (!FRunning || !FReply || FBodyStarted || FRedirectTarget.isValid())
        return;
    Watch(FLimits.idleTimeoutMs);
    const int status = FReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 300 && status < 400) {
        const QByteArray location = FReply->rawHeader("Location");
        if (!location.isEmpty()) {
            FRedirectTarget = FReply->url().resolved(QUrl::fromEncoded(location.trimmed()));
            if (!FRedirectTarget.isValid())
                FRedirectTarget = QUrl(QStringLiteral("invalid:"));
            return;
        }
    }
    if (status < 200 || status >= 300) {
        const QString reason = FReply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        Fail(QStringLiteral("HTTP status %1%2").arg(status).arg(reason.isEmpty() ? QString() : QLatin1Char(' ') + reason));
        return;
    }
    bool known = false;
    const qint64 length = FReply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    // A missing or negative Content-Length gives -1, which means "unknown": the cap is then
    // checked only chunk by chunk in ReadyRead, and ReplyFinished skips the length check.
    FExpected = known && length >= 0 ? length : -1;
    if (FExpected > FLimits.maxBodyBytes) {
        Fail(QStringLiteral("The file is larger than %1 bytes").arg(FLimits.maxBodyBytes));
        return;
    }
    FBodyStarted = true;
    emit TransferBegin(FExpected < 0 ? 0 : FExpected);
}

void THttpGet::ReadyRead()
{
    if (!FRunning || !FReply)
        return;
    Watch(FLimits.idleTimeoutMs);
    if (!FBodyStarted) {
        FReply->readAll(); // the body of a redirect answer
        return;
    }
    const QByteArray data = FReply->readAll();
    if (data.isEmpty())
        return;
    // Checked before writing, so the sink never holds more than the cap. Example: 1 GiB cap, 1 GiB
    // − 10 bytes received, a 100-byte chunk fails.
    if (FReceived + data.size() > FLimits.maxBodyBytes) {
        Fail(QStringLiteral("The file is larger than %1 bytes").arg(FLimits.maxBodyBytes));
        return;
    }
    if (!FSink || FSink->write(data) != data.size()) {
        Fail(QStringLiteral("The file cannot be written"));
        return;
    }
    FReceived += data.size();
    emit TransferProgress(FReceived);
}

void THttpGet::ReplyFinished()
{
    if (!FRunning || !FReply)
        return;
    if (FRedirectTarget.isValid()) {
        const QUrl target = FRedirectTarget;
        DropReply();
        // Incremented before the check, so with maxRedirects 5 the fifth redirect is followed and
        // the sixth fails.
        if (++FRedirects > FLimits.maxRedirects) {
            Fail(QStringLiteral("More than %1 redirects").arg(FLimits.maxRedirects));
            return;
        }
        if (FVisited.contains(target)) {
            Fail(QStringLiteral("Redirect loop at %1").arg(target.toString()));
            return;
        }
        Request(target);
        return;
    }
    // For a reply whose headers arrive only with its end, MetaDataChanged may fail the transfer,
    // hence the FRunning check after it.
    if (!FBodyStarted && FReply->error() == QNetworkReply::NoError)
        MetaDataChanged(); // an answer whose headers came with its end
    if (!FRunning)
        return;
    if (FReply->error() != QNetworkReply::NoError) {
        Fail(FReply->errorString());
        return;
    }
    // Drains the bytes still buffered in the reply before the length is compared.
    ReadyRead();
    if (!FRunning)
        return;
    // Example: Content-Length 1000 with 800 bytes written fails as "cut off after 800 of 1000
    // bytes".
    if (FExpected >= 0 && FReceived != FExpected) {
        Fail(QStringLiteral("The transfer was cut off after %1 of %2 bytes").arg(FReceived).arg(FExpected));
        return;
    }
    Succeed();
}

void THttpGet::Succeed()
{
    DropReply();
    FRunning = false;
    FSucceeded = true;
    emit Finished(true);
}

void THttpGet::Fail(const QString& text)
{
    DropReply();
    // Finished is emitted only on the first ending, so Abort or a late watchdog after completion
    // emits nothing.
    const bool wasRunning = FRunning;
    FRunning = false;
    FSucceeded = false;
    FErrorText = text;
    if (wasRunning)
        emit Finished(false);
}

void THttpGet::DropReply()
{
    FWatchdog.stop();
    if (QNetworkReply* reply = FReply) {
        FReply = nullptr;
        // Disconnecting first keeps signals the reply still has queued from reaching the handlers
        // once FReply is null.
        reply->disconnect(this);
        // Deleting a reply ends its transfer; an abort here would race with an error the
        // reply is already reporting.
        reply->deleteLater();
    }
}

bool HttpGetBlocking(QNetworkAccessManager& network, const QUrl& url, QIODevice& sink, const THttpLimits& limits,
                     const std::function<void(qint64)>& onBegin, const std::function<void(qint64)>& onProgress,
                     QString* error, const std::atomic<bool>* cancel)
{
    THttpGet get(&network, limits);
    QTimer watchCancel;
    if (cancel) {
        // The flag is polled every 50 ms on this thread's event loop, so a cancel takes effect
        // within about one poll.
        QObject::connect(&watchCancel, &QTimer::timeout, &get, [&] {
            if (*cancel)
                get.Abort();
        });
        watchCancel.start(50);
    }
    if (onBegin)
        QObject::connect(&get, &THttpGet::TransferBegin, &get, onBegin);
    if (onProgress)
        QObject::connect(&get, &THttpGet::TransferProgress, &get, onProgress);
    QEventLoop loop;
    QObject::connect(&get, &THttpGet::Finished, &loop, &QEventLoop::quit);
    // Cancelled before starting: this returns false and leaves `error` untouched.
    if (cancel && *cancel)
        return false;
    get.Start(url, &sink);
    // Start can fail synchronously, for example on a bad address, and emit Finished before the
    // loop runs. Entering exec then would never return.
    if (get.IsRunning())
        loop.exec();
    if (error)
        *error = get.ErrorText();
    return get.Succeeded();
}
