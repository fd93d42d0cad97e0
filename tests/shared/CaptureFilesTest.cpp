// The exchange files of a web page capture and the saving rules shared by both deliverables.
#include "shared/CaptureFiles.h"
#include "shared/Errors.h"
#include "shared/IniFile.h"
#include "shared/Share.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Every line is written with CR LF after it, blank-looking lines included. Reading splits on CR,
// LF or CR LF and leaves out the empty line between the two CR LF pairs. A missing file reads as
// an empty list, and writing into a missing folder returns false.
TEST(CaptureFiles, TextListsEndLinesWithCrLfAndReadEveryLineEnd)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("list.dat");
    ASSERT_TRUE(WriteTextLines(path, { "/a b/x.swf", "   " }));
    EXPECT_EQ(qmtest::readFile(path), QByteArray("/a b/x.swf\r\n   \r\n"));
    qmtest::writeFile(path, "one\rtwo\nthree\r\n\r\nfour");
    EXPECT_EQ(ReadTextLines(path), (QStringList { "one", "two", "three", "four" }));
    EXPECT_EQ(ReadTextLines(dir.filePath("missing")), QStringList {});
    EXPECT_FALSE(WriteTextLines(dir.filePath("no/such/folder/list.dat"), { "x" }));
}

// CopyReplacing overwrites an existing target or creates a new one. With a missing source it
// returns false and the old target content stays; a target inside a missing folder also fails.
TEST(CaptureFiles, CopyReplacing)
{
    QTemporaryDir dir;
    qmtest::writeFile(dir.filePath("movie.swf"), "FWS-new");
    qmtest::writeFile(dir.filePath("old.swf"), "FWS-old");
    EXPECT_TRUE(CopyReplacing(dir.filePath("movie.swf"), dir.filePath("old.swf")));
    EXPECT_EQ(qmtest::readFile(dir.filePath("old.swf")), "FWS-new");
    EXPECT_TRUE(CopyReplacing(dir.filePath("movie.swf"), dir.filePath("copy.swf")));
    EXPECT_EQ(qmtest::readFile(dir.filePath("copy.swf")), "FWS-new");
    EXPECT_FALSE(CopyReplacing(dir.filePath("missing.swf"), dir.filePath("old.swf")));
    EXPECT_EQ(qmtest::readFile(dir.filePath("old.swf")), "FWS-new") << "a failed copy leaves the target";
    EXPECT_FALSE(CopyReplacing(dir.filePath("movie.swf"), dir.filePath("no/folder/x.swf")));
}

// Points TMPDIR at a temporary folder so DownloadFolder is built under it, and points the settings
// at a temporary config.ini. TearDown restores both, putting back the TMPDIR value read in SetUp.
class CaptureSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", tmp.path().toLocal8Bit());
        config = dir.filePath("config.ini");
        SetConfigPathForTesting(config);
    }
    void TearDown() override
    {
        SetConfigPathForTesting(QString());
        qputenv("TMPDIR", oldTmp);
    }
    QTemporaryDir dir, tmp;
    QByteArray oldTmp;
    QString config;
};

TEST_F(CaptureSettings, DownloadFolderAndWhatLiesInIt)
{
    // The download folder is the temp folder plus SwfTmpDirecty/. InsideDownloadFolder accepts the
    // folder itself, with or without the slash, and paths such as sub/../x that normalise into it.
    // It rejects a sibling whose name only starts the same and the temp folder above it.
    EXPECT_EQ(DownloadFolder(), AddBackslash(tmp.path()) + "SwfTmpDirecty/");
    EXPECT_TRUE(InsideDownloadFolder(DownloadFolder()));
    EXPECT_TRUE(InsideDownloadFolder(tmp.filePath("SwfTmpDirecty")));
    EXPECT_TRUE(InsideDownloadFolder(tmp.filePath("SwfTmpDirecty/sub/../x")));
    EXPECT_FALSE(InsideDownloadFolder(tmp.filePath("SwfTmpDirectyOther")));
    EXPECT_FALSE(InsideDownloadFolder(tmp.path()));
}

TEST_F(CaptureSettings, RememberSaveFolder)
{
    // Remembering /b writes it as SavePath and puts it at the front of the Finished list, pushing
    // /a to Item1. With no Number key the list length is 5.
    IniFile(config).write("Finished", "Item0", "/a");
    RememberSaveFolder("/b");
    const IniFile ini(config);
    EXPECT_EQ(ini.read("SaveFile", "SavePath"), "/b");
    EXPECT_EQ(ini.read("Finished", "Item0"), "/b");
    EXPECT_EQ(ini.read("Finished", "Item1"), "/a");
    EXPECT_EQ(RecentFolderCount(), 5);
    // A Number of 0, -1 or non-numeric text makes RememberSaveFolder throw EConvertError before
    // anything is written, so SavePath and Item0 keep /b.
    for (const char* number : { "0", "-1", "many" }) {
        IniFile(config).write("Finished", "Number", number);
        EXPECT_THROW(RememberSaveFolder("/c"), EConvertError) << number;
        EXPECT_EQ(ini.read("SaveFile", "SavePath"), "/b") << "nothing written";
        EXPECT_EQ(ini.read("Finished", "Item0"), "/b");
    }
    // Blanks around the number are accepted: " 2 " gives 2.
    IniFile(config).write("Finished", "Number", " 2 ");
    EXPECT_EQ(RecentFolderCount(), 2);
}

} // namespace
