// libCorvane.so as the program uses it: loaded by path from the program's folder, writing
// the program's config.ini. corvane_host plays the program (see CorvaneHost.cpp).
#include "shared/IniFile.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Copies the host program and the dialog library side by side into a fresh temporary folder, so
// the host finds the library beside itself and keeps config.ini there.
class LibraryHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFile::copy(QStringLiteral(QM_CORVANE_HOST), dir.filePath("corvane_host")));
        ASSERT_TRUE(QFile::copy(QStringLiteral(QM_DIALOG_LIBRARY), dir.filePath("libCorvane.so")));
        // canonicalFilePath resolves any symbolic links in the temporary folder's path, so the
        // test compares against the fully resolved location.
        config = QFileInfo(dir.path()).canonicalFilePath() + "/config.ini";
    }

    // Runs the host with the steps and returns its report lines.
    QStringList run(const QStringList& steps, const QString& tmpDir = QString())
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the host create its dialogs without a display.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // TMPDIR is overridden only when a folder is given; otherwise the host inherits this
        // process's value.
        if (!tmpDir.isEmpty())
            env.insert("TMPDIR", tmpDir);
        p.setProcessEnvironment(env);
        p.start(dir.filePath("corvane_host"), steps);
        // A hanging host fails the test after 60 seconds instead of blocking the suite, and a
        // nonzero exit prints the host's stderr.
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        // Each output line is one report, and SkipEmptyParts drops the empty piece after the final
        // newline.
        return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }

    QTemporaryDir dir;
    QString config;
};

} // namespace

TEST_F(LibraryHost, ValueWrittenByTheLibraryIsReadByTheProgramsNextRead)
{
    // Flag=1 under App is preset and checked again at the end, to show that the dialog's writes
    // keep keys it does not set.
    qmtest::writeFile(config, "[App]\nFlag=1\n[Preview]\nIsPlayOrder=0\n");
    // A step is an export name followed by comma-separated actions: check a button, set an edit's
    // text, click a button. The spaces around the favourite folder are expected to be trimmed in
    // the value read back.
    const QStringList lines = run({
        "ShowFrmOption:check=BtnLoop,check=BtnFull,text=EdtFavorite=  /music/swf  ,click=BtnOk",
    });
    // The shown line reflects the stored state when the dialog opens, with IsPlayOrder=0 shown as
    // BtnSequential. After OK the program reads IsPlayOrder=2, IsMax=1 and the trimmed folder, and
    // the library was loaded once.
    EXPECT_EQ(lines, (QStringList {
                         "shown Set options: BtnSequential BtnNormal EdtFavorite=",
                         "read IsPlayOrder=2",
                         "read IsMax=1",
                         "read FavoriteDir=/music/swf",
                         "loads 1",
                     }));
    EXPECT_EQ(IniFile(config).read("App", "Flag"), "1");
}

TEST_F(LibraryHost, SecondDialogShowsWhatTheFirstStoredAndTheLibraryLoadsOnce)
{
    // The third dialog changes the order but is cancelled, so the fourth still shows BtnRandom and
    // /films from the first.
    const QStringList lines = run({
        "ShowFrmOption:check=BtnRandom,text=EdtFavorite=/films,click=BtnOk",
        "ShowFrmAbout",
        "ShowFrmOption:check=BtnSequential,click=BtnCancel",
        "ShowFrmOption",
        "ShowFrmAbout:click=BtnClose",
    });
    // Five dialog calls in one run still give a load count of 1, so the library stays loaded
    // between calls.
    EXPECT_EQ(lines, (QStringList {
                         "shown Set options: BtnNormal EdtFavorite=",
                         "shown About: ",
                         "shown Set options: BtnRandom BtnNormal EdtFavorite=/films",
                         "shown Set options: BtnRandom BtnNormal EdtFavorite=/films",
                         "shown About: ",
                         "read IsPlayOrder=1",
                         "read IsMax=0",
                         "read FavoriteDir=/films",
                         "loads 1",
                     }));
}

TEST_F(LibraryHost, MissingLibraryIsSaidInsteadOfTheDialog)
{
    // Without the library every export yields a placeholder box instead, the reads come back
    // empty, the load count is 0 and no config.ini is written.
    QFile::remove(dir.filePath("libCorvane.so"));
    EXPECT_EQ(run({ "ShowFrmOption", "ShowFrmAbout" }), (QStringList {
                                                           "shown Quillmoor: ",
                                                           "shown Quillmoor: ",
                                                           "read IsPlayOrder=",
                                                           "read IsMax=",
                                                           "read FavoriteDir=",
                                                           "loads 0",
                                                       }));
    EXPECT_FALSE(QFile::exists(config));
}

// The end of a web page capture: the program shows the download selection dialog by its
// export name, and the dialog deletes the download folder as it closes.
TEST_F(LibraryHost, DownloadSelectionDialogDeletesTheDownloadFolder)
{
    // This folder becomes the host's TMPDIR, so the download folder the dialog deletes lies inside
    // it.
    QTemporaryDir tmp;
    const QString folder = tmp.filePath("SwfTmpDirecty");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::copy(qmtest::corpusDir() + "/real/ruffle__logo-anim.swf", folder + "/logo.swf"));
    // The list file names the movie with a CRLF line ending.
    qmtest::writeFile(folder + "/SwfTmpFile.dat", (folder + "/logo.swf\r\n").toUtf8());
    const QStringList lines = run({ "ShowFrmMedia:click=BtnCancel" }, tmp.path());
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first().trimmed(), "shown OruSoft Quillmoor:");
    EXPECT_FALSE(QFileInfo::exists(folder));
}
