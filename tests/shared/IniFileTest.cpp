/*
 * Tests the settings-file class IniFile and the ReadConfig and WriteConfig wrappers over it. A
 * table of parsing cases runs through three readers, one over a file on disk and two over bytes in
 * memory, so all three must agree. The other tests pin how a write edits the file. A write
 * replaces a value in place and appends new keys and sections. It flattens line breaks and cuts
 * long values. It refuses oversized files and fails without harming the file. When two writers
 * race, no entry is lost.
 */
#include "shared/Errors.h"
#include "shared/IniFile.h"
#include "shared/Share.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>

using qmtest::readFile;
using qmtest::writeFile;

namespace {

// One parsing case: the name given to the test instance, the file's bytes, the section and key
// looked up, and the value expected.
struct ReadCase {
    const char* name;
    QByteArray content;
    const char* section;
    const char* key;
    QString expected;
};

class IniRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(IniRead, FollowsTheSettingsFileRules)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("config.ini");
    writeFile(path, GetParam().content);
    EXPECT_EQ(IniFile(path).read(GetParam().section, GetParam().key), GetParam().expected);
    // The reads over bytes in memory follow the same rules.
    EXPECT_EQ(IniFile::readFrom(GetParam().content, GetParam().section, GetParam().key), GetParam().expected);
    // readSectionFrom holds the section's keys in lower case, so the lookup lowers the key;
    // value() gives an empty string for a missing key.
    EXPECT_EQ(IniFile::readSectionFrom(GetParam().content, GetParam().section)
                  .value(QString::fromLatin1(GetParam().key).toLower()),
              GetParam().expected);
}

// Among the rules pinned here: only one pair of surrounding quotes is removed, and an unmatched
// quote stays. The first of duplicated sections or keys wins. Keys before any section and lines
// starting with ; are ignored. Only the first = splits key from value.
INSTANTIATE_TEST_SUITE_P(Cases, IniRead, ::testing::Values(
    ReadCase { "plain", "[App]\nFlag=1\n", "App", "Flag", "1" },
    ReadCase { "sectionAndKeyIgnoreCase", "[app]\nFLAG=1\n", "App", "flag", "1" },
    ReadCase { "blanksAroundValueRemoved", "[App]\nFlag =  1 \t\n", "App", "Flag", "1" },
    ReadCase { "blanksInsideKept", "[Preview]\nFavoriteDir= /my movies/x \n", "Preview", "FavoriteDir", "/my movies/x" },
    ReadCase { "onePairOfDoubleQuotes", "[A]\nk=\"\"x\"\"\n", "A", "k", "\"x\"" },
    ReadCase { "singleQuotes", "[A]\nk='a b'\n", "A", "k", "a b" },
    ReadCase { "unmatchedQuoteKept", "[A]\nk=\"x\n", "A", "k", "\"x" },
    ReadCase { "crLfLines", "[A]\r\nk=v\r\nj=w\r\n", "A", "j", "w" },
    ReadCase { "crOnlyLines", "[A]\rk=v\rj=w", "A", "j", "w" },
    ReadCase { "missingSection", "[A]\nk=v\n", "B", "k", "" },
    ReadCase { "missingKey", "[A]\nk=v\n", "A", "x", "" },
    ReadCase { "keyOfAnotherSection", "[A]\nk=v\n[B]\nx=1\n", "A", "x", "" },
    ReadCase { "firstSectionCounts", "[A]\nk=1\n[A]\nk=2\n", "A", "k", "1" },
    ReadCase { "firstKeyCounts", "[A]\nk=1\nk=2\n", "A", "k", "1" },
    ReadCase { "keyBeforeAnySectionIgnored", "k=0\n[A]\nk=1\n", "A", "k", "1" },
    ReadCase { "commentLineIgnored", "[A]\n;k=0\nk=1\n", "A", "k", "1" },
    ReadCase { "valueWithEquals", "[A]\nk=a=b\n", "A", "k", "a=b" },
    ReadCase { "blanksAroundSectionName", "[ App ]\nFlag=1\n", "App", "Flag", "1" },
    ReadCase { "yesIsNotOne", "[App]\nFlag=yes\n", "App", "Flag", "yes" },
    ReadCase { "utf8", "[A]\nk=Grüße\n", "A", "k", QString::fromUtf8("Grüße") },
    ReadCase { "emptyFile", "", "A", "k", "" }),
    [](const auto& info) { return std::string(info.param.name); });

