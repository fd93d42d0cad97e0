// The built program started from a temporary install folder, headless. The program's
// switches for unattended runs (app/Automation.h) answer its boxes, log its shell requests
// and report every window it shows, on stderr.
#include "app/Startup.h"
#include "shared/IniFile.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// With QM_REPORT_WINDOWS set, the program writes this exact line when the main window appears. The
// tests wait for it to know that startup has finished.
const QByteArray kMainWindowShown("quillmoor: window shown TFrmMain \"Quillmoor\"");
// The same limit applies to starting, finishing and waiting for a stderr line.
constexpr int kWaitMs = 30000;

// Each instance copies the built program and the dialog library into its own temporary folder. It
// also owns a separate runtime folder, so no two installs share a lock.
class ProgramInstall {
public:
    ProgramInstall()
    {
        EXPECT_TRUE(QFile::copy(QStringLiteral(QM_PROGRAM), m_dir.filePath("quillmoor")));
        EXPECT_TRUE(QFile::copy(QStringLiteral(QM_DIALOG_LIBRARY), m_dir.filePath("libCorvane.so")));
    }
    // The folder is resolved with canonicalFilePath so that the paths built from it compare equal
    // to those the program derives from its own location.
    QString folder() const { return QFileInfo(m_dir.path()).canonicalFilePath(); }
    QString configPath() const { return folder() + "/config.ini"; }
    QString runtimeFolder() const { return m_runtime.path(); }

    // The offscreen platform lets the program run with no display. The QM_ variables make it
    // answer its own boxes and log shell requests and shown windows on stderr, and the tests match
    // those lines.
    std::unique_ptr<QProcess> start(const QStringList& arguments = {}) const
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_RUNTIME_DIR", m_runtime.path()); // the lock of this test only
        env.insert("QM_PROMPTS_AUTO", "ok");
        env.insert("QM_SHELL_LOG", "1");
        env.insert("QM_REPORT_WINDOWS", "1");
        p->setProcessEnvironment(env);
        p->setProgram(folder() + "/quillmoor");
        p->setArguments(arguments);
        p->start();
        // A failed start is recorded as a test failure, but the process object is still returned,
        // so callers continue and fail on their own checks.
        EXPECT_TRUE(p->waitForStarted(kWaitMs));
        return p;
    }

private:
    QTemporaryDir m_dir;
    QTemporaryDir m_runtime;
};


// Stderr is read only after the process ends, so this suits runs that exit by themselves. Runs
// that stay up use waitForStderrText instead.
QByteArray finish(QProcess& p)
{
    EXPECT_TRUE(p.waitForFinished(kWaitMs));
    return p.readAllStandardError();
}

// kill sends SIGKILL, so the program runs no cleanup, and its exit status becomes CrashExit.
void stop(QProcess& p)
{
    p.kill();
    p.waitForFinished(kWaitMs);
}

} // namespace

// With no config file, the first run shows the notice, opens the help page and exits 0 without a
// window after storing Flag=1. The second run then goes straight to the main window.
TEST(Program, FirstStartWritesTheFlagAndEndsThenTheSecondShowsTheMainWindow)
{
    ProgramInstall install;

    auto first = install.start();
    const QByteArray firstErr = finish(*first);
    EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first->exitCode(), 0);
    QUrl page = QUrl::fromLocalFile(install.folder() + "/help.html");
    page.setFragment("player");
    // Inside the logged message the text's own line break appears as a backslash and an n, while
    // the log line itself ends with a real newline.
    const QByteArray notice = ("quillmoor: message Information: The Quillmoor is running for the first time!\\n"
                               "Please download the latest version of Flash player at Macromedia`s office web site "
                               + page.toString() + "!\n").toUtf8();
    EXPECT_TRUE(firstErr.contains(notice)) << firstErr.toStdString();
    EXPECT_TRUE(firstErr.contains("quillmoor: shell open " + page.toString().toUtf8() + "\n")) << firstErr.toStdString();
    EXPECT_FALSE(firstErr.contains("window shown")) << firstErr.toStdString();
    // The flag has to be on disk when the first process ends, because the second start depends on
    // it.
    EXPECT_EQ(IniFile(install.configPath()).read("App", "Flag"), "1");

    auto second = install.start();
    QByteArray secondErr;
    EXPECT_TRUE(qmtest::waitForStderrText(*second, secondErr, kMainWindowShown, kWaitMs)) << secondErr.toStdString();
    EXPECT_FALSE(secondErr.contains("quillmoor: message")) << secondErr.toStdString();
    EXPECT_FALSE(secondErr.contains("quillmoor: shell")) << secondErr.toStdString();
    stop(*second);
}

