// The HTTP client and the download worker against servers on 127.0.0.1.
#include "app/HttpGet.h"
#include "app/ThreadUnit.h"
#include "shared/CaptureFiles.h"
#include "shared/Share.h"
#include "tests/capture/DownloadRecorder.h"
#include "tests/support/TestHttpServer.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using qmtest::DownloadRecorder;
using qmtest::TestHttpServer;

namespace {

// Short time-outs so that the slow and stalled servers take well under a second.
THttpLimits quickLimits()
{
    THttpLimits l;
    l.connectTimeoutMs = 300;
    l.idleTimeoutMs = 200;
    return l;
}

// The body is "FWS" followed by size copies of fill, which makes 3003 bytes by default. The fill
// character tells the items apart when their contents are compared.
QByteArray movieBytes(char fill, int size = 3000)
{
    return "FWS" + QByteArray(size, fill);
}

struct Fetched {
    bool ok;
    QByteArray body;
    QString error;
};

// Each call uses a fresh network manager and an in-memory buffer opened for writing, and passes
// the two middle arguments empty. It returns the result flag, the bytes written and the error
// text, whether or not the fetch succeeded.
Fetched fetch(const QString& url, const THttpLimits& limits = quickLimits())
{
    QNetworkAccessManager network;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QString error;
    const bool ok = HttpGetBlocking(network, QUrl(url), buffer, limits, {}, {}, &error);
    return { ok, buffer.data(), error };
}

// Runs a worker over `links` into `folder` to its end.
void runWorker(DownloadRecorder& recorder, const QStringList& links, const QString& folder,
               const THttpLimits& limits = quickLimits())
{
    // StartDownload returns while the worker is still running. The wait polls for up to 10 s until
    // DownloadRunning is false, and then events are pumped so that the recorder sees every
    // message.
    StartDownload(links, folder, recorder.handle, limits);
    EXPECT_TRUE(qmtest::waitFor([&] { return !DownloadRunning(); }, 10000));
    QCoreApplication::processEvents(); // the last posted messages
}

TEST(HttpGet, AnswersOfTheServer)
{
    TestHttpServer server;
    server.file("/a.swf", movieBytes('a'));
    server.redirect("/moved.swf", "/a.swf");
    server.redirect("/moved-abs.swf", server.url("/a.swf").toLatin1(), 301);
    server.redirect("/loop1", "/loop2");
    server.redirect("/loop2", "/loop1");
    // /r0 to /r6 form a chain of six redirects, one more than the five allowed. /r10 to /r15 have
    // exactly five, which still succeeds.
    for (int i = 0; i < 6; ++i)
        server.redirect("/r" + QByteArray::number(i), "/r" + QByteArray::number(i + 1));
    server.file("/r6", "end of six");
    for (int i = 10; i < 15; ++i)
        server.redirect("/r" + QByteArray::number(i), "/r" + QByteArray::number(i + 1));
    server.file("/r15", "end of five");
    // This route sends 1000 of the 3003 bytes and then closes the connection.
    auto cut = TestHttpServer::answer(200, movieBytes('c'));
    cut.sendOnly = 1000;
    cut.cutOff = true;
    server.route("/cut.swf", cut);
    // The 603 bytes go out in 100-byte pieces every 60 ms, about 420 ms in all. Success shows that
    // the idle time-out measures the gap between pieces, not the whole transfer.
    auto slow = TestHttpServer::answer(200, movieBytes('s', 600));
    slow.chunkSize = 100;
    slow.chunkDelayMs = 60; // every piece well within the idle time-out, the whole beyond it
    server.route("/slow.swf", slow);
    // This route sends 500 bytes and then keeps the connection open with nothing more. The silent
    // route below sends nothing at all.
    auto stalled = TestHttpServer::answer(200, movieBytes('t'));
    stalled.sendOnly = 500;
    server.route("/stalled.swf", stalled);
    TestHttpServer::Answer silent;
    silent.silent = true;
    server.route("/silent.swf", silent);
    auto large = TestHttpServer::answer(200, QByteArray(5000, 'x'));
    server.route("/large.swf", large);

    EXPECT_EQ(fetch(server.url("/a.swf")).body, movieBytes('a'));
    EXPECT_EQ(fetch(server.url("/moved.swf")).body, movieBytes('a'));
    EXPECT_EQ(fetch(server.url("/moved-abs.swf")).body, movieBytes('a'));
    EXPECT_EQ(fetch(server.url("/r10")).body, "end of five") << "five redirects are followed";
    EXPECT_EQ(fetch(server.url("/slow.swf")).body, movieBytes('s', 600));

    // An empty expected text matches any error, since contains("") is always true. The cut
    // transfer only has to fail.
    const struct {
        const char* path;
        const char* error;
    } failures[] = {
        { "/missing.swf", "HTTP status 404" },
        { "/loop1", "Redirect loop" },
        { "/r0", "More than 5 redirects" },
        { "/cut.swf", "" },
        { "/stalled.swf", "No data for 0.2 s" },
        { "/silent.swf", "No data for 0.2 s" },
    };
    for (const auto& f : failures) {
        QElapsedTimer clock;
        clock.start();
        const Fetched r = fetch(server.url(f.path));
        EXPECT_FALSE(r.ok) << f.path;
        EXPECT_TRUE(r.error.contains(f.error)) << f.path << ": " << r.error.toStdString();
        // The bound of 1.5 s shows that the short limits end each wait instead of the defaults.
        EXPECT_LT(clock.elapsed(), 1500) << f.path;
    }

    THttpLimits small = quickLimits();
    // This limit is below the 5000-byte body, so the size check must end the fetch.
    small.maxBodyBytes = 4096;
    const Fetched tooLarge = fetch(server.url("/large.swf"), small);
    EXPECT_FALSE(tooLarge.ok);
    EXPECT_TRUE(tooLarge.error.contains("larger than 4096")) << tooLarge.error.toStdString();

    // An unsupported scheme and an empty host must both fail without reaching the server.
    EXPECT_FALSE(fetch("ftp://127.0.0.1/a.swf").ok);
    EXPECT_FALSE(fetch("http:///a.swf").ok);
    // The server records the User-Agent of each request, and it must be the program's fixed
    // string.
    ASSERT_FALSE(server.userAgents.isEmpty());
    EXPECT_EQ(server.userAgents.first(), "Mozilla/5.0 (compatible; Quillmoor/1.0)");
}

TEST(HttpGet, NoServerAtThePortFails)
{
    // The server is built and destroyed in the inner scope so that its port is known but nothing
    // listens on it any more.
    quint16 port;
    {
        TestHttpServer gone;
        port = gone.port();
    }
    const Fetched r = fetch(QString("http://127.0.0.1:%1/a.swf").arg(port));
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());
}

