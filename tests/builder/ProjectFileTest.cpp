/*
 * Checks TMediaProject, a list of movie paths plus four text options. The project is saved as an
 * INI-style project file and, in a shortened form, as the config.dat of a built payload.
 * ProjectText renders either form, WriteProjectFile and LoadProjectFile move the project through
 * disk, and loading merges into the list already held rather than replacing it. AddSwfFile refuses
 * a path already present, comparing ASCII letters without regard to case.
 * WithExtensionUnlessPresent decides when the .qmp extension is added to a chosen save name.
 */
#include "app/ProjectFile.h"
#include "shared/Errors.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TMediaProject Example()
{
    TMediaProject p;
    p.AddSwfFile(QStringLiteral("/movies/intro.swf"));
    p.AddSwfFile(QStringLiteral("/fun/cat.swf"));
    // Title carries outer spaces to show that written options are trimmed, and Author is left
    // empty.
    p.Options = { QStringLiteral("  My Show "), QString(), QStringLiteral("W"), QStringLiteral("C") };
    return p;
}

TEST(ProjectFile, ProjectAndPayloadVariants)
{
    const TMediaProject p = Example();
    // The project form lists full paths under Number and Item0 to ItemN-1, with every line ending
    // in CR LF.
    EXPECT_EQ(p.ProjectText(false),
              QByteArray("[Media]\r\nNumber=2\r\nItem0=/movies/intro.swf\r\nItem1=/fun/cat.swf\r\n[Option]\r\n"
                         "Title=My Show\r\nAuthor=\r\nWebSite=W\r\nCopyright=C\r\n"));
    const QByteArray payload = p.ProjectText(true);
    // The payload form keeps only each file name without its last four characters.
    EXPECT_EQ(payload, QByteArray("[Media]\r\nNumber=2\r\nItem0=intro\r\nItem1=cat\r\n[Option]\r\n"
                                  "Title=My Show\r\nAuthor=\r\nWebSite=W\r\nCopyright=C\r\n"));
    EXPECT_EQ(payload.size(), 101); // the config.dat of the worked build example
}

TEST(ProjectFile, EmptyListAndLastFourCharacters)
{
    TMediaProject empty;
    // With no movies, only Number=0 is written under [Media], and every option key is still
    // written with an empty value.
    EXPECT_EQ(empty.ProjectText(false),
              QByteArray("[Media]\r\nNumber=0\r\n[Option]\r\nTitle=\r\nAuthor=\r\nWebSite=\r\nCopyright=\r\n"));

    // Four characters are dropped whatever they are: clipswf loses pswf and becomes cli, and ab
    // leaves an empty item.
    const struct {
        const char* path;
        const char* item;
    } rows[] = { { "/a/clip.swf", "Item0=clip" }, { "/a/clipswf", "Item0=cli" }, { "/a/clip.SWF", "Item0=clip" },
                 { "/a/ab", "Item0=" } };
    for (const auto& row : rows) {
        TMediaProject p;
        p.AddSwfFile(QString::fromUtf8(row.path));
        EXPECT_TRUE(p.ProjectText(true).contains(QByteArray(row.item) + "\r\n")) << row.path;
    }
}

TEST(ProjectFile, SaveNameRules)
{
    // The extension is added only when .qmp appears nowhere in the name, in any case. So
    // my.qmp.txt and x.qmpx stay as chosen, while Show.qm gains .qmp.
    const struct {
        const char* chosen;
        const char* saved;
    } rows[] = { { "Show", "Show.qmp" }, { "Show.QMP", "Show.QMP" }, { "my.qmp.txt", "my.qmp.txt" },
                 { "/p/x.qmpx", "/p/x.qmpx" }, { "Show.qm", "Show.qm.qmp" } };
    for (const auto& row : rows)
        EXPECT_EQ(WithExtensionUnlessPresent(QString::fromUtf8(row.chosen), QStringLiteral(".qmp")),
                  QString::fromUtf8(row.saved));
}

TEST(ProjectFile, DuplicatesFoldOnlyAsciiLetters)
{
    TMediaProject p;
    EXPECT_TRUE(p.AddSwfFile(QStringLiteral("/C/A/x.swf")));
    // This is the same path once ASCII letters are folded, so it is refused and the list stays
    // unchanged.
    EXPECT_FALSE(p.AddSwfFile(QStringLiteral("/c/a/X.SWF")));
    EXPECT_TRUE(p.AddSwfFile(QStringLiteral("/c/a/Ä.swf")));
    EXPECT_TRUE(p.AddSwfFile(QStringLiteral("/c/a/ä.swf"))); // not an ASCII letter
    // MediaNames holds only the file-name part of each accepted path.
    EXPECT_EQ(p.MediaNames, QStringList({ "x.swf", "Ä.swf", "ä.swf" }));
}

