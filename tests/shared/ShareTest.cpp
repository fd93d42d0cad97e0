/*
 * Tests the shared helpers: path building, and the program, temporary, system and install folders.
 * It also covers where the settings file goes, text for sizes, durations and integers, and natural
 * name order. File and folder operations, user messages through prompts() and shell actions
 * through a recording shell are checked too, as is the recent save folder list in the settings
 * file. Tests that change global state set it back at the end; this covers record paths, the
 * settings path, the locale and the environment. Several tests use real temporary folders and
 * permission bits.
 */
#include "shared/DesktopShell.h"
#include "shared/Errors.h"
#include "shared/IniFile.h"
#include "shared/Share.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using qmtest::ScriptedPrompts;
using qmtest::writeFile;

namespace {

using qmtest::RecordingShell;

// AddBackslash appends / unless the path already ends with one, and an empty path becomes /.
TEST(Share, AddBackslash)
{
    EXPECT_EQ(AddBackslash("/"), "/");
    EXPECT_EQ(AddBackslash("/data"), "/data/");
    EXPECT_EQ(AddBackslash("/data/"), "/data/");
    EXPECT_EQ(AddBackslash(""), "/");
}

TEST(Share, FoldersEndWithTheDelimiter)
{
    // Each folder helper returns an absolute path ending in /; the program folder is expected to
    // contain shared_tests.
    for (const QString& folder : { GetAppPath(), GetTempDir(), GetSystemPath(), GetInstallPath() }) {
        EXPECT_TRUE(folder.endsWith('/')) << folder.toStdString();
        EXPECT_TRUE(QDir::isAbsolutePath(folder)) << folder.toStdString();
    }
    EXPECT_TRUE(GetSystemPath().endsWith("/Quillmoor/"));
    EXPECT_TRUE(QFileInfo::exists(GetAppPath() + "shared_tests"));
}

// The install record is an INI file whose My Program section holds InstallPath. GetInstallPath
// falls back to the program folder when there is no record or the value is empty. It also falls
// back when the folder lacks a quillmoor file. Section and key match without case. With the
// override cleared, the record list holds the per-user record first and then the system one under
// /etc/xdg.
TEST(Share, InstallPathComesFromTheInstallationRecord)
{
    QTemporaryDir dir;
    const QString record = dir.filePath("install.ini");
    const QString folder = dir.filePath("opt/quillmoor");
    ASSERT_TRUE(QDir().mkpath(folder));
    SetInstallRecordPath(record);
    EXPECT_EQ(GetInstallPath(), GetAppPath()) << "no record";
    writeFile(record, "[My Program]\nInstallPath=\n");
    EXPECT_EQ(GetInstallPath(), GetAppPath()) << "empty value";
    writeFile(record, "[my program]\ninstallpath=" + folder.toUtf8() + "\n");
    EXPECT_EQ(GetInstallPath(), GetAppPath()) << "the folder lacks the program";
    writeFile(folder + "/quillmoor", "");
    EXPECT_EQ(GetInstallPath(), folder + "/");
    SetInstallRecordPath({});
    EXPECT_EQ(InstallRecordPath(), "/etc/xdg/Quillmoor/install.ini");
    EXPECT_EQ(InstallRecordPaths().value(1), "/etc/xdg/Quillmoor/install.ini");
    EXPECT_EQ(InstallRecordPaths().value(0), UserConfigFolder() + "install.ini");
}

// Of the two records, the user's is tried first, but it only counts while its folder holds the
// program; otherwise the system record's folder is used.
TEST(Share, UsersInstallationRecordIsReadBeforeTheSystemOne)
{
    QTemporaryDir dir;
    const QString userRecord = dir.filePath("user/install.ini");
    const QString systemRecord = dir.filePath("etc/install.ini");
    for (const char* f : { "user", "etc", "home/me/quillmoor", "opt/quillmoor" })
        ASSERT_TRUE(QDir().mkpath(dir.filePath(f)));
    writeFile(dir.filePath("home/me/quillmoor/quillmoor"), "");
    writeFile(dir.filePath("opt/quillmoor/quillmoor"), "");
    writeFile(systemRecord, "[My Program]\nInstallPath=" + dir.filePath("opt/quillmoor").toUtf8() + "\n");
    SetInstallRecordPaths({ userRecord, systemRecord });
    EXPECT_EQ(GetInstallPath(), dir.filePath("opt/quillmoor/")) << "no user record";
    writeFile(userRecord, "[My Program]\nInstallPath=" + dir.filePath("home/me/quillmoor").toUtf8() + "\n");
    EXPECT_EQ(GetInstallPath(), dir.filePath("home/me/quillmoor/"));
    // The user's copy was removed: the system installation counts again.
    QFile::remove(dir.filePath("home/me/quillmoor/quillmoor"));
    EXPECT_EQ(GetInstallPath(), dir.filePath("opt/quillmoor/"));
    SetInstallRecordPaths({});
}

// Restores owner read, write and execute, so a folder made read-only can be cleaned up.
void makeWritable(const QString& folder)
{
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// The settings file goes beside the program when that folder is writable, else into the per-user
// folder. FolderWritable is expected to answer false for a read-only folder even for the
// superuser.
TEST(Share, SettingsFileBesideAWritableProgramElsePerUser)
{
    QTemporaryDir dir;
    const QString program = dir.filePath("opt/quillmoor");
    const QString user = dir.filePath("home/.config/Quillmoor");
    ASSERT_TRUE(QDir().mkpath(program));
    EXPECT_TRUE(FolderWritable(program));
    EXPECT_EQ(ResolveConfigPath(program, user), program + "/config.ini");
    ASSERT_TRUE(QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::ExeOwner
                                                   | QFileDevice::ReadGroup | QFileDevice::ExeGroup
                                                   | QFileDevice::ReadOther | QFileDevice::ExeOther));
    EXPECT_FALSE(FolderWritable(program)) << "read-only, even for the superuser";
    EXPECT_EQ(ResolveConfigPath(program, user), user + "/config.ini");
    makeWritable(program);
    // The system's installation, even where this user (the administrator) could write.
    EXPECT_EQ(ResolveConfigPath(program, user, program + "/"), user + "/config.ini");
    EXPECT_EQ(ResolveConfigPath(program, user, dir.filePath("elsewhere")), program + "/config.ini");
    EXPECT_FALSE(FolderWritable(dir.filePath("missing")));
    EXPECT_EQ(ResolveConfigPath(dir.filePath("missing"), user + "/"), user + "/config.ini");
}

// An absolute XDG_CONFIG_HOME is used with Quillmoor/ appended. A relative or unset one falls back
// to .config under the home folder. The old value is put back only if it was set.
TEST(Share, UserConfigFolderFollowsXdgConfigHome)
{
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", "/somewhere/conf");
    EXPECT_EQ(UserConfigFolder(), "/somewhere/conf/Quillmoor/");
    qputenv("XDG_CONFIG_HOME", "relative/conf"); // not absolute: ignored
    EXPECT_EQ(UserConfigFolder(), QDir::homePath() + "/.config/Quillmoor/");
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(UserConfigFolder(), QDir::homePath() + "/.config/Quillmoor/");
    if (!saved.isNull())
        qputenv("XDG_CONFIG_HOME", saved);
}

// The first write of a fresh user makes the per-user folder; the writer's lock and temporary
// files stay beside the settings file, never in the read-only program folder.
TEST(Config, FirstWriteCreatesThePerUserFolder)
{
    QTemporaryDir dir;
    const QString program = dir.filePath("opt");
    ASSERT_TRUE(QDir().mkpath(program));
    QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // The program folder is read-only, so the path resolves into conf/Quillmoor, which does not
    // exist yet.
    const QString path = ResolveConfigPath(program, dir.filePath("conf/Quillmoor"));
    SetConfigPathForTesting(path);
    WriteConfig("App", "Flag", "1");
    SetConfigPathForTesting({});
    EXPECT_EQ(IniFile(path).read("App", "Flag"), "1");
    // Hidden entries are listed too, so not even a lock or temporary file may have appeared in the
    // program folder.
    EXPECT_EQ(QDir(program).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST(Share, FormatSize)
{
    // Under 1 MB the size shows as whole KB rounded down, with a floor of 1, so 0, 2047 and even
    // -5 give 1KB and 1048575 gives 1023KB. From 1048576 bytes on it shows MB rounded to one
    // decimal, dropped when zero. Thus 1126 KB (1.0996) gives 1.1MB, 1280 KB (1.25) gives 1.2MB,
    // and 2147483647 bytes (2047.999...) gives 2048MB.
    const struct {
        qint64 bytes;
        const char* text;
    } cases[] = {
        { 0, "1KB" }, { 1023, "1KB" }, { 1024, "1KB" }, { 2047, "1KB" }, { 524288, "512KB" },
        { 1048575, "1023KB" }, { 1048576, "1MB" }, { 1536 * 1024, "1.5MB" }, { 1280 * 1024, "1.2MB" },
        { 10240 * 1024, "10MB" }, { 1126 * 1024, "1.1MB" }, { 2147483647, "2048MB" },
        { 5368709120, "5120MB" }, { -5, "1KB" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatSize(c.bytes), c.text) << c.bytes;
}

TEST(Share, FormatSizeUsesTheLocaleDecimalSeparator)
{
    // The default locale is saved and set back, since the other size cases expect a dot.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(FormatSize(1536 * 1024), "1,5MB");
    EXPECT_EQ(FormatSize(qint64(1536) * 1024 * 1024 * 2), "3072MB"); // no group separator
    QLocale::setDefault(saved);
}

// Hours, minutes and seconds from a count of seconds, with no zero padding and hours not wrapped
// at 24: 3725 is 1 h, 2 min, 5 s.
TEST(Share, FormatDuration)
{
    EXPECT_EQ(FormatDuration(0), "0:0:0");
    EXPECT_EQ(FormatDuration(59), "0:0:59");
    EXPECT_EQ(FormatDuration(3600), "1:0:0");
    EXPECT_EQ(FormatDuration(3725), "1:2:5");
    EXPECT_EQ(FormatDuration(100 * 3600 + 61), "100:1:1");
}

// Blanks around the number and a leading sign are accepted. Empty text, letters, decimals,
// trailing text and values beyond int range throw EConvertError, whose message quotes the input.
TEST(Share, StrToInt)
{
    EXPECT_EQ(StrToInt("12"), 12);
    EXPECT_EQ(StrToInt(" -3 "), -3);
    EXPECT_EQ(StrToInt("+4"), 4);
    for (const char* bad : { "", "abc", "1.5", "12x", "99999999999" }) {
        try {
            StrToInt(bad);
            ADD_FAILURE() << bad;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("'%1' is not a valid integer value").arg(bad));
        }
    }
}

// The same rules, but bad input, including text of blanks only, gives the default instead of
// throwing.
TEST(Share, StrToIntDef)
{
    EXPECT_EQ(StrToIntDef(" 7 ", 5), 7);
    EXPECT_EQ(StrToIntDef("-2", 5), -2);
    for (const char* bad : { "", "  ", "abc", "1.5", "12x", "99999999999" })
        EXPECT_EQ(StrToIntDef(bad, 5), 5) << bad;
}

// Digit runs compare by value, and by length when the values are equal, so 010 sorts after 10 and
// 07 after 7. Digits and _ come before letters. Letters compare without case first, and on a tie
// the upper-case form comes first, as with A before a and MOVIE_9 before movie_9. Digit runs too
// long for any integer still compare by value.
TEST(Share, NaturalOrderOfNames)
{
    QStringList names { "movie_10.swf", "movie_9.swf", "Movie_2.swf", "movie_1.swf", "b.swf", "A.swf",
                        "movie_010.swf", "movie.swf", "MOVIE_9.swf", "z99999999999999999999.swf",
                        "z100000000000000000000.swf", "10.swf", "9.swf", "_x.swf" };
    SortNatural(names);
    EXPECT_EQ(names, (QStringList { "9.swf", "10.swf", "_x.swf", "A.swf", "b.swf", "movie.swf", "movie_1.swf",
                                    "Movie_2.swf", "MOVIE_9.swf", "movie_9.swf", "movie_10.swf", "movie_010.swf",
                                    "z99999999999999999999.swf", "z100000000000000000000.swf" }))
        << names.join(' ').toStdString();
    const struct {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        { "movie_9", "movie_10", -1 }, { "Movie_2", "movie_9", -1 }, { "a", "A", 1 }, { "abc", "ABD", -1 },
        { "x2y", "x2", 1 }, { "", "a", -1 }, { "", "", 0 }, { "07", "7", 1 }, { "file", "file", 0 },
    };
    // Each pair is checked both ways round, and only the sign of the result is compared.
    for (const auto& c : cases) {
        const int r = NaturalCompare(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
        const int back = NaturalCompare(c.b, c.a);
        EXPECT_EQ((back > 0) - (back < 0), -c.sign) << c.b << " vs " << c.a;
    }
}

TEST(Share, FileSize)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("a.swf");
    writeFile(file, QByteArray(3000, 'x'));
    // FileSizeText gives the byte count as plain digits; a missing file makes FileSizeOf throw
    // EFOpenError.
    EXPECT_EQ(FileSizeOf(file), 3000);
    EXPECT_EQ(FileSizeText(file), "3000");
    EXPECT_THROW(FileSizeOf(dir.filePath("missing.swf")), EFOpenError);
}

// DeleteDir returns false for a missing path and for a plain file. It removes a whole tree with
// its hidden files and accepts a trailing slash.
TEST(Share, DeleteDir)
{
    QTemporaryDir dir;
    EXPECT_FALSE(DeleteDir(dir.filePath("missing")));

    const QString tree = dir.filePath("tree");
    QDir().mkpath(tree + "/a/b");
    writeFile(tree + "/a/b/x.swf", "x");
    writeFile(tree + "/.hidden", "h");
    EXPECT_TRUE(DeleteDir(tree + "/"));
    EXPECT_FALSE(QFileInfo::exists(tree));

    // A link to a folder: the link goes, the folder it points to stays whole.
    const QString target = dir.filePath("target");
    QDir().mkpath(target);
    writeFile(target + "/keep.swf", "k");
    QFile::link(target, dir.filePath("link"));
    EXPECT_TRUE(DeleteDir(dir.filePath("link")));
    EXPECT_TRUE(QFileInfo::exists(target + "/keep.swf"));

    writeFile(dir.filePath("file"), "f");
    EXPECT_FALSE(DeleteDir(dir.filePath("file")));
}

// EnsureDir creates only the last level: with a missing parent nothing is made, and no error is
// expected.
TEST(Share, EnsureDirMakesOneLevelOnly)
{
    QTemporaryDir dir;
    EnsureDir(dir.filePath("one"));
    EXPECT_TRUE(QFileInfo(dir.filePath("one")).isDir());
    EnsureDir(dir.filePath("one")); // existing: nothing happens
    EnsureDir(dir.filePath("two/three"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("two")));
}

// Kinds 1 to 3 reach prompts() as error, warning and information boxes, while kinds 0 and 4 show
// nothing. So three messages are recorded, and message i holds the text of kind i+1.
TEST(Share, ShowMsgKinds)
{
    ScriptedPrompts scripted;
    for (int kind = 0; kind <= 4; ++kind)
        ShowMsg(kind, QString("m%1").arg(kind));
    ASSERT_EQ(scripted.messages.size(), 3u);
    const struct {
        Prompts::Icon icon;
        const char* caption;
    } expected[] = { { Prompts::Icon::Error, "Quillmoor" }, { Prompts::Icon::Warning, "Warning" },
                     { Prompts::Icon::Information, "Information" } };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(scripted.messages[i].icon, expected[i].icon);
        EXPECT_EQ(scripted.messages[i].caption, expected[i].caption);
        EXPECT_EQ(scripted.messages[i].text, QString("m%1").arg(i + 1));
    }
}

// Nothing is asked when the file is missing. For an existing file a question is asked, and only No
// returns false: a closed dialog counts as yes.
TEST(Share, ConfirmReplace)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("cat.swf");
    ScriptedPrompts scripted;
    EXPECT_TRUE(ConfirmReplace(file));
    EXPECT_TRUE(scripted.questions.empty()) << "a missing file is not asked about";

    writeFile(file, "x");
    scripted.answers = { Prompts::Answer::Yes, Prompts::Answer::No, Prompts::Answer::Closed };
    EXPECT_TRUE(ConfirmReplace(file));
    EXPECT_FALSE(ConfirmReplace(file));
    EXPECT_TRUE(ConfirmReplace(file)) << "only No refuses";
    ASSERT_EQ(scripted.questions.size(), 3u);
    EXPECT_EQ(scripted.questions[0].caption, "Quillmoor");
    EXPECT_EQ(scripted.questions[0].icon, Prompts::Icon::Question);
    EXPECT_EQ(scripted.questions[0].text, file + " already exists.\nDo you want to replace it?");
}

// A URL is passed on as it is, and a local path becomes a file URL through QUrl::fromLocalFile. An
// empty target opens nothing, and SelectInExplorer records the path unchanged.
TEST(Share, ShellOpenAndSelect)
{
    RecordingShell shell;
    ShellOpen(nullptr, "https://example.org/help");
    ShellOpen(nullptr, "/tmp/some folder/help.html");
    ShellOpen(nullptr, "");
    SelectInExplorer("/tmp/x.swf");
    ASSERT_EQ(shell.opened.size(), 2);
    EXPECT_EQ(shell.opened[0], "https://example.org/help");
    EXPECT_EQ(shell.opened[1], QUrl::fromLocalFile("/tmp/some folder/help.html").toString());
    EXPECT_EQ(shell.shown, QStringList { "/tmp/x.swf" });
}

// Saving into a folder moves it to the front of the recent save folders.
TEST(Share, UpdateRecentFolders)
{
    // Number sets the list length, 5 when the key is absent. A folder already listed moves to the
    // front while the rest keep their order; a new one goes in front, and the last drops off when
    // the list is full. Entries compare with case. In the empty-entry case only Item0 and Item1
    // are rewritten, and C stays in Item2.
    const struct {
        const char* number; // nullptr: no Number key
        QStringList before;
        const char* saved;
        QStringList after;
    } cases[] = {
        { "3", { "A", "B", "C" }, "B", { "B", "A", "C" } },
        { "3", { "A", "B", "C" }, "D", { "D", "A", "B" } },
        { "3", { "A", "B", "C" }, "A", { "A", "B", "C" } },
        { nullptr, { "A", "B", "C", "D" }, "B", { "B", "A", "C", "D" } },
        { nullptr, { "A", "B", "C", "D", "E" }, "F", { "F", "A", "B", "C", "D" } },
        { nullptr, {}, "A", { "A" } },
        { "5", { "A", "", "C" }, "D", { "D", "A", "C" } }, // an empty entry ends the list
        { "3", { "a", "B" }, "A", { "A", "a", "B" } },          // compared with case
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath("config.ini");
        IniFile ini(path);
        if (c.number)
            ini.write("Finished", "Number", c.number);
        for (int i = 0; i < c.before.size(); ++i)
            ini.write("Finished", QString("Item%1").arg(i), c.before[i]);
        UpdateRecentFolders(path, c.saved);
        QStringList after;
        // Reads up to six items and stops at the first empty one past the expected length, so an
        // empty slot inside the expected list still shows up as a mismatch.
        for (int i = 0; i < 6; ++i) {
            const QString item = ini.read("Finished", QString("Item%1").arg(i));
            if (item.isEmpty() && i >= c.after.size())
                break;
            after << item;
        }
        EXPECT_EQ(after, c.after) << c.before.join(',').toStdString() << " + " << c.saved;
        EXPECT_EQ(ini.read("Finished", "Number"), c.number ? c.number : "") << "Number is never written";
    }
}

// A non-numeric Number does not throw here, and the length falls back to 5. With five entries, /x
// goes to Item0 and /f4 drops off.
TEST(Share, UpdateRecentFoldersTakesTheDefaultLengthForANonNumericOne)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("config.ini");
    const IniFile ini(path);
    ini.write("Finished", "Number", "many");
    for (int i = 0; i < 5; ++i)
        ini.write("Finished", QString("Item%1").arg(i), QString("/f%1").arg(i));
    EXPECT_NO_THROW(UpdateRecentFolders(path, "/x"));
    EXPECT_EQ(ini.read("Finished", "Item0"), "/x");
    EXPECT_EQ(ini.read("Finished", "Item4"), "/f3") << "five entries, the oldest pushed out";
}

} // namespace
