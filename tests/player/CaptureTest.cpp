// The player's captures: the picture files they write, the names they save under, and the
// wallpaper commands as the desktop receives them. Fake desktop programs (gsettings,
// xfconf-query, feh) stand alone on PATH and record how they were called.
#include "app/PreviewFlashUnit.h"
#include "app/ScreenCapture.h"
#include "app/platform/DesktopWallpaper.h"
#include "control/MyFlash.h"
#include "shared/Errors.h"
#include "shared/Share.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A MovieControl whose calls do nothing and whose frame counts are zero, so captures grab only the
// widget as drawn.
class NoMovie : public MovieControl {
public:
    void setMovie(const QString&) override { }
    void play() override { }
    void stop() override { }
    void zoom(int) override { }
    void gotoFrame(int) override { }
    int currentFrame() override { return 0; }
    int totalFrames() override { return 0; }
};

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    // Records whether the variable existed, and its old value, before overwriting it.
    ScopedEnv(const char* name, const QByteArray& value)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        // A variable that was unset is removed again rather than left set to an empty value.
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

// Gives each test a temporary folder with tmp, bin and Pics, and points TMPDIR, XDG_DATA_HOME and
// PATH into it. Members are built in declaration order, so dir exists before the ScopedEnv members
// read its paths. They are destroyed in reverse, so the variables are restored before the folder
// is removed.
class CaptureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkpath("tmp");
        QDir(dir.path()).mkpath("bin");
        QDir(dir.path()).mkpath("Pics");
        SetConfigPathForTesting(dir.filePath("config.ini"));
        // The factory builds the player widget as a TMyFlash for the preview host, under the
        // parent the form passes, with NoMovie as its control.
        form = std::make_unique<TFrmPreviewFlash>([this](QWidget* parent) {
            PlayerMovie m;
            m.widget = new TMyFlash(TMyFlashHost::PreviewFlash, parent);
            m.control = &movie;
            return m;
        });
        // Every capture below expects this 160 x 120 size unless a test resizes the control.
        form->FFlash->setFixedSize(160, 120);
    }
    void TearDown() override
    {
        // The form is destroyed first, which TwoCapturesOverwrite... expects to remove temp.bmp,
        // and only then is the settings path reset.
        form.reset();
        SetConfigPathForTesting({});
    }

    // A program on the fake PATH that appends its name and arguments, one per line, to the
    // log, and prints `output`.
    void fakeProgram(const QString& name, const QByteArray& output = {}, int exitCode = 0)
    {
        const QString path = dir.filePath("bin/" + name);
        // The script appends its name, then each argument as " [arg]", then a newline, so a call
        // logs as one line like "feh [--bg-tile] [path]".
        QByteArray script = "#!/bin/sh\nprintf '%s' \"" + name.toUtf8() + "\" >> '" + log().toUtf8()
            + "'\nfor a in \"$@\"; do printf ' [%s]' \"$a\" >> '" + log().toUtf8() + "'; done\necho >> '"
            + log().toUtf8() + "'\n";
        // output is placed unquoted after printf '%s\n', so the shell splits it into words and
        // each word is printed on its own line.
        if (!output.isEmpty())
            script += "printf '%s\\n' " + output + "\n";
        script += "exit " + QByteArray::number(exitCode) + "\n";
        qmtest::writeFile(path, script);
        // The owner's execute bit lets the form run the script through PATH.
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
    }
    QString log() const { return dir.filePath("calls.log"); }
    QStringList calls() const
    {
        QFile f(log());
        // No log file means no program was called.
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    QString wallpaper() const { return dir.filePath("data/Quillmoor/OruQuillmoor"); }

    QTemporaryDir dir;
    ScopedEnv tmp { "TMPDIR", dir.filePath("tmp").toUtf8() };
    ScopedEnv data { "XDG_DATA_HOME", dir.filePath("data").toUtf8() };
    // PATH holds only the fixture's bin folder, so a desktop program counts as present only when a
    // test writes it with fakeProgram.
    ScopedEnv path { "PATH", dir.filePath("bin").toUtf8() };
    qmtest::ScriptedPrompts prompts;
    NoMovie movie;
    std::unique_ptr<TFrmPreviewFlash> form;
};