class ProjectLoad : public ::testing::Test {
protected:
    QString write(const QByteArray& text)
    {
        // A counter gives each call its own file, p1.qmp, p2.qmp and so on, so rows never read one
        // another's text.
        const QString path = dir.filePath(QStringLiteral("p%1.qmp").arg(++count));
        qmtest::writeFile(path, text);
        return path;
    }
    QTemporaryDir dir;
    int count = 0;
};

TEST_F(ProjectLoad, MergeRules)
{
    const QByteArray options = "[Option]\r\nTitle=T\r\nAuthor=A\r\nWebSite=W\r\nCopyright=C\r\n";
    // Number must be a positive integer, or the load changes neither movies nor options. Otherwise
    // the items are appended after the movies already held. A path already present is skipped, but
    // the options are still replaced, and a missing ItemK gives an empty name.
    const struct {
        const char* name;
        QByteArray media;
        QStringList expectedNames;
        bool optionsReplaced;
    } rows[] = {
        { "number 0 changes nothing", "[Media]\r\nNumber=0\r\nItem0=/n/new.swf\r\n", { "old.swf" }, false },
        { "negative number", "[Media]\r\nNumber=-2\r\n", { "old.swf" }, false },
        { "number not a number", "[Media]\r\nNumber=two\r\n", { "old.swf" }, false },
        { "no number", "[Media]\r\nItem0=/n/new.swf\r\n", { "old.swf" }, false },
        { "appended", "[Media]\r\nNumber=1\r\nItem0=/n/new.swf\r\n", { "old.swf", "new.swf" }, true },
        { "same path other case", "[Media]\r\nNumber=1\r\nItem0=/O/OLD.SWF\r\n", { "old.swf" }, true },
        { "missing item once", "[Media]\r\nNumber=3\r\nItem0=/n/a.swf\r\nItem2=/n/c.swf\r\n",
          { "old.swf", "a.swf", "", "c.swf" }, true },
        { "two missing items add one empty entry", "[Media]\r\nNumber=3\r\nItem1=/n/b.swf\r\n",
          { "old.swf", "", "b.swf" }, true },
    };
    // In the last row Item0 and Item2 are both missing, yet only one empty name results, before
    // b.swf.
    for (const auto& row : rows) {
        TMediaProject p;
        p.AddSwfFile(QStringLiteral("/o/old.swf"));
        p.Options = { "t0", "a0", "w0", "c0" };
        // Loading merges into a project already holding old.swf and options t0 to c0, so any value
        // the file does not replace shows through.
        p.LoadProjectFile(write(row.media + options));
        EXPECT_EQ(p.MediaNames, row.expectedNames) << row.name;
        EXPECT_EQ(p.Options.Title, row.optionsReplaced ? QString("T") : QString("t0")) << row.name;
        EXPECT_EQ(p.Options.Copyright, row.optionsReplaced ? QString("C") : QString("c0")) << row.name;
    }
}

TEST_F(ProjectLoad, MissingOptionsEmptyFieldsAndTwiceLoaded)
{
    // Only Title is given under [Option]; the other option keys become empty rather than keeping
    // t0 to c0.
    const QString path = write("[Media]\r\nNumber=1\r\nItem0=/n/a.swf\r\n[Option]\r\nTitle=T\r\n");
    TMediaProject p;
    p.Options = { "t0", "a0", "w0", "c0" };
    EXPECT_TRUE(p.LoadProjectFile(path));
    EXPECT_EQ(p.Options.Title, "T");
    EXPECT_EQ(p.Options.Author, "");
    EXPECT_EQ(p.Options.WebSite, "");
    p.Options.Title = "changed";
    EXPECT_TRUE(p.LoadProjectFile(path)); // the second time no movie is added, the options are set again
    EXPECT_EQ(p.Count(), 1);
    EXPECT_EQ(p.Options.Title, "T");
    // A file that does not exist makes the load return false.
    EXPECT_FALSE(p.LoadProjectFile(dir.filePath("missing.qmp")));
}

TEST_F(ProjectLoad, RoundTripAndHugeNumber)
{
    TMediaProject p = Example();
    const QString path = dir.filePath("round.qmp");
    // Written in project form, so full paths survive the round trip and the title comes back
    // trimmed.
    p.WriteProjectFile(path, false);
    TMediaProject back;
    back.LoadProjectFile(path);
    EXPECT_EQ(back.MediaPaths, p.MediaPaths);
    EXPECT_EQ(back.Options.Title, "My Show");

    // A lying number is bounded instead of growing the list without end.
    TMediaProject big;
    big.LoadProjectFile(write("[Media]\r\nNumber=2000000000\r\n"));
    EXPECT_EQ(big.Count(), 1); // one empty entry
}

TEST_F(ProjectLoad, UnwritableFileRaisesAndLeavesNothing)
{
    TMediaProject p = Example();
    // A missing folder makes the write throw EFOpenError rather than return a status.
    EXPECT_THROW(p.WriteProjectFile(dir.filePath("no/such/folder/x.qmp"), false), EFOpenError);
}

} // namespace
