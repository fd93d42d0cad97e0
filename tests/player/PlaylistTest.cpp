/*
 * Exercises the Playlist model without a window. It checks that entries split into folder and
 * name, that navigation wraps, that the stored play order steers SelectNextItem, and that
 * removals, renames and the near-end rule hold at the edges. Each test writes its own settings
 * file in a temporary folder and installs a play callback that records every path started, so
 * played shows exactly which entries Playlist asked to play. Paths are plain /m/N.swf strings and
 * are never opened.
 */
#include "app/Playlist.h"
#include "shared/Errors.h"
#include "shared/Share.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class PlaylistTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetConfigPathForTesting(dir.filePath("config.ini"));
        list.setPlayCallback([this](const QString& path) { played << path; });
    }
    void TearDown() override { SetConfigPathForTesting({}); }

    // Entry i is "/m/i.swf", so its name is "i.swf" and its index can be read back from played.
    void fill(int n)
    {
        QStringList paths;
        for (int i = 0; i < n; ++i)
            paths << QString("/m/%1.swf").arg(i);
        list.Fill(paths);
    }
    QStringList names() const
    {
        QStringList n;
        for (const auto& e : list.entries())
            n << e.name;
        return n;
    }

    QTemporaryDir dir;
    Playlist list;
    QStringList played;
};

TEST_F(PlaylistTest, EntriesSplitIntoFolderAndName)
{
    list.Fill({ "/home/u/Movies/Cat.swf", "/x.swf" });
    list.Append({ "/home/u/Movies/Cat.swf" }); // duplicates are kept
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.entry(0).folder, "/home/u/Movies/");
    EXPECT_EQ(list.entry(0).name, "Cat.swf");
    // A file at the root keeps "/" as its folder.
    EXPECT_EQ(list.entry(1).folder, "/");
    EXPECT_EQ(list.FullPath(2), "/home/u/Movies/Cat.swf");
    EXPECT_EQ(list.entry(2).check, Playlist::Unchecked);
    EXPECT_EQ(list.currentIndex(), -1) << "appending never plays";
    EXPECT_TRUE(played.isEmpty());
    EXPECT_EQ(list.countCaption(), "Play Flash Files:  3");
}

TEST_F(PlaylistTest, NavigationWrapsAround)
{
    fill(3);
    const struct {
        int from;
        // A member-function pointer lets one table drive all four commands.
        void (Playlist::*command)();
        int to;
    } cases[] = {
        { 2, &Playlist::Next, 0 }, { 0, &Playlist::Next, 1 }, { 0, &Playlist::Previous, 2 },
        { 2, &Playlist::Previous, 1 }, { -1, &Playlist::Previous, 2 }, { -1, &Playlist::Next, 0 },
        { 1, &Playlist::First, 0 }, { 1, &Playlist::Last, 2 },
    };
    // Next from 2 wraps to 0 and Previous from 0 wraps to 2. With nothing current (-1), Next
    // starts at 0 and Previous starts at the last entry.
    for (const auto& c : cases) {
        list.setCurrentIndex(c.from);
        played.clear();
        (list.*c.command)();
        EXPECT_EQ(list.currentIndex(), c.to) << "from " << c.from;
        ASSERT_EQ(played.size(), 1);
        EXPECT_EQ(played[0], QString("/m/%1.swf").arg(c.to));
        EXPECT_EQ(list.highlighted(), c.to);
        // Only the new current entry carries the playing picture.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(list.entry(i).picture, i == c.to ? Playlist::PicturePlaying : Playlist::PictureEntry);
    }
}

TEST_F(PlaylistTest, SelectNextItemFollowsTheStoredOrder)
{
    const struct {
        const char* order;
        int entries;
        int from;
        int to;
    } cases[] = {
        { "0", 3, 2, 0 }, { "0", 3, -1, 0 }, { "0", 3, 0, 1 },
        { "2", 3, 1, 1 }, { "2", 3, -1, 0 },
        { "1", 1, 0, 0 },
        // Absent, damaged or unknown orders play in sequence.
        { "", 3, -1, 0 }, { "", 3, 2, 0 }, { "random", 3, 0, 1 }, { "7", 3, 1, 2 }, { "-1", 3, 0, 1 },
        { " 2 ", 3, 1, 1 },
    };
    // Order "0" plays in sequence and wraps. "2" replays the current entry, or starts at 0 when
    // nothing is current. "1" with a single entry can only pick 0.
    for (const auto& c : cases) {
        WriteConfig("Preview", "IsPlayOrder", c.order);
        // Mirrors the reading the test expects: "2" after trimming is loop, exactly "1" is random,
        // and anything else is sequential.
        EXPECT_EQ(Playlist::StoredOrder(), QByteArray(c.order).trimmed() == "2" ? 2 : (QByteArray(c.order) == "1" ? 1 : 0));
        fill(c.entries);
        list.setCurrentIndex(c.from);
        list.SelectNextItem();
        EXPECT_EQ(list.currentIndex(), c.to) << "order " << c.order << " from " << c.from;
    }
}

TEST_F(PlaylistTest, RandomOrderUsesTheRandomSourceOverAllEntries)
{
    WriteConfig("Preview", "IsPlayOrder", "1");
    fill(5);
    int askedCount = 0;
    // The fake source records the count it is asked for and always answers 3.
    list.setRandomSource([&](int count) {
        askedCount = count;
        return 3;
    });
    list.SelectNextItem();
    EXPECT_EQ(askedCount, 5);
    EXPECT_EQ(list.currentIndex(), 3);
}

