#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the tests of the web page capture. It answers
// from a table of paths, runs on the event loop of the thread that made it, and records
// what was asked. Every answer closes its connection.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTcpServer>

namespace qmtest {

class TestHttpServer : public QObject {
    Q_OBJECT
public:
    struct Answer {
        int status = 200;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        // The body in pieces of this size, one every `chunkDelayMs` (0: all at once).
        int chunkSize = 0;
        int chunkDelayMs = 0;
        // -1: the whole answer. Otherwise the header and this many body bytes are sent and
        // then nothing more (stall) or the connection is closed (cutOff).
        qint64 sendOnly = -1;
        bool cutOff = false;
        // Say nothing at all, not even the status line (a server that accepts and stalls).
        bool silent = false;
        // Keep the answer back until release() is called.
        bool hold = false;
    };

    static Answer answer(int status, const QByteArray& body)
    {
        Answer a;
        a.status = status;
        a.body = body;
        return a;
    }

    explicit TestHttpServer(QObject* parent = nullptr);
    ~TestHttpServer() override;

    // "http://127.0.0.1:<port>" + path
    QString url(const QString& path) const;
    quint16 port() const { return m_server.serverPort(); }

    void route(const QByteArray& path, const Answer& answer);
    void file(const QByteArray& path, const QByteArray& body) { route(path, answer(200, body)); }
    void redirect(const QByteArray& path, const QByteArray& location, int status = 302);
    // Answers held back by `hold` go out now.
    void release();

    QStringList requested; // paths with queries, in order of arrival
    QList<QByteArray> userAgents;
    int heldCount() const { return int(m_held.size()); }

private:
    void accept();
    void serve(class QTcpSocket* socket, const QByteArray& path);
    void send(QTcpSocket* socket, const Answer& answer);

    QTcpServer m_server;
    QHash<QByteArray, Answer> m_routes;
    QList<QPair<QTcpSocket*, Answer>> m_held;
};

} // namespace qmtest
