// qmtool cache over the caches real browsers wrote, run as a separate process.
#include "tests/browsercache/CacheFiles.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Holds one tool run: exit code, sorted stdout lines and stderr. code stays -1 after a timeout or
// an abnormal exit.
struct ToolRun {
    int code = -1;
    QStringList lines;
    QString err;
};

// Runs the tool with "cache" before args. TMPDIR points at tempDir so written-out files land where
// the test can read them, and TZ=UTC keeps printed times fixed.
ToolRun qmtoolCache(const QStringList& args, const QString& tempDir)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TMPDIR", tempDir);
    env.insert("TZ", "UTC");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QM_QMTOOL), QStringList { "cache" } + args);
    ToolRun r;
    // Waits up to 60 s. On timeout it records a failure and kills the process so it cannot outlive
    // the test.
    if (!p.waitForFinished(60000)) {
        ADD_FAILURE() << "qmtool did not finish";
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // Sorted so the checks do not depend on the order the tool prints entries in.
    r.lines.sort();
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// By default only Flash entries are listed: five tab-separated lines of URL, written-out file,
// size and time. With --all there are eleven lines.
TEST(QmtoolCache, ListsFlashEntriesOrAllWithTheirWrittenOutFiles)
{
    QTemporaryDir temp;
    const ToolRun flash = qmtoolCache({ "--home", cachetest::fixtureHome() }, temp.path());
    EXPECT_EQ(flash.code, 0) << flash.err.toStdString();
    ASSERT_EQ(flash.lines.size(), 5) << flash.lines.join('\n').toStdString();
    const QStringList fields = flash.lines.filter("/red.swf\t").value(0).split('\t');
    ASSERT_EQ(fields.size(), 4);
    EXPECT_EQ(fields[0], "http://127.0.0.1:18716/red.swf");
    // Either form is accepted, because the canonical path differs from temp.path() when the latter
    // goes through a symlink.
    EXPECT_TRUE(fields[1].startsWith(QDir(temp.path()).canonicalPath() + "/QuillmoorCache-")
                || fields[1].startsWith(temp.path() + "/QuillmoorCache-"))
        << fields[1].toStdString();
    EXPECT_EQ(qmtest::readFile(fields[1]), qmtest::readFile(cachetest::fixtureHome() + "/../site/red.swf"));
    EXPECT_EQ(fields[2], "31");
    EXPECT_EQ(fields[3], "2026-12-12 20:19");
    EXPECT_TRUE(flash.err.contains("entries written to")) << flash.err.toStdString();

    const ToolRun all = qmtoolCache({ "--all", "--home", cachetest::fixtureHome() }, temp.path());
    EXPECT_EQ(all.code, 0);
    EXPECT_EQ(all.lines.size(), 11);
    EXPECT_EQ(all.lines.filter("favicon").size(), 2);
}

// A home without caches exits 0 with a note on stderr. An unknown option, or --home without a
// value, exits 2.
TEST(QmtoolCache, NoCacheAndBadArguments)
{
    QTemporaryDir temp, home;
    const ToolRun none = qmtoolCache({ "--home", home.path() }, temp.path());
    EXPECT_EQ(none.code, 0);
    EXPECT_TRUE(none.lines.isEmpty());
    EXPECT_TRUE(none.err.contains("no browser cache")) << none.err.toStdString();
    EXPECT_EQ(qmtoolCache({ "--bogus" }, temp.path()).code, 2);
    EXPECT_EQ(qmtoolCache({ "--home" }, temp.path()).code, 2);
}

} // namespace
