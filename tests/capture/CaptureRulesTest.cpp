// The rules of a capture that need no network: base addresses, page text, the link scanner,
// resolving, file names and the address history.
#include "app/ThreadUnit.h"
#include "app/WebCapture.h"
#include "shared/CaptureFiles.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(CaptureRules, BaseUrlFromAddress)
{
    const struct {
        const char* typed;
        const char* base;
    } cases[] = {
        { "site", "http://site/" },
        { "site/dir/page.htm", "http://site/dir/" },
        { "HTTP://Site/Dir/", "http://site/Dir/" },          // only scheme and host lower-cased
        { "http://Host/Games/Page.html", "http://host/Games/" },
        { "  www.example.org/a/b/c.htm \t", "http://www.example.org/a/b/" },
        { "https://Secure.Example/x/", "https://secure.example/x/" }, // https keeps its scheme
        { "HTTPS://h/p", "https://h/" },
        { "http://host", "http://host/" },                    // no "/" after the host
        { "host:8080/x/y.php", "http://host:8080/x/" },
        { "http://h/dir/page.php?go=/other/path", "http://h/dir/" }, // the query is no folder
        { "http://h/dir/page#/frag/x", "http://h/dir/" },
        { "   ", "http:///" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(BaseUrlFromAddress(c.typed), c.base) << c.typed;
}

TEST(CaptureRules, PageAddress)
{
    const struct {
        const char* typed;
        const char* address;
    } cases[] = {
        { "site/Page.htm", "http://site/Page.htm" },
        { "HTTP://Site/Page.htm", "HTTP://Site/Page.htm" },
        { "https://site/", "https://site/" },
        { " site ", "http://site" },
        { "   ", "http://" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(PageAddress(c.typed), c.address) << c.typed;
}

// PageText trims each line and joins the lines with nothing between them, so "mo\r\n  vie.swf"
// becomes "movie.swf". A lone "\r" also splits a line, so "x \r y" gives "xy". Bytes that are
// valid UTF-8 are decoded as UTF-8, and any others fall back to Latin-1.
TEST(CaptureRules, PageTextJoinsTrimmedLinesAndEndsAtAZeroByte)
{
    EXPECT_EQ(PageText("  <a href=\"mo\r\n  vie.swf\">\n\tx \r y\r\n"), "<a href=\"movie.swf\">xy");
    // The explicit length of 11 keeps the zero byte inside the array, so the cut at that byte is
    // really exercised.
    EXPECT_EQ(PageText(QByteArray("a.swf\0b.swf", 11)), "a.swf");
    EXPECT_EQ(PageText("caf\xc3\xa9"), QString::fromUtf8("caf\xc3\xa9"));
    EXPECT_EQ(PageText("caf\xe9"), QString::fromLatin1("caf\xe9")) << "not UTF-8: taken as Latin-1";
}

TEST(CaptureRules, ExtractSwfLinks)
{
    const QString base = "http://host/dir/";
    const struct {
        const char* page;
        QStringList links;
    } cases[] = {
        { "<embed src=\"http://other/a.swf\">", { "http://other/a.swf" } },
        { "<embed src=\"https://other/s.swf\">", { "https://other/s.swf" } },
        { "<embed src=movie.swf>", { "http://host/dir/movie.swf" } },
        { "<param value='movie.swf'>", { "http://host/dir/movie.swf" } },
        { "<a href=\"/flash/intro.swf\">", { "http://host/dir/flash/intro.swf" } },
        { "<a href=\"play.php?file=game.swf\">", { "http://host/dir/game.swf" } },
        { "<a href=\"a.swf?x=1\">", { "http://host/dir/a.swf" } },
        { "<a href=\"../up.swf\">", { "http://host/up.swf" } },
        { "<a href=\"../../up.swf\">", { "http://host/dir/up.swf" } },
        { "\"movie.swf\" 'movie.swf' \"MOVIE.swf\"", { "http://host/dir/movie.swf", "http://host/dir/MOVIE.swf" } },
        { "<a href=\"x.SWF\"> <a href=\"y.Swf\">", {} },
        { "<a href=\"HTTP://h/a.swf\">", { "http://host/dir/HTTP://h/a.swf" } }, // upper-case scheme is relative
        { "=.swf \".swf\" .swf", {} },                                            // nothing before ".swf"
        { "\"a.swf b.swf\"", { "http://host/dir/a.swf", "http://host/dir/b.swf" } },
        { "no links here", {} },
    };
    // Each row starts from an empty list because the scanner appends to the list it is given.
    for (const auto& c : cases) {
        QStringList links;
        ExtractSwfLinks(c.page, base, links);
        EXPECT_EQ(links, c.links) << c.page;
    }
    // Appends to what the list holds, without duplicates.
    QStringList links { "http://host/dir/a.swf" };
    // "a.swf" is already present, so only "b.swf" is appended after it.
    ExtractSwfLinks("'a.swf' 'b.swf'", base, links);
    EXPECT_EQ(links, (QStringList { "http://host/dir/a.swf", "http://host/dir/b.swf" }));
}

// PageText runs first and removes the line break inside the name, so the scanner then sees
// "movie.swf" whole.
TEST(CaptureRules, LinkSplitOverTwoLinesIsFound)
{
    QStringList links;
    ExtractSwfLinks(PageText("<embed src=\"movie\r\n.swf\">"), "http://h/", links);
    EXPECT_EQ(links, QStringList { "http://h/movie.swf" });
}

TEST(CaptureRules, ResolveLink)
{
    const struct {
        const char* candidate;
        const char* base;
        const char* link;
    } cases[] = {
        { "http://x/a.swf", "http://host/a/b/", "http://x/a.swf" },
        { "https://x/a.swf", "http://host/a/b/", "https://x/a.swf" },
        { "see http://x/a.swf", "http://host/a/b/", "see http://x/a.swf" },
        { "m.swf", "http://host/a/b/", "http://host/a/b/m.swf" },
        { "../x.swf", "http://host/a/b/", "http://host/x.swf" },
        { "../../x.swf", "http://host/a/b/", "http://host/a/x.swf" },
        { "../../../x.swf", "http://host/a/b/", "http://host/a/b/x.swf" },
        { "../../../../x.swf", "http://host/a/b/", "http://host/a/b/x.swf" }, // more than the base has
        { "x/../a.swf", "http://host/a/b/", "http://host/a.swf" },
        { "../x.swf", "https://host/a/", "https://host/x.swf" },
        { "../x.swf", "http://host/", "http://host/x.swf" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolveLink(c.candidate, c.base), c.link) << c.candidate << " against " << c.base;
}

// The file name is the text after the last "/", "\" or ":", so a port before a "/" is ignored. A
// name with none of these comes back whole, and a trailing "/" gives an empty name.
TEST(CaptureRules, UrlFileName)
{
    const struct {
        const char* link;
        const char* name;
    } cases[] = {
        { "http://host/games/a.swf", "a.swf" },
        { "http://host:8080/a.swf", "a.swf" },
        { "http://host/a:b.swf", "b.swf" },
        { "http://host/dir\\c.swf", "c.swf" },
        { "a.swf", "a.swf" },
        { "http://host/dir/", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(UrlFileName(c.link), c.name) << c.link;
}

// AddToAddressHistory returns false and leaves the list as it is when the address is already
// there, ignoring letter case. Otherwise it appends the address untrimmed and returns true.
// TrimAddressHistory keeps the last 30 entries, so of page0 to page34 the first five go.
TEST(CaptureRules, AddressHistory)
{
    QStringList history { "site" };
    EXPECT_FALSE(AddToAddressHistory(history, "SITE")) << "compared without letter case";
    EXPECT_TRUE(AddToAddressHistory(history, "   "));
    EXPECT_EQ(history, (QStringList { "site", "   " }));

    QStringList many;
    for (int i = 0; i < 35; ++i)
        many << QString("page%1").arg(i);
    const QStringList kept = TrimAddressHistory(many);
    // This is an ASSERT so that first() and last() never run on a list of the wrong size.
    ASSERT_EQ(kept.size(), 30);
    EXPECT_EQ(kept.first(), "page5");
    EXPECT_EQ(kept.last(), "page34");
}

} // namespace