TEST_F(PlaylistTest, DefaultRandomSourceIsUniform)
{
    WriteConfig("Preview", "IsPlayOrder", "1");
    fill(4);
    int seen[4] = {};
    for (int i = 0; i < 4000; ++i) {
        list.SelectNextItem();
        ASSERT_GE(list.currentIndex(), 0);
        ASSERT_LT(list.currentIndex(), 4);
        ++seen[list.currentIndex()];
    }
    for (int s : seen)
        EXPECT_GT(s, 800); // 1000 expected for each; far below that means a skewed choice
}

TEST_F(PlaylistTest, FreshSettingsPlayInSequence)
{
    // No settings file at all: the first showing and every end of a movie go on in order.
    fill(2);
    EXPECT_NO_THROW(list.SelectNextItem());
    EXPECT_EQ(list.currentIndex(), 0);
    list.SelectNextItem();
    EXPECT_EQ(list.currentIndex(), 1);
    // Reading an absent order must not create the key.
    EXPECT_EQ(ReadConfig("Preview", "IsPlayOrder"), "") << "reading writes nothing";
    list.RemoveAll();
    EXPECT_NO_THROW(list.SelectNextItem());
}

TEST_F(PlaylistTest, NearEndIsWithinTheLastNineFramesOfMoviesLongerThanTen)
{
    const struct {
        int frame;
        int total;
        bool nearEnd;
    } cases[] = {
        // Stills and short movies live in their sprites and scripts: they never end by frames.
        { 0, 0, false }, { 0, 1, false }, { 0, 5, false }, { 4, 5, false }, { 9, 10, false },
        // The rule is unchanged from 11 frames on.
        { 1, 11, false }, { 2, 11, true }, { 10, 11, true },
        { 290, 300, false }, { 291, 300, true }, { 299, 300, true },
    };
    // With 300 frames, 291 to 299 count as near the end and 290 does not; with 11 frames, frame 2
    // and up do. So the rule is frame ≥ total − 9 once total exceeds 10.
    for (const auto& c : cases)
        EXPECT_EQ(Playlist::IsNearEnd(c.frame, c.total), c.nearEnd) << c.frame << " of " << c.total;
}

TEST_F(PlaylistTest, RemoveCheckedKeepsTheRestInOrder)
{
    fill(5);
    list.setCheck(1, Playlist::Checked);
    list.setCheck(3, Playlist::Checked);
    // Grayed does not count as checked, so entry 4 stays.
    list.setCheck(4, Playlist::Grayed);
    list.RemoveChecked();
    EXPECT_EQ(names(), (QStringList { "0.swf", "2.swf", "4.swf" }));
    EXPECT_EQ(list.countCaption(), "Play Flash Files:  3");
    list.RemoveChecked(); // nothing checked: nothing changes
    EXPECT_EQ(list.count(), 3);
}

TEST_F(PlaylistTest, RemovalsNeverLeadOutsideTheList)
{
    WriteConfig("Preview", "IsPlayOrder", "2");
    fill(5);
    list.setCurrentIndex(4);
    list.RemoveEntry(4);
    list.RemoveEntry(3);
    list.SelectNextItem(); // loop order on a removed entry: the last one plays
    EXPECT_EQ(list.currentIndex(), 2);
    // Next from 2 of three entries wraps to 0, and Previous from index 4, past the end, lands on
    // 1.
    list.Next();
    EXPECT_EQ(list.currentIndex(), 0);
    list.setCurrentIndex(4);
    list.Previous();
    EXPECT_EQ(list.currentIndex(), 1);
    for (const QString& p : played)
        EXPECT_TRUE(p.startsWith("/m/")) << p.toStdString();

    // On an empty list, Next and PlayHighlighted start nothing, and the current index stays -1.
    list.RemoveAll();
    played.clear();
    list.Next();
    EXPECT_EQ(list.currentIndex(), -1);
    EXPECT_TRUE(played.isEmpty());
    list.PlayHighlighted();
    EXPECT_TRUE(played.isEmpty());
}

TEST_F(PlaylistTest, RenameKeepsTheFolder)
{
    list.Fill({ "/m/a.swf" });
    list.RenameEntry(0, "b.swf");
    EXPECT_EQ(list.FullPath(0), "/m/b.swf");
}

TEST_F(PlaylistTest, StoringTheOrder)
{
    EXPECT_TRUE(Playlist::StoreOrder(1));
    EXPECT_EQ(ReadConfig("Preview", "IsPlayOrder"), "1");
    EXPECT_EQ(Playlist::StoredOrder(), 1);
    // Orders outside 0 to 2 are refused and leave the stored "1" untouched.
    EXPECT_FALSE(Playlist::StoreOrder(-1));
    EXPECT_FALSE(Playlist::StoreOrder(3));
    EXPECT_EQ(ReadConfig("Preview", "IsPlayOrder"), "1");
}

TEST_F(PlaylistTest, DoubleClickPlaysTheHighlightedEntry)
{
    fill(3);
    // Highlighting alone plays nothing; PlayHighlighted then plays entry 1 and makes it current.
    list.setHighlighted(1);
    list.PlayHighlighted();
    EXPECT_EQ(list.currentIndex(), 1);
    EXPECT_EQ(played, QStringList { "/m/1.swf" });
}

} // namespace
