/*
 * Serves canned HTTP answers to local test clients. The constructor listens on a port the system
 * picks on localhost. accept() gives each new socket a readyRead handler that buffers the request
 * head, then calls serve(). serve() records the path, looks it up in the route table, and either
 * sends the answer or parks it in m_held until release(). send() writes a status line with
 * Content-Length and Connection: close, then the body all at once or in timed pieces, possibly
 * truncated. Request paths and User-Agent values collect in public lists that tests inspect.
 */
#include "tests/support/TestHttpServer.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace qmtest {

namespace {

// Codes not listed get a generic phrase, so the status line always has three parts.
QByteArray reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

} // namespace

TestHttpServer::TestHttpServer(QObject* parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &TestHttpServer::accept);
    // Port 0 lets the system choose; url() and port() read back the one it chose.
    m_server.listen(QHostAddress::LocalHost, 0);
}

TestHttpServer::~TestHttpServer()
{
    m_server.close();
}

QString TestHttpServer::url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
}

void TestHttpServer::route(const QByteArray& path, const Answer& answer)
{
    // A second route for the same path replaces the first; serve() matches the exact bytes, query
    // included.
    m_routes.insert(path, answer);
}

void TestHttpServer::redirect(const QByteArray& path, const QByteArray& location, int status)
{
    Answer a;
    a.status = status;
    a.headers << qMakePair(QByteArray("Location"), location);
    route(path, a);
}

void TestHttpServer::release()
{
    // The list is copied and cleared first, so heldCount() is 0 afterwards; sockets that are no
    // longer connected are dropped without a reply.
    const auto held = m_held;
    m_held.clear();
    for (const auto& [socket, answer] : held) {
        if (socket->state() == QAbstractSocket::ConnectedState) {
            Answer a = answer;
            a.hold = false;
            send(socket, a);
        }
    }
}

void TestHttpServer::accept()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        // Parenting to the server frees sockets still open when it is destroyed; deleteLater frees
        // them once the client disconnects.
        socket->setParent(this);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // The buffer and flag are shared_ptrs, so they belong to this one connection and outlive
        // each handler call.
        auto buffer = std::make_shared<QByteArray>();
        auto answered = std::make_shared<bool>(false);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer, answered] {
            // Once answered, later bytes such as a request body are drained and never parsed as a
            // second request.
            if (*answered) {
                socket->readAll();
                return;
            }
            *buffer += socket->readAll();
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0) {
                // A head with no blank line after 64 KiB aborts the connection.
                if (buffer->size() > 64 * 1024)
                    socket->abort();
                return;
            }
            const QList<QByteArray> lines = buffer->left(end).split('\n');
            // The request line "GET /p?q HTTP/1.1" splits on spaces, and element 1 is the target;
            // a malformed line gives an empty path.
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            for (const QByteArray& line : lines) {
                // Header names are matched case-insensitively; 11 is the length of "user-agent:".
                if (line.toLower().startsWith("user-agent:"))
                    userAgents << line.mid(11).trimmed();
            }
            *answered = true;
            serve(socket, first.value(1));
        });
    }
}

void TestHttpServer::serve(QTcpSocket* socket, const QByteArray& path)
{
    requested << QString::fromLatin1(path);
    auto it = m_routes.constFind(path);
    Answer found = it != m_routes.constEnd() ? *it : TestHttpServer::answer(404, "not here");
    if (found.hold) {
        // A held socket gets no bytes at all until release().
        m_held << qMakePair(socket, found);
        return;
    }
    send(socket, found);
}

void TestHttpServer::send(QTcpSocket* socket, const Answer& answer)
{
    // Silent answers write nothing and leave the connection open until the client gives up.
    if (answer.silent)
        return;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reason(answer.status) + "\r\n";
    head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    head += "Connection: close\r\n";
    for (const auto& [name, value] : answer.headers)
        head += name + ": " + value + "\r\n";
    head += "\r\n";
    socket->write(head);

    // With a 1000-byte body and sendOnly 100, only 100 bytes go out, although Content-Length still
    // says 1000.
    QByteArray body = answer.sendOnly >= 0 ? answer.body.left(answer.sendOnly) : answer.body;
    const bool stop = answer.sendOnly >= 0;
    // All at once: a full answer closes the socket, a truncated one closes only with cutOff, and
    // otherwise it stalls open.
    if (answer.chunkSize <= 0 || answer.chunkDelayMs <= 0) {
        socket->write(body);
        if (!stop)
            socket->disconnectFromHost();
        else if (answer.cutOff) {
            socket->flush();
            socket->disconnectFromHost();
        }
        return;
    }
    // Piece by piece on a timer.
    QPointer<QTcpSocket> guard(socket);
    auto* timer = new QTimer(socket);
    auto rest = std::make_shared<QByteArray>(body);
    const int size = answer.chunkSize;
    const bool cut = answer.cutOff;
    connect(timer, &QTimer::timeout, socket, [guard, timer, rest, size, stop, cut] {
        if (!guard)
            return;
        guard->write(rest->left(size));
        // With 10 bytes and size 4, the ticks write 4, 4 and 2 bytes.
        rest->remove(0, std::min<qsizetype>(size, rest->size()));
        if (rest->isEmpty()) {
            timer->stop();
            if (!stop || cut)
                guard->disconnectFromHost();
        }
    });
    timer->start(answer.chunkDelayMs);
}

} // namespace qmtest
