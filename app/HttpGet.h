#pragma once
// One HTTP GET as the web page capture makes it: redirects followed up to a limit (a loop
// fails), a time-out for connecting and one for a pause in the data, a cap on the body,
// and the body written as it arrives into a device of the caller (a file or a buffer).
// Works in the thread it lives in, on that thread's event loop.
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <functional>

class QIODevice;
class QNetworkAccessManager;
class QNetworkReply;

struct THttpLimits {
    int connectTimeoutMs = 30 * 1000;   // from the request to the request being sent
    int idleTimeoutMs = 60 * 1000;      // without any data once the request is sent
    int maxRedirects = 5;
    qint64 maxBodyBytes = qint64(1) << 30;
};

// "Mozilla/5.0 (compatible; Quillmoor/1.0)"
QByteArray QuillmoorUserAgent();

class THttpGet : public QObject {
    Q_OBJECT
public:
    THttpGet(QNetworkAccessManager* network, const THttpLimits& limits, QObject* parent = nullptr);
    ~THttpGet() override;

    // Starts the GET; the body of the final answer goes into `sink` (open for writing) as it
    // arrives. Only "http" and "https" addresses are fetched.
    void Start(const QUrl& url, QIODevice* sink);
    // Ends the transfer as a failure ("Cancelled").
    void Abort();

    bool IsRunning() const { return FRunning; }
    bool Succeeded() const { return FSucceeded; }
    QString ErrorText() const { return FErrorText; }
    qint64 Received() const { return FReceived; }

signals:
    // The answer's body begins; its expected size (0 when the server gives none).
    void TransferBegin(qint64 expected);
    // Bytes of the body received so far.
    void TransferProgress(qint64 received);
    // Once per Start, after success or failure.
    void Finished(bool ok);

private:
    void Request(const QUrl& url);
    void MetaDataChanged();
    void ReadyRead();
    void ReplyFinished();
    void Fail(const QString& text);
    void Succeed();
    void DropReply();
    void Watch(int ms);

    QNetworkAccessManager* FNetwork;
    THttpLimits FLimits;
    QPointer<QNetworkReply> FReply;
    QIODevice* FSink = nullptr;
    QTimer FWatchdog;
    QSet<QUrl> FVisited;
    QUrl FRedirectTarget;
    int FRedirects = 0;
    qint64 FExpected = -1;
    qint64 FReceived = 0;
    bool FBodyStarted = false;
    bool FRequestSent = false;
    bool FRunning = false;
    bool FSucceeded = false;
    QString FErrorText;
};

// Runs one GET to its end on a local event loop of the calling thread. The callbacks, when
// set, see the begin and progress of the body. A `cancel` flag that becomes true ends the
// transfer as a failure. False with `error` set when it failed.
bool HttpGetBlocking(QNetworkAccessManager& network, const QUrl& url, QIODevice& sink, const THttpLimits& limits,
                     const std::function<void(qint64)>& onBegin, const std::function<void(qint64)>& onProgress,
                     QString* error, const std::atomic<bool>* cancel = nullptr);
