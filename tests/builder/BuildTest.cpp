// The build without its window: the payload behind the real stubs, thumbnails, names, the
// xscreensaver settings, and the built programs started with --payload-info.
#include "app/MediaBuilder.h"
#include "stubs/Payload.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// Looks the stub up in the Qt resource prefix ":/ExeFile/". A missing name gives an empty array
// instead of failing, so callers check the size before using it.
QByteArray Resource(const char* name)
{
    QFile f(QStringLiteral(":/ExeFile/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Builds the path of a corpus movie as <corpus>/conformance/visual/<name>/test.swf. This is why
// built entries from the corpus are named "test.swf" and "test.bmp". Tests that use it skip when
// the file is absent.
QString CorpusMovie(const char* name)
{
    return qmtest::corpusDir() + QStringLiteral("/conformance/visual/") + QLatin1String(name) + QStringLiteral("/test.swf");
}

// Outcome of one child process. code stays -1 after a timeout and becomes -2 after a crash;
// otherwise it is the exit code.
struct ProcessRun {
    int code = -1;
    QByteArray out, err;
};

// Starts a program with the Qt platform set to offscreen, so the built programs and the
// command-line tool run without a display. It waits up to 60 seconds. On timeout it kills the
// child and waits again so no process outlives the test, and the output of a timed-out run is
// discarded.
ProcessRun Start(const QString& program, const QStringList& args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    ProcessRun r;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    // A crash has no meaningful exit code, so it is mapped to -2 to keep it apart from both
    // success and the timeout value.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

class Build : public ::testing::Test {
protected:
    // The folders m/a and m/b exist so that two movies with the same file name can come from
    // different folders.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkpath("m/a");
        QDir(dir.path()).mkpath("m/b");
    }
    // Writes a fake movie of size bytes, each byte equal to fill. This lets a test find every
    // movie's bytes in the built file by their fill letter.
    QString movie(const QString& relative, int size, char fill)
    {
        const QString path = dir.filePath("m/" + relative);
        qmtest::writeFile(path, QByteArray(size, fill));
        return path;
    }
    // Runs both halves of the build; the finished file stays in the build folder.
    QByteArray build(TPayloadBuild& b)
    {
        // EXPECT rather than ASSERT is used because gtest's ASSERT macros only work in functions
        // returning void. A failed step is still reported, and the file read afterwards will then
        // not match.
        QString error;
        EXPECT_TRUE(b.Prepare(error)) << error.toStdString();
        EXPECT_TRUE(b.AppendPayload(error)) << error.toStdString();
        return qmtest::readFile(b.StubFileName);
    }
    // The build folder B lives inside the temporary directory. The trailing slash matters because
    // the expected StubFileName values are formed by plain string concatenation with it.
    QString folder() const { return dir.filePath("B") + '/'; }
    QTemporaryDir dir;
};

TEST_F(Build, WorkedExampleScreensaverByteForByte)
{
    TMediaProject p;
    p.AddSwfFile(movie("intro.swf", 1000, 'i'));
    p.AddSwfFile(movie("cat.swf", 2500, 'c'));
    p.Options = { "My Show", "", "W", "C" };
    TPayloadBuild b(p, TBuildKind::Screensaver, folder());
    // The progress maximum is 3 for two movies, while OnStep fires only twice during the build.
    // Both numbers are fixed here.
    EXPECT_EQ(b.ProgressMaximum(), 3);
    int steps = 0;
    b.OnStep = [&steps] { ++steps; };
    const QByteArray file = build(b);
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(b.StubFileName, folder() + "Quillmoor_Scr.scr");

    // The finished screensaver is the ScrExe stub followed by the payload. The offsets below are
    // measured from s, the stub size.
    const QByteArray stub = Resource("ScrExe");
    ASSERT_GT(stub.size(), 1000);
    const qint64 s = stub.size();
    ASSERT_EQ(file.size(), s + 3654); // 267776 + 3654 = 271430 with the stub of the example
    EXPECT_EQ(file.left(s), stub);
    EXPECT_EQ(file.mid(s, 1000), QByteArray(1000, 'i'));
    EXPECT_EQ(file.mid(s + 1000, 2500), QByteArray(2500, 'c'));
    // Layout after the stub: intro at s, cat at s+1000, then the 101-byte project text at s+3500.
    // The index follows at s+3601.
    EXPECT_EQ(file.mid(s + 3500, 101), p.ProjectText(true));
    // The index is a name line and a size line for each entry, each ending in CRLF: 11+6+9+6+12+5
    // = 49 bytes. It ends at s+3650, leaving 4 bytes for the trailer.
    EXPECT_EQ(file.mid(s + 3601, 49), QByteArray("intro.swf\r\n1000\r\ncat.swf\r\n2500\r\nconfig.dat\r\n101\r\n"));
    // The little-endian trailer holds 53, the 49 index bytes plus the four bytes of the trailer
    // itself. That gives 3650+4 = 3654.
    EXPECT_EQ(file.right(4), QByteArray("\x35\x00\x00\x00", 4));
    EXPECT_EQ(b.PayloadIndex, QStringList({ "intro.swf", "1000", "cat.swf", "2500", "config.dat", "101" }));
}

// A program build puts a .bmp thumbnail before each movie. The thumbnail name is the movie's base
// name, and the movie keeps the case of its suffix ("clip.SWF"). The payload sits behind the
// SetupExe stub rather than ScrExe.
TEST_F(Build, ProgramEntriesThumbnailsAndNames)
{
    TMediaProject p;
    p.AddSwfFile(movie("intro.swf", 1000, 'i'));
    p.AddSwfFile(movie("clip.SWF", 300, 'k'));
    TPayloadBuild b(p, TBuildKind::Program, folder());
    EXPECT_EQ(b.ProgressMaximum(), 5);
    payload::Reader r;
    ASSERT_TRUE(r.openBytes(build(b))) << r.error().toStdString();
    QStringList names;
    for (const auto& e : r.entries())
        names << e.name;
    EXPECT_EQ(names, QStringList({ "intro.bmp", "intro.swf", "clip.bmp", "clip.SWF", "config.dat" }));
    // 9270 bytes is a 24-bit BMP of 64×48: a 54-byte header plus 64×48×3 = 9216 pixel bytes. Each
    // 192-byte row needs no padding.
    EXPECT_EQ(r.entries()[0].size, 9270);
    EXPECT_EQ(r.entries()[2].size, 9270);
    EXPECT_EQ(r.payloadStart(), Resource("SetupExe").size());
    // Entry 4 is config.dat. The project text lists movies by base name without extension, so the
    // second movie appears as "Item1=clip".
    EXPECT_TRUE(r.read(4).contains("Item1=clip\r\n"));
    EXPECT_EQ(b.StubFileName, folder() + "Quillmoor_Exe.exe");
}

// Both thumbnail entries are named x.bmp. Here both hold the bytes of the second movie's
// thumbnail, and this test pins that down. Real movies from the corpus are needed so that the two
// thumbnails differ.
TEST_F(Build, SameNameFromTwoFoldersSharesTheSecondThumbnail)
{
    if (!QFile::exists(CorpusMovie("visual__blend_modes__add")))
        GTEST_SKIP() << "corpus missing";
    const QString first = dir.filePath("m/a/x.swf");
    const QString second = dir.filePath("m/b/x.swf");
    ASSERT_TRUE(QFile::copy(CorpusMovie("visual__blend_modes__add"), first));
    ASSERT_TRUE(QFile::copy(CorpusMovie("visual__blend_modes__multiply"), second));
    TMediaProject p;
    p.AddSwfFile(first);
    p.AddSwfFile(second);
    TPayloadBuild b(p, TBuildKind::Program, folder());
    payload::Reader r;
    ASSERT_TRUE(r.openBytes(build(b)));
    ASSERT_EQ(r.entries().size(), 5);
    EXPECT_EQ(r.entries()[0].name, "x.bmp");
    EXPECT_EQ(r.entries()[2].name, "x.bmp");
    const QString expected = dir.filePath("second.bmp");
    ASSERT_TRUE(SaveBmp24(MakeBmpThumbnail(second), expected));
    EXPECT_EQ(r.read(0), qmtest::readFile(expected));
    EXPECT_EQ(r.read(2), qmtest::readFile(expected));
}

// Prepare succeeds while every movie exists. The movie is removed only between the two halves, so
// the failure comes from AppendPayload and its message must name the missing path.
TEST_F(Build, VanishedMovieStopsTheBuildWithItsName)
{
    TMediaProject p;
    p.AddSwfFile(movie("intro.swf", 1000, 'i'));
    const QString gone = movie("gone.swf", 10, 'g');
    p.AddSwfFile(gone);
    TPayloadBuild b(p, TBuildKind::Program, folder());
    QString error;
    ASSERT_TRUE(b.Prepare(error));
    QFile::remove(gone);
    EXPECT_FALSE(b.AppendPayload(error));
    EXPECT_TRUE(error.contains(gone)) << error.toStdString();
    b.Cleanup();
    // Cleanup removes the whole build folder even after a failed build.
    EXPECT_FALSE(QFileInfo::exists(folder()));
}

TEST(Thumbnail, MiddleFrameRule)
{
    const struct {
        int total, frame;
    } rows[] = { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 3, 0 }, { 4, 1 }, { 10, 4 }, { 11, 4 }, { 100, 49 } };
    for (const auto& row : rows)
        EXPECT_EQ(ThumbnailFrame(row.total), row.frame) << row.total;
}

TEST(Thumbnail, FramedBitmapOf9270Bytes)
{
    QTemporaryDir dir;
    // The empty frame picture is checked before the corpus test may skip, so its 64×48 size is
    // always tested.
    const QImage frame = ThumbnailFramePicture();
    ASSERT_EQ(frame.size(), QSize(64, 48));
    const QString movie = CorpusMovie("visual__blend_modes__add");
    if (!QFile::exists(movie))
        GTEST_SKIP() << "corpus missing";
    const QImage thumb = MakeBmpThumbnail(movie);
    ASSERT_TRUE(SaveBmp24(thumb, dir.filePath("t.bmp")));
    EXPECT_EQ(QFileInfo(dir.filePath("t.bmp")).size(), 9270);
    const QImage back(dir.filePath("t.bmp"));
    EXPECT_EQ(back.depth(), 32); // Qt reads 24-bit files into 32-bit pictures
    bool borderKept = true, insideChanged = false;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            // The outer two pixels on each side form the border that must match the frame picture.
            // Everything inside must differ in at least one pixel, showing the movie was drawn
            // into the frame.
            const bool border = x < 2 || y < 2 || x >= 62 || y >= 46;
            if (border && back.pixel(x, y) != frame.pixel(x, y))
                borderKept = false;
            if (!border && back.pixel(x, y) != frame.pixel(x, y))
                insideChanged = true;
        }
    EXPECT_TRUE(borderKept);
    EXPECT_TRUE(insideChanged);
    // A movie that cannot be read leaves the frame as it is.
    EXPECT_EQ(MakeBmpThumbnail(dir.filePath("missing.swf")), frame);
}

TEST(BuildNames, ScreensaverAndProgram)
{
    // Names are trimmed of spaces, and a slash becomes an underscore. An empty name or ".." falls
    // back to "Quillmoor".
    EXPECT_EQ(ScreensaverFileName("/out", " My Show "), "/out/My Show.scr");
    EXPECT_EQ(ScreensaverFileName("/out/", ""), "/out/Quillmoor.scr");
    EXPECT_EQ(ScreensaverFileName("/out", "a/b"), "/out/a_b.scr");
    EXPECT_EQ(ScreensaverFileName("/out", ".."), "/out/Quillmoor.scr");
    const struct {
        const char* chosen;
        const char* saved;
    } rows[] = { { "Show", "Show.exe" }, { "Show.EXE", "Show.EXE" }, { "Show.exe.bak", "Show.exe.bak" } };
    for (const auto& row : rows)
        EXPECT_EQ(ProgramFileName(row.chosen), QString(row.saved));
}

TEST(BuildNames, CopyReplacesAndMakesExecutable)
{
    QTemporaryDir dir;
    qmtest::writeFile(dir.filePath("built"), "NEW");
    qmtest::writeFile(dir.filePath("out.scr"), "OLD CONTENT");
    QString error;
    // Copying over an existing file replaces its content and sets execute permission. A
    // destination folder that does not exist makes the copy fail with a message.
    ASSERT_TRUE(CopyBuiltFile(dir.filePath("built"), dir.filePath("out.scr"), error));
    EXPECT_EQ(qmtest::readFile(dir.filePath("out.scr")), QByteArray("NEW"));
    EXPECT_TRUE(QFileInfo(dir.filePath("out.scr")).isExecutable());
    EXPECT_FALSE(CopyBuiltFile(dir.filePath("built"), dir.filePath("no/folder/out.scr"), error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(ScreenSaverInstall, ProgramsListOfXscreensaver)
{
    const QByteArray existing = "timeout:\t0:10:00\nmode:\t\trandom\nselected:\t5\n"
                                "programs:\t\t\t\t\t\\\n"
                                "  \"Old\" '/h/old.scr' -root \\n\\\n"
                                "\t\t\t\tmaze -root\t\t\t\t    \\n\\\n"
                                "  - GL:\t\t\t\tgears -root\t\t\t\t    \\n\\\n\n"
                                "pointerHysteresis: 10\n";
    // The new entry goes first in the programs list, with mode switched to one and selected to 0
    // so that it is the active saver. Existing entries are rewritten with two leading spaces and a
    // single space before "\n\". Other settings lines are left as they were.
    const QByteArray text = TScreenSaverInstall::RegisterText(existing, "My Show", "/h/My Show.scr");
    EXPECT_EQ(text.toStdString(), std::string("timeout:\t0:10:00\nmode:\t\tone\nselected:\t0\n"
                               "programs:\t\t\\\n"
                               "  \"My Show\" '/h/My Show.scr' -root \\n\\\n"
                               "  \"Old\" '/h/old.scr' -root \\n\\\n"
                               "  maze -root \\n\\\n"
                               "  - GL:\t\t\t\tgears -root \\n\\\n\n"
                               "pointerHysteresis: 10\n"));
    // Installing the same file again replaces its entry.
    const QByteArray again = TScreenSaverInstall::RegisterText(text, "Renamed", "/h/My Show.scr");
    EXPECT_EQ(again.count("My Show.scr"), 1);
    EXPECT_TRUE(again.contains("\"Renamed\" '/h/My Show.scr' -root"));
    // No settings yet: a list of its own. Quotes in the path are kept safe for the shell.
    const QByteArray fresh = TScreenSaverInstall::RegisterText({}, "", "/h/it's.scr");
    EXPECT_EQ(fresh.toStdString(), std::string("selected:\t0\nmode:\t\tone\nprograms:\t\t\\\n"
                                "  \"Quillmoor\" '/h/it'\\''s.scr' -root \\n\\\n\n"));
}

TEST(ScreenSaverInstall, WithoutXscreensaverSaysSo)
{
    QTemporaryDir dir;
    TScreenSaverInstall install;
    install.ConfigPath = dir.filePath(".xscreensaver");
    // Both hooks are replaced, so the test neither searches PATH nor starts a real program. The
    // first FindProgram finds nothing at all.
    install.FindProgram = [](const QString&) { return QString(); };
    QStringList started;
    install.StartDetached = [&started](const QString& program, const QStringList&) {
        started << program;
        return true;
    };
    QString error;
    // Without the settings program the install fails before writing anything. The error names the
    // saver file so the user can install it by hand.
    EXPECT_FALSE(install.Install("/h/x.scr", "X", error));
    EXPECT_TRUE(error.contains("/h/x.scr"));
    EXPECT_FALSE(QFile::exists(install.ConfigPath));
    // Only xscreensaver-settings is found. Install then writes the config and starts that program
    // detached, through the hook.
    install.FindProgram = [](const QString& p) { return p == "xscreensaver-settings" ? "/usr/bin/" + p : QString(); };
    EXPECT_TRUE(install.Install("/h/x.scr", "X", error));
    EXPECT_EQ(started, QStringList({ "/usr/bin/xscreensaver-settings" }));
    EXPECT_TRUE(qmtest::readFile(install.ConfigPath).contains("'/h/x.scr' -root"));
}

// ---- The built programs ----

class BuiltPrograms : public Build {
protected:
    // Returns an empty string when the corpus movie is missing, and callers skip on that. The
    // built file is copied out to a name in the temporary directory. Cleanup then deletes the
    // build folder, so the copy is the only result left.
    QString built(TBuildKind kind, const QString& name)
    {
        TMediaProject p;
        const QString a = CorpusMovie("visual__blend_modes__add");
        if (!QFile::exists(a))
            return {};
        p.AddSwfFile(a);
        p.AddSwfFile(movie("b/clip.SWF", 700, 'c'));
        // The title has surrounding spaces that the built program prints trimmed. The four options
        // make config.dat 110 bytes.
        p.Options = { " Title ", "Author", "Site", "(C)" };
        TPayloadBuild b(p, kind, folder());
        build(b);
        QString error;
        const QString target = dir.filePath(name);
        EXPECT_TRUE(CopyBuiltFile(b.StubFileName, target, error)) << error.toStdString();
        b.Cleanup();
        return target;
    }
};

TEST_F(BuiltPrograms, PayloadInfoListsWhatWasBuilt)
{
    const struct {
        TBuildKind kind;
        const char* name;
        const char* entries;
    } rows[] = {
        { TBuildKind::Screensaver, "Title.scr", "entries 3\nentry %1 test.swf\nentry 700 clip.SWF\nentry 110 config.dat\n" },
        { TBuildKind::Program, "Title.exe",
          "entries 5\nentry 9270 test.bmp\nentry %1 test.swf\nentry 9270 clip.bmp\nentry 700 clip.SWF\nentry 110 config.dat\n" },
    };
    for (const auto& row : rows) {
        const QString file = built(row.kind, row.name);
        if (file.isEmpty())
            GTEST_SKIP() << "corpus missing";
        const ProcessRun run = Start(file, { "--payload-info" });
        ASSERT_EQ(run.code, 0) << run.err.toStdString();
        const qint64 movieSize = QFileInfo(CorpusMovie("visual__blend_modes__add")).size();
        // %1 is filled with the corpus movie's size, which differs between corpus copies. Movies
        // are listed by base name and the options are printed after the entries.
        EXPECT_EQ(run.out.toStdString(),
                  (QString::fromLatin1(row.entries).arg(movieSize)
                   + "movies 2\nmovie test\nmovie clip\nTitle=Title\nAuthor=Author\nWebSite=Site\nCopyright=(C)\n")
                      .toStdString())
            << row.name;
    }
}

TEST_F(BuiltPrograms, DamagedPayloadGivesTheClearMessage)
{
    const QString file = built(TBuildKind::Program, "Title.exe");
    if (file.isEmpty())
        GTEST_SKIP() << "corpus missing";
    const QByteArray whole = qmtest::readFile(file);
    const QString cut = dir.filePath("cut.exe");
    const QString lying = dir.filePath("lying.exe");
    const QString bare = dir.filePath("bare.exe");
    // Three payloads that cannot be read. In the first, the trailer's last 20 bytes are cut off.
    // In the second, the index claims more bytes than the file has. The third is the bare stub
    // with no payload.
    qmtest::writeFile(cut, whole.left(whole.size() - 20));
    // An index that is whole but claims more bytes than the file has.
    const QByteArray index = "config.dat\r\n999999999\r\n";
    qmtest::writeFile(lying, Resource("SetupExe") + "[Media]\r\n" + index + payload::IndexLength(index));
    qmtest::writeFile(bare, Resource("SetupExe"));
    for (const QString& f : { cut, lying, bare }) {
        // writeFile leaves the new file without execute permission, so the owner execute bit is
        // added to let QProcess start it.
        QFile(f).setPermissions(QFile(f).permissions() | QFileDevice::ExeOwner);
        const ProcessRun run = Start(f, { "--payload-info" });
        EXPECT_EQ(run.code, 1) << f.toStdString();
        EXPECT_TRUE(run.err.contains("The movies of this program cannot be read")) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
}

TEST(StubResources, FoundWithoutRegardToCase)
{
    QTemporaryDir dir;
    // Both the prefix and the name are matched without regard to case. An unknown name fails, and
    // so does a destination folder that does not exist.
    ASSERT_TRUE(SaveResource("exefile", "SCREXE", dir.filePath("a")));
    EXPECT_EQ(qmtest::readFile(dir.filePath("a")), Resource("ScrExe"));
    ASSERT_TRUE(SaveResource("ExeFile", "SetupExe", dir.filePath("b")));
    EXPECT_EQ(qmtest::readFile(dir.filePath("b")), Resource("SetupExe"));
    EXPECT_FALSE(SaveResource("ExeFile", "Missing", dir.filePath("c")));
    EXPECT_FALSE(SaveResource("ExeFile", "ScrExe", dir.filePath("no/folder/d")));
}

TEST_F(Build, QmtoolBuildsWithoutWindows)
{
    const QString project = dir.filePath("p.qmp");
    // The project file describes the same two movies and options as the worked screensaver
    // example. The command-line build must therefore give the same size, stub plus 3654.
    qmtest::writeFile(project, "[Media]\r\nNumber=2\r\nItem0=" + movie("intro.swf", 1000, 'i').toUtf8()
                                   + "\r\nItem1=" + movie("cat.swf", 2500, 'c').toUtf8()
                                   + "\r\n[Option]\r\nTitle=My Show\r\nAuthor=\r\nWebSite=W\r\nCopyright=C\r\n");
    const QString scr = dir.filePath("out.scr");
    ProcessRun run = Start(QM_QMTOOL, { "build", project, "--kind", "scr", "--out", scr });
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(QFileInfo(scr).isExecutable());
    EXPECT_EQ(QFileInfo(scr).size(), Resource("ScrExe").size() + 3654);
    run = Start(scr, { "--payload-info" });
    EXPECT_EQ(run.code, 0);
    EXPECT_TRUE(run.out.startsWith("entries 3\nentry 1000 intro.swf\nentry 2500 cat.swf\nentry 101 config.dat\n"));

    const QString exe = dir.filePath("out.exe");
    ASSERT_EQ(Start(QM_QMTOOL, { "build", project, "--kind", "exe", "--out", exe }).code, 0);
    run = Start(exe, { "--payload-info" });
    EXPECT_TRUE(run.out.startsWith("entries 5\nentry 9270 intro.bmp\nentry 1000 intro.swf\nentry 9270 cat.bmp\n"));

    // Errors: the web album, a project without movies, a vanished movie, bad arguments.
    run = Start(QM_QMTOOL, { "build", project, "--kind", "web", "--out", dir.filePath("w") });
    // Exit code 1 marks a build that was refused or failed: web album, no movies, or a missing
    // movie. Code 2 is reserved for bad arguments such as an unknown kind.
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.err.contains("not be built yet") || run.err.contains("cannot be built yet"));
    qmtest::writeFile(dir.filePath("empty.qmp"), "[Media]\r\nNumber=0\r\n");
    EXPECT_EQ(Start(QM_QMTOOL, { "build", dir.filePath("empty.qmp"), "--kind", "scr", "--out", scr }).code, 1);
    // Removing cat.swf after the earlier builds makes the next build fail. The failure must leave
    // no partial output file at the destination.
    QFile::remove(dir.filePath("m/cat.swf"));
    const QString none = dir.filePath("none.scr");
    run = Start(QM_QMTOOL, { "build", project, "--kind", "scr", "--out", none });
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.err.contains("cat.swf"));
    EXPECT_FALSE(QFileInfo::exists(none));
    EXPECT_EQ(Start(QM_QMTOOL, { "build", project, "--kind", "zip", "--out", none }).code, 2);
}

} // namespace
