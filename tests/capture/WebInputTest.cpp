// The capture window driven as the user would, against a server on 127.0.0.1. The
// temporary folder is a test folder (TMPDIR), so the history and the download folder are
// the test's own.
#include "app/UnitWebInput.h"
#include "shared/CaptureFiles.h"
#include "shared/Share.h"
#include "tests/support/TestHttpServer.h"
#include "tests/support/TestSupport.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using qmtest::TestHttpServer;

namespace {

// Each test runs with TMPDIR pointed at its own QTemporaryDir, so the history file and the
// download folder start empty. m_tmp already exists when SetUp runs because gtest builds the
// fixture before calling it.
class WebInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", m_tmp.path().toLocal8Bit());
        // GetTempDir must follow the changed variable and end in a separator, because historyPath
        // and the folder checks append names to it directly.
        ASSERT_EQ(GetTempDir(), AddBackslash(m_tmp.path()));
    }
    void TearDown() override { qputenv("TMPDIR", m_oldTmp); }

    // A shown window with short time-outs whose end is recorded instead of opening the
    // library's dialog.
    std::unique_ptr<TFrmWebInput> openWindow()
    {
        auto w = std::make_unique<TFrmWebInput>();
        // Short limits keep requests that never answer well inside the three- and five-second
        // waits the tests use.
        w->Limits.connectTimeoutMs = 300;
        w->Limits.idleTimeoutMs = 200;
        // Runs in place of the selection dialog. It counts calls and takes a snapshot of the
        // window's visibility and of the download list at that moment, because the tests check
        // them after the window has closed.
        w->ShowMedia = [this, win = w.get()] {
            ++mediaShown;
            visibleAtMedia = win->isVisible();
            listAtMedia = ReadTextLines(DownloadFolder() + DownloadListFileName());
        };
        w->show();
        return w;
    }

    void type(TFrmWebInput& w, const QString& address)
    {
        // Clicking OK only starts the fetch, which goes on asynchronously, so each caller then
        // waits for BtnOk to come back or for mediaShown.
        w.cbURL->setEditText(address);
        w.BtnOk->click();
    }

    QString historyPath() const { return GetTempDir() + "QuillmoorTmp.dat"; }

    QTemporaryDir m_tmp;
    QByteArray m_oldTmp;
    int mediaShown = 0;
    // Starts true so that a test expecting false cannot pass when ShowMedia never ran.
    bool visibleAtMedia = true;
    QStringList listAtMedia;
};

TEST_F(WebInputTest, ACaptureFromPageToTheSelectionDialog)
{
    TestHttpServer server;
    // The link forms a page has: quoted, between apostrophes, unquoted, behind "=" of a query,
    // split over two lines, one and two levels up, twice, and in capitals (not a link).
    server.file("/site/Games/index.htm",
                "<html><embed src=\"one.swf\">\r\n<a href='two.swf'>two</a> <a href=\"one.swf\">again</a>\r\n"
                "<a href=\"../three.swf\">up</a> <a href=\"missing.swf\"></a>\n"
                "<embed src=four.swf> <a href=\"play.php?file=five.swf\">five</a> <a href=\"SIX.SWF\">no</a>\n"
                "<a href=\"sp\r\n  lit.swf\">split</a> <a href=\"../../root.swf\">root</a></html>");
    for (const char* name : { "one", "two", "four", "five", "split" })
        server.file(QByteArray("/site/Games/") + name + ".swf", QByteArray("FWS-") + name);
    server.file("/three.swf", "FWS-three");
    server.file("/site/root.swf", "FWS-root");
    auto w = openWindow();
    EXPECT_EQ(w->Notebook1->currentWidget(), w->PageOne);
    const QString page = server.url("/site/Games/index.htm");
    type(*w, page);
    EXPECT_FALSE(w->BtnOk->isEnabled());
    ASSERT_TRUE(qmtest::waitFor([&] { return mediaShown == 1; }, 5000));

    const QString base = server.url("/site/Games/");
    EXPECT_EQ(w->FBaseUrl, base) << "the path keeps its letter case";
    EXPECT_EQ(w->PnlWeb->text(), base);
    // Links are listed in order of first sight. The repeated one.swf is kept once and SIX.SWF is
    // left out. missing.swf is listed although the server has no such file, and the split link is
    // joined without its line break and leading blanks.
    EXPECT_EQ(w->SwfUrlList, (QStringList { base + "one.swf", base + "two.swf", server.url("/three.swf"),
                                            base + "missing.swf", base + "four.swf", base + "five.swf",
                                            base + "split.swf", server.url("/site/root.swf") }));
    EXPECT_EQ(w->Notebook1->currentWidget(), w->PageTwo);
    EXPECT_EQ(w->LblCount->text(), "8/8");
    // Eight links are tried and one fails: missing.swf, which is also the one name absent from the
    // download list below.
    EXPECT_EQ(w->LblError->text(), "1");
    EXPECT_FALSE(visibleAtMedia) << "the window hides before the dialog opens";
    const QString folder = DownloadFolder();
    QStringList expected;
    for (const char* name : { "one", "two", "three", "four", "five", "split", "root" })
        expected << folder + name + ".swf";
    EXPECT_EQ(listAtMedia, expected);
    EXPECT_EQ(qmtest::readFile(folder + "root.swf"), "FWS-root");
    EXPECT_EQ(ReadTextLines(folder + "http.txt"), w->SwfUrlList);
    EXPECT_FALSE(w->isVisible()) << "closed after the dialog";
    EXPECT_EQ(w->result(), QDialog::Accepted);
    // The typed page address is written to the history once, ended by CRLF.
    EXPECT_EQ(qmtest::readFile(historyPath()), (page + "\r\n").toUtf8());
    EXPECT_EQ(server.userAgents.first(), "Mozilla/5.0 (compatible; Quillmoor/1.0)");
}

