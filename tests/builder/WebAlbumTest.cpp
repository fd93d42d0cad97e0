// The web album: its templates and image pack as the program carries them, the filling of
// the pages, the finished folder, and the album built from the builder window and by qmtool.
#include "app/MediaBuilder.h"
#include "app/WebAlbum.h"
#include "shared/Errors.h"
#include "shared/kvZipUnit.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Reads a template from the Qt resource folder :/Txt/. An empty string means it could not be
// opened, which the tests assert against.
QString Resource(const char* name)
{
    QFile f(QStringLiteral(":/Txt/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

int Count(const QString& text, const QString& needle)
{
    return int(text.count(needle));
}

// Sorted listing that includes hidden entries but not . and .., so comparisons do not depend on
// the order the file system returns.
QStringList Entries(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    names.sort();
    return names;
}

// The 38 files of the image pack: ten gifs from 05xmas_020 to 05xmas_029 and 28 others. They are
// sorted the same way as Entries, so the lists compare equal.
const QStringList kImageNames = [] {
    QStringList names;
    for (int i = 20; i <= 29; ++i)
        names << QStringLiteral("05xmas_0%1.gif").arg(i);
    names << "box_1.gif" << "EXIT1.JPG" << "EXIT2.JPG" << "gr1.gif" << "icon04.gif" << "mn1.gif" << "mn2.gif"
          << "NoImg.gif" << "ny_012.gif" << "pp.gif" << "pxt.gif" << "r1.gif" << "r1_1.gif" << "r1_2.gif"
          << "r1_3.gif" << "r2.gif" << "r2_1.gif" << "r2_2.gif" << "r3.gif" << "sr1.gif" << "sr1_1.gif"
          << "sr1_2.gif" << "sro.gif" << "sro.jpg" << "strefa1.gif" << "styles.css" << "title.gif" << "tlo1.gif";
    names.sort();
    return names;
}();

// ---- What the program carries ----

TEST(AlbumTemplates, PlaceholdersStandInTheirCountsAndOrder)
{
    // Index0 is the movie page template, Index the album index, and Temp one row of three cells.
    const QString movie = Resource("Index0"), index = Resource("Index"), row = Resource("Temp");
    ASSERT_FALSE(movie.isEmpty());
    ASSERT_FALSE(index.isEmpty());
    ASSERT_FALSE(row.isEmpty());
    for (const QString* t : { &movie, &index, &row }) {
        // Every line ends with CR LF.
        EXPECT_TRUE(t->endsWith("\r\n"));
        // Equal counts of LF, CR and CR LF rule out any bare CR or bare LF.
        EXPECT_EQ(Count(*t, "\n"), Count(*t, "\r\n"));
        EXPECT_EQ(Count(*t, "\r"), Count(*t, "\r\n"));
    }
    // The resources are looked up without regard to case.
    QTemporaryDir dir;
    // Asked for as txt and INDEX0, yet it yields the same text as the Index0 resource.
    ASSERT_TRUE(SaveResource("txt", "INDEX0", dir.filePath("t")));
    EXPECT_EQ(QString::fromUtf8(qmtest::readFile(dir.filePath("t"))), movie);

    for (const char* once : { "{swftitle}", "{homepage}", "{copyright}", "#url", "<title>Html Flash Player</title>" })
        EXPECT_EQ(Count(movie, once), 1) << once;
    // {swf} appears twice, in the param value and in the embed src, both under ../swf/.
    EXPECT_EQ(Count(movie, "{swf}"), 2);
    EXPECT_TRUE(movie.section("\r\n", 1, 1).contains("saved from url")) << "second line";
    EXPECT_EQ(Count(movie, "D27CDB6E-AE6D-11cf-96B8-444553540000"), 1);
    EXPECT_TRUE(movie.contains(QRegularExpression(R"re(<param name="movie" value="\.\./swf/\{swf\}">)re")));
    EXPECT_TRUE(movie.contains(QRegularExpression(R"re(<embed [^>]*src="\.\./swf/\{swf\}")re")));
    EXPECT_TRUE(movie.contains("../webplayer/ruffle.js"));
    EXPECT_TRUE(movie.contains(R"(<a class="back" href="../Index.htm">Main page</a>)"));
    EXPECT_LT(movie.indexOf("{swftitle}"), movie.indexOf("{swf}"));

    for (const char* once : { "{title}", "{author}", "{homepage}", "#url", "{copyright}", "Author: {author} ",
                              "<title>Play Swf Html</title>", "Images/styles.css" })
        EXPECT_EQ(Count(index, once), 1) << once;
    EXPECT_TRUE(index.startsWith("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\""));
    // Between the Image_begin and Image_end markers lies one line made only of spaces, with each
    // marker on its own CR LF line.
    EXPECT_TRUE(index.contains(QRegularExpression("\r\n<!--Image_begin-->\r\n +\r\n<!--Image_end-->\r\n")));

    // Row: three cells, each a link to "#htm" around "Images/NoImg.gif", then "{none}".
    EXPECT_TRUE(row.contains("Images/ny_012.gif"));
    // Each cell links to #htm around the 117 x 114 NoImg.gif image and has {none} on the following
    // line; exactly three such cells are required.
    const QRegularExpression cell(R"re(href="#htm"><img [^>]*src="Images/NoImg\.gif" width="117" height="114"[^\n]*\r\n[^\n]*\{none\})re");
    int cells = 0;
    for (auto it = cell.globalMatch(row); it.hasNext(); it.next())
        ++cells;
    EXPECT_EQ(cells, 3);
    for (const char* thrice : { "{none}", "#htm", "Images/NoImg.gif" })
        EXPECT_EQ(Count(row, thrice), 3) << thrice;
}

TEST(AlbumTemplates, ImagePackHoldsTheDesignsThirtyEightFiles)
{
    QTemporaryDir dir;
    // The pack is an archive resource, so it is saved to a file first and then unpacked into
    // Images.
    ASSERT_TRUE(SaveResource("Txt", "Image", dir.filePath("Images.tmp")));
    UnpackArchive(dir.filePath("Images.tmp"), dir.filePath("Images"));
    EXPECT_EQ(Entries(dir.filePath("Images")), kImageNames);
    // NoImg.gif is 117 x 114, the same size the row template gives each cell image.
    EXPECT_EQ(QImage(dir.filePath("Images/NoImg.gif")).size(), QSize(117, 114));
    EXPECT_TRUE(qmtest::readFile(dir.filePath("Images/styles.css")).contains("body"));
}

// ---- Filling ----

TEST(AlbumFilling, ReplaceFirst)
{
    // Only the first match is replaced, and case counts. The whole text is searched across line
    // ends, and the value is inserted literally without being searched again.
    struct Case {
        const char* text;
        const char* placeholder;
        const char* value;
        const char* expected;
    } cases[] = {
        { "a {x} b {x}", "{x}", "1", "a 1 b {x}" },
        { "no placeholder", "{x}", "1", "no placeholder" },
        { "{X} {x}", "{x}", "1", "{X} 1" },                   // case-sensitive
        { "ab#u\r\nrl #url", "#url", "W", "ab#u\r\nrl W" },    // across line ends, whole text
        { "{x}", "{x}", "<b>{x}</b>", "<b>{x}</b>" },         // as it is, once
    };
    for (const Case& c : cases) {
        QString text = QString::fromUtf8(c.text);
        ReplaceFirst(c.placeholder, c.value, text);
        EXPECT_EQ(text, QString::fromUtf8(c.expected)) << c.text;
    }
    // Labels drop .swf and are cut to 36 characters, so the long name keeps only
    // a_very_long_movie_file_name_for_test.
    EXPECT_EQ(AlbumLabel("a_very_long_movie_file_name_for_testing_labels.swf"), "a_very_long_movie_file_name_for_test");
    EXPECT_EQ(AlbumLabel("short.swf"), "short");
}

TEST(AlbumFilling, ThumbnailShowsTheMoviesMiddleFrame)
{
    const QString movie = qmtest::corpusDir() + QStringLiteral("/real/shumway__race.swf");
    if (!QFileInfo::exists(movie))
        GTEST_SKIP() << "corpus missing";
    const QImage thumb = MakeJpgThumbnail(movie);
    ASSERT_EQ(thumb.size(), QSize(kJpgThumbWidth, kJpgThumbHeight));
    // A movie path that does not exist still yields an image, which serves as the baseline.
    const QImage none = MakeJpgThumbnail(QStringLiteral("/no/such/movie.swf"));
    int differing = 0;
    for (int y = 0; y < thumb.height(); ++y)
        for (int x = 0; x < thumb.width(); ++x)
            differing += thumb.pixel(x, y) != none.pixel(x, y);
    // More than half of the pixels must differ from that baseline, so a real frame was drawn.
    EXPECT_GT(differing, thumb.width() * thumb.height() / 2);
}

class Album : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QDir().mkpath(out()); // the folder the user chose
    }
    // n movies named m0.swf …; `names` replaces the first names.
    void movies(int n, const QStringList& names = {})
    {
        // Clears first so each call starts a fresh list. Files are written under movies/ with the
        // content FWS movie i, where i is the movie's number.
        project.Clear();
        for (int i = 0; i < n; ++i) {
            const QString name = i < names.size() ? names[i] : QStringLiteral("m%1.swf").arg(i);
            const QString path = dir.filePath("movies/" + name);
            QDir().mkpath(QFileInfo(path).path());
            qmtest::writeFile(path, "FWS movie " + QByteArray::number(i));
            project.AddSwfFile(path);
        }
    }
    int build()
    {
        TWebAlbumBuild album(project);
        album.WebPlayerFolder = webPlayer;
        int steps = 0;
        // Counts OnStep calls so tests can compare them with the number of movies.
        album.OnStep = [&steps] { ++steps; };
        // The progress maximum is four steps per movie, checked before building.
        EXPECT_EQ(album.ProgressMaximum(), 4 * project.Count());
        album.Build(out());
        return steps;
    }
    // D is the folder the album is built into.
    QString out() const { return dir.filePath("D"); }
    QString text(const QString& relative) const { return QString::fromUtf8(qmtest::readFile(out() + "/" + relative)); }

    QTemporaryDir dir;
    TMediaProject project;
    QString webPlayer; // none unless a test gives one
};

TEST_F(Album, SevenMoviesThreeRowsAndTheFinishedFolder)
{
    movies(7);
    project.Options = { " My <b>Album</b> ", " Ann ", " https://example.org/ ", " (c) Ann " };
    // Seven movies give 23 steps, three per movie plus two.
    EXPECT_EQ(build(), 3 * 7 + 2);

    // Pages go to html, movie copies to swf and thumbnails to smallImages, each named by the
    // movie's number.
    EXPECT_EQ(Entries(out()), QStringList({ "Images", "Index.htm", "html", "smallImages", "swf" }));
    EXPECT_EQ(Entries(out() + "/Images"), kImageNames);
    EXPECT_EQ(Entries(out() + "/html"), QStringList({ "0.htm", "1.htm", "2.htm", "3.htm", "4.htm", "5.htm", "6.htm" }));
    EXPECT_EQ(Entries(out() + "/swf").size(), 7);
    EXPECT_EQ(qmtest::readFile(out() + "/swf/6.swf"), QByteArray("FWS movie 6"));
    EXPECT_EQ(Entries(out() + "/smallImages").size(), 7);
    const QImage thumb(out() + "/smallImages/3.jpg", "JPG");
    // Thumbnails are saved as 119 x 116 JPEG files.
    EXPECT_EQ(thumb.size(), QSize(119, 116));

    const QString index = text("Index.htm");
    EXPECT_EQ(Count(index, "<table class=\"row\""), 3);
    // Filling removes the Image_begin marker, while one Image_end marker stays.
    EXPECT_EQ(Count(index, "<!--Image_begin-->"), 0);
    EXPECT_EQ(Count(index, "<!--Image_end-->"), 1);
    EXPECT_EQ(Count(index, "\n"), Count(index, "\r\n"));
    // Options inserted as they are (trimmed), markup included.
    EXPECT_TRUE(index.contains("<h1>My <b>Album</b></h1>"));
    EXPECT_TRUE(index.contains("<a href=\"https://example.org/\" target=\"_blank\">https://example.org/</a>"));
    // The template's space after {author} stays, while Ann's own outer spaces are trimmed.
    EXPECT_TRUE(index.contains("Author: Ann "));
    EXPECT_TRUE(index.contains(">(c) Ann<"));
    // Cells in order, movie 6 first in the third row, then two cells as the template has them.
    qsizetype at = 0;
    // Each cell must be found at or after the previous one, so the cells appear in movie order,
    // each label following its link.
    for (int i = 0; i < 7; ++i) {
        const QString cell = QStringLiteral("href=\"html/%1.htm\"><img class=\"shot\" src=\"smallImages/%1.jpg\"").arg(i);
        const qsizetype found = index.indexOf(cell, at);
        ASSERT_GT(found, at - 1) << i;
        EXPECT_GT(index.indexOf(QStringLiteral(">m%1</div>").arg(i), found), found);
        at = found;
    }
    const QString third = index.mid(index.lastIndexOf("<table class=\"row\""));
    EXPECT_EQ(Count(third, "html/6.htm"), 1);
    // Seven movies fill two rows of three plus one cell of the third row; the other two cells keep
    // the template's placeholders untouched.
    EXPECT_EQ(Count(third, "href=\"#htm\""), 2);
    EXPECT_EQ(Count(third, "src=\"Images/NoImg.gif\""), 2);
    EXPECT_EQ(Count(third, "{none}"), 2);
    EXPECT_GT(third.indexOf("#htm"), third.indexOf("html/6.htm"));
    EXPECT_EQ(Count(index, "{none}"), 2);

    // Movie 4's page.
    const QString page = text("html/4.htm");
    // The page uses the numbered copy ../swf/4.swf in both places where {swf} stood.
    EXPECT_EQ(Count(page, "../swf/4.swf"), 2);
    EXPECT_EQ(Count(page, "{swf}"), 0);
    // On the movie page the label follows an escaped ==> marker.
    EXPECT_TRUE(page.contains("==&gt;</span>m4</div>"));
    EXPECT_TRUE(page.contains("<a href=\"https://example.org/\" target=\"_blank\">https://example.org/</a>"));
    EXPECT_TRUE(page.contains(">(c) Ann<"));
}

TEST_F(Album, RowsForThreeAndSixMovies)
{
    for (const int n : { 3, 6 }) {
        movies(n);
        build();
        const QString index = text("Index.htm");
        // A multiple of three leaves no placeholder cell, so none of the three placeholders
        // remain.
        EXPECT_EQ(Count(index, "<table class=\"row\""), n / 3) << n;
        EXPECT_EQ(Count(index, "{none}") + Count(index, "#htm") + Count(index, "Images/NoImg.gif"), 0) << n;
        EXPECT_EQ(Count(index, "smallImages/"), n) << n;
    }
}

TEST_F(Album, LongNamesEmptyWebSiteAndMissingMovies)
{
    movies(2, { "a_very_long_movie_file_name_for_testing_labels.swf" });
    project.Options = { "T", "", "   ", "" };
    QFile::remove(project.MediaPaths[1]); // a movie that no longer exists keeps its number
    build();
    const QString index = text("Index.htm");
    // The index label is cut to 36 characters, while the movie page keeps the whole name without
    // .swf.
    EXPECT_TRUE(index.contains(">a_very_long_movie_file_name_for_test</div>"));
    EXPECT_FALSE(index.contains("a_very_long_movie_file_name_for_testi"));
    EXPECT_TRUE(text("html/0.htm").contains("</span>a_very_long_movie_file_name_for_testing_labels</div>"));
    // A website of only spaces trims to empty, leaving both the link target and its text empty.
    EXPECT_TRUE(index.contains("<a href=\"\" target=\"_blank\"></a>"));
    EXPECT_TRUE(text("html/0.htm").contains("<a href=\"\" target=\"_blank\"></a>"));
    EXPECT_TRUE(index.contains("html/1.htm"));
    EXPECT_TRUE(QFileInfo::exists(out() + "/html/1.htm"));
    // The missing movie still gets its page and a full-size thumbnail; only its swf copy is
    // absent.
    EXPECT_EQ(QImage(out() + "/smallImages/1.jpg").size(), QSize(119, 116));
    EXPECT_FALSE(QFileInfo::exists(out() + "/swf/1.swf"));
}

TEST_F(Album, SecondBuildWithFewerMoviesKeepsTheSurplusFiles)
{
    movies(5);
    build();
    movies(2, { "x.swf", "y.swf" });
    build();
    // Files 2 to 4 from the first build stay in place. Page 0 is rewritten for x, and the index
    // lists only two cells.
    EXPECT_EQ(Entries(out() + "/html").size(), 5);
    EXPECT_EQ(Entries(out() + "/swf").size(), 5);
    EXPECT_EQ(Entries(out() + "/smallImages").size(), 5);
    EXPECT_EQ(qmtest::readFile(out() + "/swf/0.swf"), QByteArray("FWS movie 0"));
    EXPECT_TRUE(text("html/0.htm").contains("</span>x</div>"));
    EXPECT_TRUE(text("html/4.htm").contains("</span>m4</div>"));
    EXPECT_EQ(Count(text("Index.htm"), "smallImages/"), 2);
}

TEST_F(Album, WebPlayerIsCopiedWhenThere)
{
    webPlayer = dir.filePath("player");
    QDir().mkpath(webPlayer);
    qmtest::writeFile(webPlayer + "/ruffle.js", "js");
    qmtest::writeFile(webPlayer + "/core.wasm", "wasm");
    movies(1);
    build();
    // The webplayer folder appears only because WebPlayerFolder was set; the other tests leave it
    // empty, and then none is made.
    EXPECT_EQ(Entries(out()), QStringList({ "Images", "Index.htm", "html", "smallImages", "swf", "webplayer" }));
    EXPECT_EQ(Entries(out() + "/webplayer"), QStringList({ "core.wasm", "ruffle.js" }));
}

TEST_F(Album, UnwritablePageEndsTheBuildWithoutTemporaryFiles)
{
    movies(4);
    // A folder named 2.htm makes that page impossible to open for writing.
    QDir().mkpath(out() + "/html/2.htm"); // a folder where the page should go
    TWebAlbumBuild album(project);
    album.WebPlayerFolder.clear();
    EXPECT_THROW(album.Build(out()), EFOpenError);
    // Pages are written in number order, so page 1 exists and page 3 was never reached. The
    // temporary files Tmp.htm, Temp.txt and Images.tmp are gone afterwards.
    EXPECT_TRUE(QFileInfo::exists(out() + "/html/1.htm"));
    EXPECT_FALSE(QFileInfo::exists(out() + "/html/3.htm"));
    EXPECT_FALSE(QFileInfo::exists(out() + "/html/Tmp.htm"));
    EXPECT_FALSE(QFileInfo::exists(out() + "/Temp.txt"));
    EXPECT_FALSE(QFileInfo::exists(out() + "/Images.tmp"));
}

} // namespace