// Flag=1 is written beforehand so both starts skip the first-run path and compete only for the
// instance lock.
TEST(Program, SecondInstanceEndsWhileTheFirstRunsWithoutAWindow)
{
    ProgramInstall install;
    qmtest::writeFile(install.configPath(), "[App]\nFlag=1\n");
    auto first = install.start();
    QByteArray firstErr;
    ASSERT_TRUE(qmtest::waitForStderrText(*first, firstErr, kMainWindowShown, kWaitMs)) << firstErr.toStdString();

    auto second = install.start();
    const QByteArray secondErr = finish(*second);
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    // Not one byte on stderr is allowed: the second instance must show no window, no message and
    // no shell request.
    EXPECT_EQ(secondErr, QByteArray()) << "the second instance showed or said something";

    EXPECT_EQ(first->state(), QProcess::Running);
    EXPECT_EQ(first->readAllStandardError(), QByteArray()) << "the first instance reacted";
    // The file must stay byte-identical, so neither instance may rewrite the settings.
    EXPECT_EQ(qmtest::readFile(install.configPath()), QByteArray("[App]\nFlag=1\n"));
    stop(*first);
}

TEST(Program, KilledInstanceDoesNotBlockTheNextStart)
{
    ProgramInstall install;
    qmtest::writeFile(install.configPath(), "[App]\nFlag=1\n");
    auto first = install.start();
    QByteArray firstErr;
    ASSERT_TRUE(qmtest::waitForStderrText(*first, firstErr, kMainWindowShown, kWaitMs)) << firstErr.toStdString();
    // The lock has to be one the system drops when the process dies, or the next start would see
    // it as still held.
    stop(*first); // SIGKILL: no chance to let go of anything
    EXPECT_EQ(first->exitStatus(), QProcess::CrashExit);

    auto next = install.start();
    QByteArray nextErr;
    EXPECT_TRUE(qmtest::waitForStderrText(*next, nextErr, kMainWindowShown, kWaitMs)) << nextErr.toStdString();
    stop(*next);
}

TEST(Program, UnwritableSettingsEndTheFirstStartWithTheError)
{
    ProgramInstall install;
    // A folder at the settings path makes writing the flag fail. The program must report this and
    // exit with code 1 before it shows any notice or window.
    QDir().mkdir(install.configPath());
    auto p = install.start();
    const QByteArray err = finish(*p);
    EXPECT_EQ(p->exitCode(), 1);
    EXPECT_TRUE(err.contains("quillmoor: message Quillmoor: Unable to write to " + install.configPath().toUtf8() + "\n"))
        << err.toStdString();
    EXPECT_FALSE(err.contains("running for the first time")) << err.toStdString();
    EXPECT_FALSE(err.contains("window shown")) << err.toStdString();
}

TEST(Program, AFolderOnTheCommandLineOpensThePlayerWithItsMovies)
{
    ProgramInstall install;
    IniFile settings(install.configPath());
    // Flag=1 skips the first run. IsPlayOrder is set to 0 before the movies are opened.
    settings.write("App", "Flag", "1");
    settings.write("Preview", "IsPlayOrder", "0");
    QTemporaryDir movies;
    const QString visual = qmtest::corpusDir() + "/conformance/visual/";
    for (const char* name : { "from_gnash__misc-ming.all__shape_test", "avm1__mcl_target_png" })
        ASSERT_TRUE(QFile::copy(visual + name + "/test.swf", movies.filePath(QString(name) + ".swf")));

    // The only argument is the folder holding the two copied movies. The preview window appearing
    // shows that the folder was opened.
    auto run = install.start({ movies.path() });
    QByteArray err;
    EXPECT_TRUE(qmtest::waitForStderrText(*run, err, "quillmoor: window shown TFrmPreviewFlash \"Preview Flash\"", kWaitMs))
        << err.toStdString();
    EXPECT_FALSE(err.contains("quillmoor: message")) << err.toStdString();
    stop(*run);
}
