// qmtool capture as the real program, against a server on 127.0.0.1. The program is copied
// into a test folder so that its settings file (beside it) is the test's own, and its
// temporary folder is another test folder.
#include "shared/IniFile.h"
#include "tests/support/TestHttpServer.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using qmtest::TestHttpServer;

namespace {

class QmtoolCapture : public ::testing::Test {
protected:
    // The built program, whose path comes from QM_QMTOOL, is copied into bin so that config.ini
    // beside it belongs to this test. index.htm links a.swf twice, b.swf once and gone.swf, which
    // returns 404. Duplicates are dropped, so the capture finds 3 links.
    void SetUp() override
    {
        ASSERT_TRUE(QFile::copy(QStringLiteral(QM_QMTOOL), bin.filePath("qmtool")));
        server.file("/site/index.htm", "<embed src=\"a.swf\"><a href='b.swf'>b</a>\n<a href=\"a.swf\">again</a>"
                                       "<a href=\"gone.swf\">dead</a>");
        server.file("/site/a.swf", "FWS-a");
        server.file("/site/b.swf", "FWS-b");
        server.file("/empty.htm", "<p>nothing</p>");
    }

    struct Run {
        int code;
        QStringList out;
        QString err;
    };
    // TMPDIR is pointed at tmp so that the download folder SwfTmpDirecty is created there.
    // Standard output is split into lines with the empty ones dropped.
    Run run(const QStringList& args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TMPDIR", tmp.path());
        p.setProcessEnvironment(env);
        p.start(bin.filePath("qmtool"), QStringList { "capture" } + args);
        // The server answers from this process's event loop while the program runs.
        EXPECT_TRUE(qmtest::waitFor([&] { return p.state() == QProcess::NotRunning; }, 20000));
        // Once the state shows the program has ended, this short wait lets the exit code and the
        // remaining output be collected.
        p.waitForFinished(1000);
        return { p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
                 QString::fromUtf8(p.readAllStandardError()) };
    }

    QTemporaryDir bin, tmp, target;
    TestHttpServer server;
};

// The settings are seeded with Finished/Item0 "/earlier". After the capture the target folder
// becomes Item0, the earlier entry moves to Item1, and SavePath holds the target. The exit code is
// 1 because one item failed.
TEST_F(QmtoolCapture, DownloadsAndSavesIntoAFolderThatJoinsTheRecentOnes)
{
    IniFile(bin.filePath("config.ini")).write("Finished", "Item0", "/earlier");
    const QString page = server.url("/site/index.htm");
    const Run r = run({ page, "--to", target.path() });
    EXPECT_EQ(r.code, 1) << "an item failed";
    EXPECT_EQ(r.out, (QStringList {
                         "3 links on " + page,
                         "[1/3] " + server.url("/site/a.swf") + ": ok",
                         "[2/3] " + server.url("/site/b.swf") + ": ok",
                         "[3/3] " + server.url("/site/gone.swf") + ": failed (HTTP status 404 Not Found)",
                         "2 downloaded, 1 failed",
                         "2 files saved to " + target.path(),
                     }))
        << r.err.toStdString();
    EXPECT_EQ(qmtest::readFile(target.filePath("a.swf")), "FWS-a");
    EXPECT_EQ(qmtest::readFile(target.filePath("b.swf")), "FWS-b");
    const IniFile ini(bin.filePath("config.ini"));
    EXPECT_EQ(ini.read("Finished", "Item0"), target.path());
    EXPECT_EQ(ini.read("Finished", "Item1"), "/earlier");
    EXPECT_EQ(ini.read("SaveFile", "SavePath"), target.path());
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath("SwfTmpDirecty"))) << "the download folder goes after saving";

    // A second capture keeps the files already there unless told to replace them.
    qmtest::writeFile(target.filePath("a.swf"), "mine");
    // a.swf was overwritten with "mine", so this run must report the file kept and leave it alone.
    // The run with --replace after it restores the downloaded bytes.
    const Run again = run({ page, "--to", target.path() });
    EXPECT_TRUE(again.out.contains(target.filePath("a.swf") + ": exists, kept (--replace replaces it)"));
    EXPECT_EQ(qmtest::readFile(target.filePath("a.swf")), "mine");
    run({ page, "--to", target.path(), "--replace" });
    EXPECT_EQ(qmtest::readFile(target.filePath("a.swf")), "FWS-a");
}

// With no --to, the files stay in SwfTmpDirecty under tmp. SwfTmpFile.dat gets the saved path and
// http.txt gets the source URL, each ending in CRLF. No settings file is written.
TEST_F(QmtoolCapture, WithoutAFolderTheFilesStayInTheDownloadFolder)
{
    server.file("/one.htm", "'a.swf'");
    server.file("/a.swf", "FWS-a");
    const Run r = run({ server.url("/one.htm") });
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    const QString folder = tmp.filePath("SwfTmpDirecty/");
    EXPECT_EQ(r.out.value(2), "1 downloaded, 0 failed");
    EXPECT_EQ(r.out.value(3), "files in " + folder);
    EXPECT_EQ(qmtest::readFile(folder + "SwfTmpFile.dat"), (folder + "a.swf\r\n").toUtf8());
    EXPECT_EQ(qmtest::readFile(folder + "http.txt"), (server.url("/a.swf") + "\r\n").toUtf8());
    EXPECT_FALSE(QFile::exists(bin.filePath("config.ini")));
}

// A page with no links exits with 0, an unfetchable page with 1, and no page or two pages with 2.
// A Finished/Number of 0 ends with code 1 before anything is requested, so the index page never
// shows up among the server's requests.
TEST_F(QmtoolCapture, PagesWithoutLinksAndPagesThatFail)
{
    const Run empty = run({ server.url("/empty.htm") });
    EXPECT_EQ(empty.code, 0);
    EXPECT_EQ(empty.out.value(1), "0 downloaded, 0 failed");

    const Run missing = run({ server.url("/missing.htm") });
    EXPECT_EQ(missing.code, 1);
    EXPECT_TRUE(missing.err.contains("cannot fetch")) << missing.err.toStdString();

    EXPECT_EQ(run({}).code, 2);
    EXPECT_EQ(run({ "a", "b" }).code, 2);

    IniFile(bin.filePath("config.ini")).write("Finished", "Number", "0");
    const Run badCount = run({ server.url("/site/index.htm"), "--to", target.path() });
    EXPECT_EQ(badCount.code, 1);
    EXPECT_TRUE(badCount.err.contains("Number")) << badCount.err.toStdString();
    EXPECT_TRUE(server.requested.filter("index.htm").isEmpty()) << "nothing is fetched";
}

} // namespace