// Each item ends with ITEMDONE carrying its 1-based index, and a failing item posts ERROR with the
// same index first. SwfTmpFile.dat lists the full path of each saved file in order.
TEST(DownloadWorker, ThreeLinksWithTheSecondFailing)
{
    TestHttpServer server;
    server.file("/a.swf", movieBytes('a'));
    server.file("/c.swf", movieBytes('c'));
    QTemporaryDir dir;
    const QString folder = AddBackslash(dir.path());
    DownloadRecorder recorder;
    runWorker(recorder, { server.url("/a.swf"), server.url("/b.swf"), server.url("/c.swf") }, folder);

    using P = std::pair<int, qint64>;
    EXPECT_EQ(recorder.outcomes(), (std::vector<P> { { WM_DOWNLOAD_ITEMDONE, 1 },
                                                     { WM_DOWNLOAD_ERROR, 1 },
                                                     { WM_DOWNLOAD_ITEMDONE, 2 },
                                                     { WM_DOWNLOAD_ITEMDONE, 3 } }));
    EXPECT_EQ(ReadTextLines(folder + "SwfTmpFile.dat"), (QStringList { folder + "a.swf", folder + "c.swf" }));
    // This checks the CRLF line ending, including after the last line.
    EXPECT_TRUE(qmtest::readFile(folder + "SwfTmpFile.dat").endsWith("c.swf\r\n"));
    EXPECT_EQ(qmtest::readFile(folder + "a.swf"), movieBytes('a'));
    EXPECT_FALSE(QFile::exists(folder + "b.swf"));
    // Each successful item begins with its expected size and ends its progress at it.
    ASSERT_FALSE(recorder.messages.empty());
    EXPECT_EQ(recorder.messages.front().msg, WM_DOWNLOAD_BEGIN);
    EXPECT_EQ(recorder.messages.front().lParam, movieBytes('a').size());
    // This keeps the last PROGRESS value seen before item 1's ITEMDONE, which must equal the
    // 3003-byte size.
    qint64 lastProgress = -1;
    for (const auto& m : recorder.messages) {
        if (m.msg == WM_DOWNLOAD_PROGRESS)
            lastProgress = m.lParam;
        if (m.msg == WM_DOWNLOAD_ITEMDONE && m.lParam == 1)
            break;
    }
    EXPECT_EQ(lastProgress, movieBytes('a').size());
    // Nothing but the downloads and the list is left in the folder (no temporary files).
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList { "SwfTmpFile.dat", "a.swf", "c.swf" }));
}

