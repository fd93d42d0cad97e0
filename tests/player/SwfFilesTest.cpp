/*
 * Checks the movie-file helpers: extracting an extension, testing for .swf, listing the .swf files
 * directly inside one folder into a caller's list, and turning dropped paths into movie paths. The
 * folder tests build real trees in a temporary folder with qmtest::writeFile. The expected lists
 * follow the natural order of names, not the order the files were written.
 */
#include "app/SwfFiles.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using qmtest::writeFile;

// The extension starts at the last dot of the file name only. In /a/b.c/cat the dot belongs to a
// folder, so the result is empty, and x.tar.SWF yields .SWF with its case kept. HasSwfExtension
// ignores case, so MOVIE.SWF counts while movie.swf.txt and a bare swf do not.
TEST(SwfFiles, ExtensionIsThePartFromTheLastDotOfTheName)
{
    EXPECT_EQ(ExtractFileExt("/a/b/cat.swf"), ".swf");
    EXPECT_EQ(ExtractFileExt("/a/b.c/cat"), "");
    EXPECT_EQ(ExtractFileExt("/a/b/x.tar.SWF"), ".SWF");
    EXPECT_TRUE(HasSwfExtension("/a/MOVIE.SWF"));
    EXPECT_FALSE(HasSwfExtension("/a/movie.swf.txt"));
    EXPECT_FALSE(HasSwfExtension("/a/swf"));
}

TEST(SwfFiles, GetSwfFilesTakesOnlyMoviesDirectlyInTheFolder)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("a.swf"), "x");
    writeFile(dir.filePath("B.SWF"), "x");
    // A hidden file with a mixed-case extension still counts, and it sorts first in the expected
    // list.
    writeFile(dir.filePath(".hidden.Swf"), "x");
    writeFile(dir.filePath("notes.txt"), "x");
    // This folder's name ends in .swf, yet it must be skipped, and inner.swf must not be reached:
    // only files directly in the folder count.
    QDir().mkpath(dir.filePath("sub.swf"));
    writeFile(dir.filePath("sub.swf/inner.swf"), "x");

    // The list starts with one entry, so the test can show that GetSwfFiles appends rather than
    // replaces. The 4 expected entries are that entry plus three movies.
    QStringList list { "/already/there.swf" };
    GetSwfFiles(dir.path(), list);
    ASSERT_EQ(list.size(), 4);
    EXPECT_EQ(list.first(), "/already/there.swf");
    list.removeFirst();
    const QString p = dir.path() + "/";
    EXPECT_EQ(list, (QStringList { p + ".hidden.Swf", p + "a.swf", p + "B.SWF" })) << "names in natural order";

    QStringList none;
    // A missing folder adds nothing and raises nothing.
    GetSwfFiles(dir.filePath("missing"), none);
    EXPECT_TRUE(none.isEmpty());
}

TEST(SwfFiles, FolderMoviesComeInNaturalOrderOfTheirNames)
{
    QTemporaryDir dir;
    // Written in an order no file system would sort into the expected one.
    for (const char* name : { "movie_10.swf", "movie_9.swf", "Movie_2.swf", "movie_1.swf", "intro.SWF" })
        writeFile(dir.filePath(name), "x");
    QStringList list;
    GetSwfFiles(dir.path(), list);
    const QString p = dir.path() + "/";
    // Digit runs compare by value and letters without case, so movie_9 comes before movie_10, and
    // Movie_2 sits between movie_1 and movie_9.
    EXPECT_EQ(list, (QStringList { p + "intro.SWF", p + "movie_1.swf", p + "Movie_2.swf", p + "movie_9.swf",
                                   p + "movie_10.swf" }));
    // A dropped folder is listed the same way.
    EXPECT_EQ(CollectDroppedSwfFiles({ dir.path() }), list);
}

TEST(SwfFiles, DroppedItems)
{
    QTemporaryDir dir;
    const QString clips = dir.filePath("clips");
    QDir().mkpath(clips);
    writeFile(clips + "/x.swf", "x");
    writeFile(clips + "/y.Swf", "x");
    const QString dotted = dir.filePath("a.b");
    QDir().mkpath(dotted);
    writeFile(dotted + "/z.swf", "x");

    // The two dropped .swf paths were never written to disk. notes.txt is not written either, and
    // two folders are dropped, one with a dot in its name.
    const QStringList dropped { dir.filePath("a.swf"), dir.filePath("B.SWF"), dir.filePath("notes.txt"), clips, dotted };
    QStringList got = CollectDroppedSwfFiles(dropped);
    // The four expected entries are the two dropped movies and the two in clips. Nothing from
    // notes.txt or from the dotted folder a.b is in the result.
    ASSERT_EQ(got.size(), 4);
    EXPECT_EQ(got[0], dir.filePath("a.swf")) << "a dropped .swf is taken without looking at the disk";
    EXPECT_EQ(got[1], dir.filePath("B.SWF"));
    // Only the part taken from the folder is sorted here, so this check does not pin the order of
    // the folder listing.
    QStringList fromFolder = got.mid(2);
    fromFolder.sort();
    EXPECT_EQ(fromFolder, (QStringList { clips + "/x.swf", clips + "/y.Swf" }));
}