// A missing file reads as empty without error. The first write creates the file with LF line ends
// and no blank line.
TEST(IniFile, MissingFileReadsEmptyAndFirstWriteCreatesIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("config.ini");
    IniFile ini(path);
    EXPECT_EQ(ini.read("App", "Flag"), "");
    ini.write("App", "Flag", "1");
    EXPECT_EQ(readFile(path), QByteArray("[App]\nFlag=1\n"));
    EXPECT_EQ(ini.read("app", "flag"), "1");
}

// A 5000-character value reads back as its first 2047 characters.
TEST(IniFile, ValuesAreCutAt2047Characters)
{
    QTemporaryDir dir;
    IniFile ini(dir.filePath("config.ini"));
    const QString longValue(5000, QLatin1Char('x'));
    ini.write("A", "k", longValue);
    EXPECT_EQ(ini.read("A", "k"), longValue.left(2047));
}

// The write matches section and key without case and keeps the original spelling Left and the
// blank before =. It replaces the value after =. The comment line, the CR LF line ends and the
// blank line stay untouched.
TEST(IniFile, WriteReplacesInPlaceAndKeepsEveryOtherLine)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("config.ini");
    writeFile(path, "; settings\r\n[App]\r\nLeft = 10\r\nTop=20\r\n\r\n[Preview]\r\nIsMax=0\r\n");
    IniFile ini(path);
    ini.write("APP", "left", "-5");
    EXPECT_EQ(readFile(path), QByteArray("; settings\r\n[App]\r\nLeft =-5\r\nTop=20\r\n\r\n[Preview]\r\nIsMax=0\r\n"));
}

// A new key goes after the last key of its section, before any blank line that follows it, and a
// new section goes at the end. That is why IsPlayOrder lands before [Finished], although
// [Finished] was written first. The file's last line, which had no line end, gains one.
TEST(IniFile, WriteAddsKeyAtTheEndOfItsSectionAndNewSectionsAtTheEnd)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("config.ini");
    writeFile(path, "[App]\nFlag=1\n\n[Preview]\nIsMax=0");
    IniFile ini(path);
    ini.write("App", "Left", "7");
    ini.write("Finished", "Item0", "/x");
    ini.write("Preview", "IsPlayOrder", "2");
    EXPECT_EQ(readFile(path),
              QByteArray("[App]\nFlag=1\nLeft=7\n\n[Preview]\nIsMax=0\nIsPlayOrder=2\n[Finished]\nItem0=/x\n"));
}

// Line breaks in a value become spaces, so the text [B] cannot start a section of its own.
TEST(IniFile, ValueWithLineBreakStaysOneLine)
{
    QTemporaryDir dir;
    IniFile ini(dir.filePath("config.ini"));
    ini.write("A", "k", "one\n[B]\nx=1");
    EXPECT_EQ(ini.read("A", "k"), "one [B] x=1");
    EXPECT_EQ(ini.read("B", "x"), "");
}

TEST(IniFile, RefusedWriteRaisesAndLeavesTheFileAlone)
{
    // The superuser is not held back by the permission bits this test relies on.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    QTemporaryDir dir;
    const QString path = dir.filePath("config.ini");
    writeFile(path, "[App]\nFlag=1\n");
    // With write permission taken off the folder, the write must throw with a message naming the
    // path. Permission is given back before the content is checked, so QTemporaryDir can also
    // remove the folder.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    try {
        IniFile(path).write("App", "Flag", "2");
        ADD_FAILURE() << "no exception";
    } catch (const EIniFileException& e) {
        EXPECT_EQ(e.message(), "Unable to write to " + path);
    }
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(readFile(path), QByteArray("[App]\nFlag=1\n"));
}