TEST_F(WebInputTest, APageThatFailsShowsTheErrorLabel)
{
    TestHttpServer server;
    server.redirect("/loop.htm", "/loop.htm");
    const struct {
        QString address;
    } cases[] = { { server.url("/missing.htm") }, { server.url("/loop.htm") }, { "   " } };
    for (const auto& c : cases) {
        // A new window for each case, so each starts on page one with an empty list; the fixture
        // counters are shared by all three.
        auto w = openWindow();
        type(*w, c.address);
        // OK is enabled again only once the failed fetch has ended, so the checks that follow see
        // its final state.
        ASSERT_TRUE(qmtest::waitFor([&] { return w->BtnOk->isEnabled(); }, 3000)) << c.address.toStdString();
        EXPECT_FALSE(w->LblErrorInfo->isHidden()) << c.address.toStdString();
        EXPECT_EQ(w->LblErrorInfo->text(), "Please check your web page address!");
        EXPECT_TRUE(w->ProgressBar1->isHidden());
        EXPECT_EQ(w->Notebook1->currentWidget(), w->PageOne);
        EXPECT_TRUE(w->SwfUrlList.isEmpty());
    }
    // Addresses are stored untrimmed and in the order typed, so the last case is the last line.
    EXPECT_EQ(ReadTextLines(historyPath()).last(), "   ") << "an address of blanks joins the history";
    EXPECT_EQ(mediaShown, 0);
}

TEST_F(WebInputTest, APageWithoutLinksReturnsToIdleSilently)
{
    TestHttpServer server;
    // The name stands in running text, not in an attribute like the links of the first test, so
    // nothing is found and no error is shown.
    server.file("/plain.htm", "<p>Only x.SWF here, no link the scanner takes</p>");
    auto w = openWindow();
    type(*w, server.url("/plain.htm"));
    ASSERT_TRUE(qmtest::waitFor([&] { return w->BtnOk->isEnabled(); }, 3000));
    EXPECT_TRUE(w->LblErrorInfo->isHidden());
    EXPECT_EQ(w->Notebook1->currentWidget(), w->PageOne);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(QFileInfo::exists(DownloadFolder())) << "no worker, no download folder";
}

TEST_F(WebInputTest, TwelveLinksWithTwoFailures)
{
    TestHttpServer server;
    QByteArray page;
    for (int i = 1; i <= 12; ++i) {
        // Movies m1 to m12 are linked, but m4 and m9 are never served, so two of the twelve
        // downloads fail.
        page += "<embed src=\"m" + QByteArray::number(i) + ".swf\">\n";
        if (i != 4 && i != 9)
            server.file("/m" + QByteArray::number(i) + ".swf", "FWS" + QByteArray::number(i));
    }
    server.file("/page.htm", page);
    auto w = openWindow();
    type(*w, server.url("/page.htm"));
    ASSERT_TRUE(qmtest::waitFor([&] { return mediaShown == 1; }, 5000));
    EXPECT_EQ(w->LblCount->text(), "12/12");
    EXPECT_EQ(w->LblError->text(), "2");
    // Gauge2 counts every try, failures included, so it reaches 12 while only the ten served files
    // make the download list.
    EXPECT_EQ(w->Gauge2->value(), 12);
    EXPECT_EQ(listAtMedia.size(), 10);
}