// The first four items fail in different ways: a 404, a redirect to itself, a cut after 100 bytes,
// and a stall after 10 bytes. Each posts ERROR n and then ITEMDONE n, while the fifth, redirected
// item succeeds.
TEST(DownloadWorker, FailuresAreCountedAndLeaveNoFile)
{
    TestHttpServer server;
    server.redirect("/moved.swf", "/ok.swf");
    server.file("/ok.swf", movieBytes('o'));
    server.redirect("/loop.swf", "/loop.swf");
    auto cut = TestHttpServer::answer(200, movieBytes('c'));
    cut.sendOnly = 100;
    cut.cutOff = true;
    server.route("/cut.swf", cut);
    auto stalled = TestHttpServer::answer(200, movieBytes('s'));
    stalled.sendOnly = 10;
    server.route("/stalled.swf", stalled);
    QTemporaryDir dir;
    const QString folder = AddBackslash(dir.path());
    DownloadRecorder recorder;
    runWorker(recorder,
              { server.url("/404.swf"), server.url("/loop.swf"), server.url("/cut.swf"), server.url("/stalled.swf"),
                server.url("/moved.swf") },
              folder);

    using P = std::pair<int, qint64>;
    EXPECT_EQ(recorder.outcomes(), (std::vector<P> { { WM_DOWNLOAD_ERROR, 1 }, { WM_DOWNLOAD_ITEMDONE, 1 },
                                                     { WM_DOWNLOAD_ERROR, 2 }, { WM_DOWNLOAD_ITEMDONE, 2 },
                                                     { WM_DOWNLOAD_ERROR, 3 }, { WM_DOWNLOAD_ITEMDONE, 3 },
                                                     { WM_DOWNLOAD_ERROR, 4 }, { WM_DOWNLOAD_ITEMDONE, 4 },
                                                     { WM_DOWNLOAD_ITEMDONE, 5 } }));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList { "SwfTmpFile.dat", "moved.swf" }))
        << "a redirected item keeps the name of its link; failed ones leave nothing";
    EXPECT_EQ(qmtest::readFile(folder + "moved.swf"), movieBytes('o'));
}