// A folder standing at the settings path makes the write throw, and the folder stays.
TEST(IniFile, WriteOverAFolderRaises)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("config.ini");
    QDir().mkdir(path);
    try {
        IniFile(path).write("A", "k", "v");
        ADD_FAILURE() << "no exception";
    } catch (const EIniFileException& e) {
        EXPECT_EQ(e.message(), "Unable to write to " + path);
    }
    EXPECT_TRUE(QFileInfo(path).isDir());
}

TEST(IniFile, WriteIntoMissingFolderRaises)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("no/such/config.ini");
    EXPECT_THROW(IniFile(path).write("A", "k", "v"), EIniFileException);
    EXPECT_FALSE(QFile::exists(path));
}

TEST(IniFile, WriteLeavesNoTemporaryFilesBehind)
{
    QTemporaryDir dir;
    IniFile ini(dir.filePath("config.ini"));
    for (int i = 0; i < 5; ++i)
        ini.write("A", QString("k%1").arg(i), "v");
    // Only visible files are listed, since QDir::Hidden is not asked for.
    const QStringList visible = QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot);
    EXPECT_EQ(visible, QStringList { "config.ini" });
}

// Two threads each write 40 distinct keys into one file through separate IniFile objects. Every
// key of both must be present afterwards, so each write has to take in what the other wrote in
// between.
TEST(IniFile, RacingWritersLoseNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("config.ini");
    constexpr int kPerWriter = 40;
    auto writer = [&](const QString& prefix) {
        IniFile ini(path);
        for (int i = 0; i < kPerWriter; ++i)
            ini.write("Race", prefix + QString::number(i), QString::number(i));
    };
    std::thread a(writer, QStringLiteral("a"));
    std::thread b(writer, QStringLiteral("b"));
    a.join();
    b.join();
    IniFile ini(path);
    for (int i = 0; i < kPerWriter; ++i) {
        EXPECT_EQ(ini.read("Race", "a" + QString::number(i)), QString::number(i));
        EXPECT_EQ(ini.read("Race", "b" + QString::number(i)), QString::number(i));
    }
}

TEST(IniFile, OversizedFileReadsEmptyAndRefusesWrites)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("config.ini");
    QByteArray big("[A]\nk=v\n");
    // kMaxFileSize semicolons plus the short header put the file just over the limit: reads give
    // empty, writes throw, and the file keeps its size.
    big.append(QByteArray(IniFile::kMaxFileSize, ';'));
    writeFile(path, big);
    EXPECT_EQ(IniFile(path).read("A", "k"), "");
    EXPECT_THROW(IniFile(path).write("A", "k", "w"), EIniFileException);
    EXPECT_EQ(QFileInfo(path).size(), big.size());
}

// ReadConfig returns to the file on each call and trims the value the way IniFile does. Clearing
// the override makes ConfigPath fall back to config.ini in the program folder.
TEST(Config, ReadAndWriteGoThroughTheSettingsFile)
{
    QTemporaryDir dir;
    SetConfigPathForTesting(dir.filePath("config.ini"));
    EXPECT_EQ(ReadConfig("App", "Flag"), "");
    WriteConfig("App", "Flag", "1");
    EXPECT_EQ(ReadConfig("App", "Flag"), "1");
    // Another writer (the dialog library) is seen by the next read.
    IniFile(dir.filePath("config.ini")).write("Preview", "IsMax", " 1 ");
    EXPECT_EQ(ReadConfig("Preview", "IsMax"), "1");
    SetConfigPathForTesting({});
    EXPECT_EQ(ConfigPath(), GetAppPath() + "config.ini");
}

} // namespace