TEST(CaptureSaveName, LowerCasesTheNameOnlyAndAddsTheExtension)
{
    // Only the file name is lowercased. The extension is added unless the name already ends in it,
    // ignoring case. So Shot.JPG gives shot.jpg, but shot.jpeg gets .jpg appended and shot.jpg
    // saved as a bitmap gets .bmp.
    const struct {
        const char* chosen;
        bool jpeg;
        const char* saved;
    } cases[] = {
        { "/tmp/Pics/Shot", true, "/tmp/Pics/shot.jpg" },
        { "/tmp/Pics/A.BMP", false, "/tmp/Pics/a.bmp" },
        { "/tmp/Pics/shot.jpeg", true, "/tmp/Pics/shot.jpeg.jpg" },
        { "/tmp/Pics/Shot.JPG", true, "/tmp/Pics/shot.jpg" },
        { "/tmp/Pics/shot.jpg", false, "/tmp/Pics/shot.jpg.bmp" },
        { "Shot", true, "shot.jpg" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(CaptureSaveName(c.chosen, c.jpeg), c.saved) << c.chosen;
}

TEST_F(CaptureTest, TwoCapturesOverwriteTheTemporaryBitmapAndClosingRemovesIt)
{
    // The temporary bitmap lives directly under TMPDIR.
    const QString temp = dir.filePath("tmp/temp.bmp");
    ASSERT_EQ(TempBitmapPath(), temp);
    form->CaptureToTempBitmap();
    EXPECT_EQ(QImage(temp).size(), QSize(160, 120));
    // The second capture at 90 x 70 overwrites the same file, and no other file is left in tmp.
    form->FFlash->setFixedSize(90, 70);
    form->CaptureToTempBitmap();
    EXPECT_EQ(QImageReader(temp).format(), "bmp");
    EXPECT_EQ(QImage(temp).size(), QSize(90, 70));
    EXPECT_EQ(QDir(dir.filePath("tmp")).entryList(QDir::Files | QDir::Hidden), QStringList { "temp.bmp" });
    form.reset();
    EXPECT_FALSE(QFile::exists(temp));
}

TEST_F(CaptureTest, CaptureToImageWritesAJpegOrBitmapOfTheControlsSize)
{
    const struct {
        QString chosen;
        // Filter 1 gives JPEG and filter 2 gives a bitmap, whatever the chosen name's extension.
        int filter;
        QString saved;
        const char* format;
    } cases[] = {
        { dir.filePath("Pics/Shot"), 1, dir.filePath("Pics/shot.jpg"), "jpeg" },
        { dir.filePath("Pics/A.BMP"), 2, dir.filePath("Pics/a.bmp"), "bmp" },
        { dir.filePath("Pics/shot.jpeg"), 1, dir.filePath("Pics/shot.jpeg.jpg"), "jpeg" },
    };
    for (const auto& c : cases) {
        prompts.saveChoices.push_back(c.chosen);
        prompts.saveFilterChoices.push_back(c.filter);
        form->CaptureScreentoImage1Click();
        QImageReader reader(c.saved);
        EXPECT_EQ(reader.format(), c.format) << c.saved.toStdString();
        EXPECT_EQ(reader.read().size(), QSize(160, 120)) << c.saved.toStdString();
    }
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(CaptureTest, ReplaceQuestionAndCancelWriteNothingButTheTemporaryBitmap)
{
    const QString existing = dir.filePath("Pics/shot.jpg");
    qmtest::writeFile(existing, "keep");
    // Pics/Shot resolves to the existing shot.jpg, so the form asks before replacing it, and No
    // keeps the file.
    prompts.saveChoices.push_back(dir.filePath("Pics/Shot"));
    prompts.answers.push_back(Prompts::Answer::No);
    form->CaptureScreentoImage1Click();
    ASSERT_EQ(prompts.questions.size(), 1u);
    EXPECT_EQ(prompts.questions[0].text, existing + " already exists.\nDo you want to replace it?");
    EXPECT_EQ(qmtest::readFile(existing), "keep");

    // With no save choice queued, the save dialog counts as cancelled. Pics holds only the old
    // file, and temp.bmp from the captures remains.
    form->CaptureScreentoImage1Click(); // cancelled
    EXPECT_EQ(QDir(dir.filePath("Pics")).entryList(QDir::Files), QStringList { "shot.jpg" });
    EXPECT_TRUE(QFile::exists(dir.filePath("tmp/temp.bmp")));
}

TEST_F(CaptureTest, APictureThatCannotBeWrittenIsReported)
{
    // A bitmap into a missing folder is reported in one box with the application title. A JPEG
    // there throws EFOpenError instead, and the folder is never created.
    prompts.saveChoices.push_back(dir.filePath("missing/shot.bmp"));
    prompts.saveFilterChoices.push_back(2);
    form->CaptureScreentoImage1Click();
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].caption, AppTitle());
    EXPECT_EQ(prompts.messages[0].text, "The picture could not be saved as \"" + dir.filePath("missing/shot.bmp") + "\".");

    prompts.saveChoices.push_back(dir.filePath("missing/shot.jpg"));
    prompts.saveFilterChoices.push_back(1);
    EXPECT_THROW(form->CaptureScreentoImage1Click(), EFOpenError); // the player's error box shows it
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("missing")));
}