// The second download overwrites x.swf, yet the list records the path once for each item.
TEST(DownloadWorker, TwoLinksWithTheSameFileName)
{
    TestHttpServer server;
    server.file("/a/x.swf", movieBytes('1'));
    server.file("/b/x.swf", movieBytes('2'));
    QTemporaryDir dir;
    const QString folder = AddBackslash(dir.path());
    DownloadRecorder recorder;
    runWorker(recorder, { server.url("/a/x.swf"), server.url("/b/x.swf") }, folder);
    EXPECT_EQ(qmtest::readFile(folder + "x.swf"), movieBytes('2'));
    EXPECT_EQ(ReadTextLines(folder + "SwfTmpFile.dat"), (QStringList { folder + "x.swf", folder + "x.swf" }));
}

// The lines already in the list stay byte for byte, and the new path is appended after them.
TEST(DownloadWorker, AnExistingListIsKept)
{
    TestHttpServer server;
    server.file("/new.swf", movieBytes('n'));
    QTemporaryDir dir;
    const QString folder = AddBackslash(dir.path());
    qmtest::writeFile(folder + "SwfTmpFile.dat", "/earlier/one.swf\r\n/earlier/two.swf\r\n");
    DownloadRecorder recorder;
    runWorker(recorder, { server.url("/new.swf") }, folder);
    EXPECT_EQ(qmtest::readFile(folder + "SwfTmpFile.dat"),
              "/earlier/one.swf\r\n/earlier/two.swf\r\n" + (folder + "new.swf").toUtf8() + "\r\n");
}

// With no links, not even BEGIN is posted.
TEST(DownloadWorker, AnEmptyListPostsNothing)
{
    QTemporaryDir dir;
    DownloadRecorder recorder;
    runWorker(recorder, {}, AddBackslash(dir.path()));
    EXPECT_TRUE(recorder.messages.empty());
}

// The target folder does not exist, so both items fail even though they share one URL.
TEST(DownloadWorker, AMissingFolderFailsEveryItem)
{
    TestHttpServer server;
    server.file("/a.swf", movieBytes('a'));
    QTemporaryDir dir;
    DownloadRecorder recorder;
    runWorker(recorder, { server.url("/a.swf"), server.url("/a.swf") }, dir.filePath("gone/"));
    using P = std::pair<int, qint64>;
    EXPECT_EQ(recorder.outcomes(), (std::vector<P> { { WM_DOWNLOAD_ERROR, 1 }, { WM_DOWNLOAD_ITEMDONE, 1 },
                                                     { WM_DOWNLOAD_ERROR, 2 }, { WM_DOWNLOAD_ITEMDONE, 2 } }));
}

// The server holds the answer for item 2 until release(). The stop is requested while that
// transfer is in flight. After the stop the worker posts ITEMDONE with the list's count, 10, and
// no ITEMDONE for item 2.
TEST(DownloadWorker, StopDuringItemTwoOfTen)
{
    TestHttpServer server;
    QStringList links;
    for (int i = 1; i <= 10; ++i) {
        const QByteArray path = "/m" + QByteArray::number(i) + ".swf";
        auto a = TestHttpServer::answer(200, movieBytes(char('0' + i)));
        a.hold = i == 2;
        server.route(path, a);
        links << server.url(path);
    }
    QTemporaryDir dir;
    const QString folder = AddBackslash(dir.path());
    DownloadRecorder recorder;
    StartDownload(links, folder, recorder.handle, quickLimits());
    // StopDownload must come after the hold is seen and before release, so that the stop lands
    // during item 2.
    ASSERT_TRUE(qmtest::waitFor([&] { return server.heldCount() == 1; }, 5000));
    StopDownload();
    server.release();
    ASSERT_TRUE(qmtest::waitFor([&] { return !DownloadRunning(); }, 5000));
    QCoreApplication::processEvents();

    using P = std::pair<int, qint64>;
    EXPECT_EQ(recorder.outcomes(), (std::vector<P> { { WM_DOWNLOAD_ITEMDONE, 1 }, { WM_DOWNLOAD_ITEMDONE, 10 } }));
    EXPECT_EQ(server.requested, (QStringList { "/m1.swf", "/m2.swf" })) << "no item 3 is requested";
    EXPECT_EQ(qmtest::readFile(folder + "m2.swf"), movieBytes('2')) << "the item in progress completes";
    StopDownload(); // the worker has ended: left alone
}