TEST_F(WebInputTest, CancelOnPageTwoStopsTheWorkerAndOpensNoDialog)
{
    TestHttpServer server;
    server.file("/page.htm", "'a.swf' 'b.swf' 'c.swf'");
    server.file("/a.swf", "FWS-a");
    // The answer for b.swf is held until release(). This freezes the worker after a.swf is done
    // and b.swf has been asked for, which is when LblCount reads 1/3.
    auto b = TestHttpServer::answer(200, "FWS-b");
    b.hold = true;
    server.route("/b.swf", b);
    server.file("/c.swf", "FWS-c");
    auto w = openWindow();
    type(*w, server.url("/page.htm"));
    ASSERT_TRUE(qmtest::waitFor([&] { return server.heldCount() == 1; }, 3000));
    EXPECT_EQ(w->LblCount->text(), "1/3");
    w->Button1->click();
    EXPECT_FALSE(w->isVisible());
    server.release();
    // Cancel hides the window at once, but the worker stops in its own time. Once it has stopped,
    // processEvents delivers anything it queued before the check that no dialog opened.
    ASSERT_TRUE(qmtest::waitFor([&] { return !DownloadRunning(); }, 3000));
    QCoreApplication::processEvents();
    EXPECT_EQ(mediaShown, 0);
    // c.swf was never requested. The held b.swf, served after release, became the second entry of
    // the list.
    EXPECT_EQ(server.requested, (QStringList { "/page.htm", "/a.swf", "/b.swf" }));
    EXPECT_EQ(ReadTextLines(DownloadFolder() + DownloadListFileName()).size(), 2)
        << "what was fetched stays for the next capture";
}

TEST_F(WebInputTest, CancelWhileThePageArrivesEndsTheFetch)
{
    TestHttpServer server;
    auto page = TestHttpServer::answer(200, "'a.swf'");
    page.hold = true;
    server.route("/page.htm", page);
    auto w = openWindow();
    type(*w, server.url("/page.htm"));
    // Here the page answer itself is held, so cancel comes while the window is still fetching it.
    ASSERT_TRUE(qmtest::waitFor([&] { return server.heldCount() == 1; }, 3000));
    EXPECT_TRUE(w->Fetching());
    w->BtnCancel->click();
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(w->Fetching());
    server.release();
    // The page answer released after cancel must not fill SwfUrlList.
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->SwfUrlList.isEmpty());
}

TEST_F(WebInputTest, History)
{
    QStringList lines;
    for (int i = 1; i <= 35; ++i)
        lines << QString("site%1.example/page.htm").arg(i);
    ASSERT_TRUE(WriteTextLines(historyPath(), lines));
    TestHttpServer server;
    auto w = openWindow();
    ASSERT_EQ(w->cbURL->count(), 30);
    // The oldest five are dropped when the window opens. The combo starts at site6, and the file
    // is rewritten to the last 30 lines in the same order.
    EXPECT_EQ(w->cbURL->itemText(0), "site6.example/page.htm");
    EXPECT_EQ(ReadTextLines(historyPath()), lines.mid(5));

    // Letter case does not make a new entry; the address is kept as typed.
    type(*w, server.url("/A.htm"));
    ASSERT_TRUE(qmtest::waitFor([&] { return w->BtnOk->isEnabled(); }, 3000));
    // This is the first address entirely in capitals, scheme and host included. Because the
    // comparison ignores case, no 32nd line appears. The server serves neither path, so both
    // fetches fail; waiting for OK between them keeps them apart.
    type(*w, server.url("/a.htm").toUpper());
    ASSERT_TRUE(qmtest::waitFor([&] { return w->BtnOk->isEnabled(); }, 3000));
    const QStringList after = ReadTextLines(historyPath());
    EXPECT_EQ(after.size(), 31) << "trimmed to 30 only when the window opens";
    EXPECT_EQ(after.last(), server.url("/A.htm"));
}

} // namespace