TEST(BmpToJpeg, UnreadableBitmapRaisesAndLeavesNoJpeg)
{
    QTemporaryDir dir;
    // A file with only the BM signature and a missing file both throw, and neither leaves out.jpg
    // behind.
    qmtest::writeFile(dir.filePath("bad.bmp"), "BM not really");
    EXPECT_THROW(BmpToJpeg(dir.filePath("bad.bmp"), dir.filePath("out.jpg")), EFOpenError);
    EXPECT_THROW(BmpToJpeg(dir.filePath("missing.bmp"), dir.filePath("out.jpg")), EFOpenError);
    EXPECT_FALSE(QFile::exists(dir.filePath("out.jpg")));
}

TEST_F(CaptureTest, GnomeGetsThePictureAndItsOptionsThroughGsettings)
{
    ScopedEnv desktop("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
    fakeProgram("gsettings");
    const QString uri = "file://" + wallpaper();
    // Tags 1 to 4 give centre, tile, stretch and clear, each with its recorded values and
    // picture-options. picture-uri and picture-uri-dark get the same file URI, which is empty for
    // clear.
    const struct {
        int tag;
        WallpaperValues values;
        QString uri;
        const char* options;
    } cases[] = {
        { 1, { wallpaper(), "0", "0" }, uri, "centered" },
        { 2, { wallpaper(), "1", "0" }, uri, "wallpaper" },
        { 3, { wallpaper(), "0", "2" }, uri, "stretched" },
        { 4, { "", "", "" }, "", "none" },
    };
    for (const auto& c : cases) {
        // The log and the picture copy are removed each round, so each case sees only its own
        // calls and its own copy.
        QFile::remove(log());
        QFile::remove(wallpaper());
        form->Center2Click(c.tag);
        EXPECT_EQ(form->Wallpaper().Record(), c.values) << c.tag;
        const QString set = "gsettings [set] [org.gnome.desktop.background] ";
        EXPECT_EQ(calls(), (QStringList { set + "[picture-uri] [" + c.uri + "]",
                                          set + "[picture-uri-dark] [" + c.uri + "]",
                                          set + "[picture-options] [" + c.options + "]" }))
            << c.tag;
        // Clear too copies the picture into the data folder.
        EXPECT_EQ(QImage(wallpaper()).size(), QSize(160, 120)) << c.tag;
    }
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(CaptureTest, XfceSetsEveryMonitorItLists)
{
    ScopedEnv desktop("XDG_CURRENT_DESKTOP", "XFCE");
    fakeProgram("xfdesktop");
    // Listing prints three properties. Each last-image path gets the picture, followed by its own
    // monitor's image-style (2 for tile), and then xfdesktop reloads once.
    fakeProgram("xfconf-query",
                "/backdrop/screen0/monitorHDMI-1/workspace0/last-image /backdrop/screen0/monitorHDMI-1/workspace0/image-style "
                "/backdrop/screen0/monitor0/workspace1/last-image");
    form->Center2Click(2);
    const QString q = "xfconf-query [-c] [xfce4-desktop] [-p] ";
    EXPECT_EQ(calls(),
              (QStringList { "xfconf-query [-c] [xfce4-desktop] [-l]",
                             q + "[/backdrop/screen0/monitorHDMI-1/workspace0/last-image] [-n] [-t] [string] [-s] ["
                                 + wallpaper() + "]",
                             q + "[/backdrop/screen0/monitorHDMI-1/workspace0/image-style] [-n] [-t] [int] [-s] [2]",
                             q + "[/backdrop/screen0/monitor0/workspace1/last-image] [-n] [-t] [string] [-s] ["
                                 + wallpaper() + "]",
                             q + "[/backdrop/screen0/monitor0/workspace1/image-style] [-n] [-t] [int] [-s] [2]",
                             "xfdesktop [--reload]" }));
    QFile::remove(log());
    form->Center2Click(4);
    // mid(1) skips the repeated listing. Clear only sets image-style 0 on each monitor and leaves
    // last-image alone.
    EXPECT_EQ(calls().mid(1),
              (QStringList { q + "[/backdrop/screen0/monitorHDMI-1/workspace0/image-style] [-n] [-t] [int] [-s] [0]",
                             q + "[/backdrop/screen0/monitor0/workspace1/image-style] [-n] [-t] [int] [-s] [0]",
                             "xfdesktop [--reload]" }));
}

TEST_F(CaptureTest, OtherDesktopsUseFeh)
{
    ScopedEnv desktop("XDG_CURRENT_DESKTOP", "openbox");
    fakeProgram("feh");
    const struct {
        int tag;
        QString call;
    } cases[] = {
        { 1, "feh [--bg-center] [" + wallpaper() + "]" },
        { 2, "feh [--bg-tile] [" + wallpaper() + "]" },
        { 3, "feh [--bg-scale] [" + wallpaper() + "]" },
        { 4, "feh [--bg-tile] [" + dir.filePath("data/Quillmoor/OruQuillmoorBlank.bmp") + "]" },
    };
    for (const auto& c : cases) {
        QFile::remove(log());
        form->Center2Click(c.tag);
        EXPECT_EQ(calls(), QStringList { c.call });
    }
    EXPECT_EQ(QImage(dir.filePath("data/Quillmoor/OruQuillmoorBlank.bmp")).size(), QSize(1, 1));
    // A GNOME session without gsettings falls back to feh as well.
    ScopedEnv gnome("XDG_CURRENT_DESKTOP", "GNOME");
    QFile::remove(log());
    form->Center2Click(1);
    EXPECT_EQ(calls(), QStringList { cases[0].call });
}

TEST_F(CaptureTest, NoDesktopOrFailingToolIsSaid)
{
    // With an empty desktop name the form warns, yet it still records the centre values. A feh
    // that exits with 2 is then reported with its whole command line.
    ScopedEnv desktop("XDG_CURRENT_DESKTOP", "");
    form->Center2Click(1);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, NoWallpaperDesktopMessage());
    EXPECT_EQ(prompts.messages[0].caption, "Warning");
    EXPECT_EQ(form->Wallpaper().Record(), (WallpaperValues { wallpaper(), "0", "0" }));

    fakeProgram("feh", {}, 2);
    form->Center2Click(3);
    ASSERT_EQ(prompts.messages.size(), 2u);
    EXPECT_EQ(prompts.messages[1].text,
              "The wallpaper could not be set: \"feh --bg-scale " + wallpaper() + "\" failed.");
}

// Records each script and reports success, so Apply can be checked without a running Plasma shell.
class RecordingPlasma : public TDesktopWallpaper {
public:
    QStringList scripts;

protected:
    bool RunPlasmaScript(const QString& script, QString*) override
    {
        scripts << script;
        return true;
    }
};

TEST(DesktopWallpaper, PlasmaGetsAScriptForEveryDesktop)
{
    ScopedEnv desktop("XDG_CURRENT_DESKTOP", "KDE");
    RecordingPlasma plasma;
    QString error;
    // The apostrophe in the path is escaped with a backslash inside the single-quoted script
    // string, and tile gives FillMode 3.
    ASSERT_TRUE(plasma.Apply(WallpaperValuesFor(WallpaperCommand::Tile, "/home/u/it's"), &error));
    ASSERT_EQ(plasma.scripts.size(), 1);
    EXPECT_EQ(plasma.scripts[0],
              "var all = desktops(); for (var i = 0; i < all.length; ++i) { var d = all[i]; "
              "d.wallpaperPlugin = 'org.kde.image'; d.currentConfigGroup = ['Wallpaper', 'org.kde.image', 'General']; "
              "d.writeConfig('Image', 'file:///home/u/it\\'s'); d.writeConfig('FillMode', 3); }");
    // Stretch gives FillMode 0 and centre gives 6, while clear switches to the colour plugin.
    EXPECT_TRUE(PlasmaWallpaperScript(WallpaperValuesFor(WallpaperCommand::Stretch, "/p")).contains("'FillMode', 0"));
    EXPECT_TRUE(PlasmaWallpaperScript(WallpaperValuesFor(WallpaperCommand::Center, "/p")).contains("'FillMode', 6"));
    EXPECT_TRUE(PlasmaWallpaperScript(WallpaperValuesFor(WallpaperCommand::Clear, "/p")).contains("'org.kde.color'"));
}

TEST(DesktopWallpaper, DesktopDetection)
{
    // The lambda builds a presence test that reports a program only when it is in the given list,
    // so detection runs without touching PATH.
    auto only = [](QStringList present) { return [present](const QString& p) { return present.contains(p); }; };
    // kde with no tools is still Kde, and XFCE without xfconf-query falls back to Feh. GNOME with
    // no tools gives None. An empty name with feh gives Feh, while i3 with only gsettings gives
    // None.
    const struct {
        const char* current;
        QStringList present;
        DesktopKind kind;
    } cases[] = {
        { "GNOME", { "gsettings", "feh" }, DesktopKind::Gnome },
        { "ubuntu:GNOME", { "gsettings" }, DesktopKind::Gnome },
        { "Budgie:GNOME", { "gsettings" }, DesktopKind::Gnome },
        { "X-Cinnamon", { "gsettings" }, DesktopKind::Cinnamon },
        { "MATE", { "gsettings" }, DesktopKind::Mate },
        { "kde", {}, DesktopKind::Kde },
        { "XFCE", { "xfconf-query" }, DesktopKind::Xfce },
        { "XFCE", { "feh" }, DesktopKind::Feh },
        { "GNOME", {}, DesktopKind::None },
        { "", { "feh" }, DesktopKind::Feh },
        { "i3", { "gsettings" }, DesktopKind::None },
    };
    for (const auto& c : cases)
        EXPECT_EQ(DetectDesktop(c.current, only(c.present)), c.kind) << c.current;
}

} // namespace