TEST(DownloadWorker, MessagesToAClosedWindowAreLost)
{
    TestHttpServer server;
    server.file("/a.swf", movieBytes('a'));
    QTemporaryDir dir;
    const QString folder = AddBackslash(dir.path());
    // The recorder is destroyed right after the start, while the worker is still running, to stand
    // for a window that closes.
    auto recorder = std::make_unique<DownloadRecorder>();
    StartDownload({ server.url("/a.swf") }, folder, recorder->handle, quickLimits());
    recorder.reset(); // the window closes at once
    ASSERT_TRUE(qmtest::waitFor([&] { return !DownloadRunning(); }, 5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(ReadTextLines(folder + "SwfTmpFile.dat"), QStringList { folder + "a.swf" }) << "the files are still written";
}

// Two workers append to one SwfTmpFile.dat at the same time, 20 one-byte items each. Forty lines
// prove that no append overwrote another.
TEST(DownloadWorker, TwoWorkersAppendingLoseNoLine)
{
    TestHttpServer server;
    QStringList first, second;
    for (int i = 0; i < 20; ++i) {
        server.file("/a" + QByteArray::number(i) + ".swf", "a");
        server.file("/b" + QByteArray::number(i) + ".swf", "b");
        first << server.url(QString("/a%1.swf").arg(i));
        second << server.url(QString("/b%1.swf").arg(i));
    }
    QTemporaryDir dir;
    const QString folder = AddBackslash(dir.path());
    DownloadRecorder r1, r2;
    StartDownload(first, folder, r1.handle, quickLimits());
    StartDownload(second, folder, r2.handle, quickLimits());
    // The wait counts each recorder's ITEMDONE messages to know when both workers have finished
    // their items.
    ASSERT_TRUE(qmtest::waitFor([&] { return r1.itemsDone() == 20 && r2.itemsDone() == 20; }, 10000));
    EXPECT_EQ(ReadTextLines(folder + "SwfTmpFile.dat").size(), 40);
}

} // namespace

namespace {

// When the program quits, a worker stuck in a transfer ends at once and leaves no file.
TEST(DownloadWorker, AbortEndsTheTransferInProgress)
{
    TestHttpServer server;
    auto held = TestHttpServer::answer(200, movieBytes('h'));
    held.hold = true;
    server.route("/held.swf", held);
    server.file("/next.swf", movieBytes('n'));
    QTemporaryDir dir;
    const QString folder = AddBackslash(dir.path());
    DownloadRecorder recorder;
    // Without a limits argument the worker has long time-outs, so only the abort can end the held
    // transfer quickly.
    StartDownload({ server.url("/held.swf"), server.url("/next.swf") }, folder, recorder.handle); // 60 s time-outs
    ASSERT_TRUE(qmtest::waitFor([&] { return server.heldCount() == 1; }, 5000));
    QElapsedTimer clock;
    clock.start();
    // The call must return in under 1 s: the transfer is cut off, not waited out. Item 1 gets
    // ERROR, the run ends with ITEMDONE 2 without /next.swf being requested, and the folder is
    // left empty, with not even a list file.
    AbortDownloads(5000);
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_FALSE(DownloadRunning());
    QCoreApplication::processEvents();
    using P = std::pair<int, qint64>;
    EXPECT_EQ(recorder.outcomes(), (std::vector<P> { { WM_DOWNLOAD_ERROR, 1 }, { WM_DOWNLOAD_ITEMDONE, 2 } }));
    EXPECT_TRUE(QDir(folder).isEmpty());
    EXPECT_EQ(server.requested, QStringList { "/held.swf" });
}

} // namespace
