/*
 * Checks the payload format that is appended to a stub: the entry bytes back to back, then an
 * index of name and size lines each ending in CR LF, then a four-byte little-endian count N. Built
 * assembles such a file in memory, and Reader parses it back either from bytes or from a path that
 * AppendFile and WritePayloadIndex have grown. Reader must refuse each listed damaged layout with
 * a reason and no entries. ParseConfig reads config.dat, and MatchMovies pairs the entries with
 * the names that config lists.
 */
#include "stubs/Payload.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

using payload::Entry;

QByteArray Filled(int size, char c) { return QByteArray(size, c); }

// Exactly 101 bytes with every line ending in CR LF. The worked example asserts this size, and
// ProjectFileTest's payload text has the same size.
const QByteArray kConfig = "[Media]\r\nNumber=2\r\nItem0=intro\r\nItem1=cat\r\n[Option]\r\n"
                           "Title=My Show\r\nAuthor=\r\nWebSite=W\r\nCopyright=C\r\n";

// stub + entries + index + N, as the builder writes it.
QByteArray Built(const QByteArray& stub, const QList<QPair<QString, QByteArray>>& entries)
{
    QByteArray out = stub;
    QList<Entry> index;
    for (const auto& e : entries) {
        out += e.second;
        // Only name and size go into the index. Reader still reports offsets, which are the sizes
        // summed from the payload start.
        index << Entry { e.first, e.second.size() };
    }
    const QByteArray text = payload::IndexText(index);
    // N counts the index text plus its own four bytes, so a reader can step back N bytes from the
    // end to reach the start of the index.
    return out + text + payload::IndexLength(text);
}

TEST(Payload, WorkedExampleIndex)
{
    ASSERT_EQ(kConfig.size(), 101);
    // The 49 index bytes are 17 for intro.swf with 1000, 15 for cat.swf with 2500, and 17 for
    // config.dat with 101, counting each CR LF.
    const QByteArray text = payload::IndexText({ { "intro.swf", 1000 }, { "cat.swf", 2500 }, { "config.dat", 101 } });
    EXPECT_EQ(text, QByteArray("intro.swf\r\n1000\r\ncat.swf\r\n2500\r\nconfig.dat\r\n101\r\n"));
    EXPECT_EQ(text.size(), 49);
    // 49 + 4 = 53, which is 0x35, stored lowest byte first.
    EXPECT_EQ(payload::IndexLength(text), QByteArray("\x35\x00\x00\x00", 4));

    const QByteArray file = Built(Filled(267776, 'S'), { { "intro.swf", Filled(1000, 'i') },
                                                         { "cat.swf", Filled(2500, 'c') },
                                                         { "config.dat", kConfig } });
    // 267776 stub bytes, plus 1000 + 2500 + 101 entry bytes, plus 49 index bytes and 4 for N,
    // gives 271430.
    EXPECT_EQ(file.size(), 271430);
    payload::Reader r;
    ASSERT_TRUE(r.openBytes(file)) << r.error().toStdString();
    ASSERT_EQ(r.entries().size(), 3);
    // Offsets run on from the stub: 267776, then +1000 = 268776, then +2500 = 271276.
    EXPECT_EQ(r.entries()[0].offset, 267776);
    EXPECT_EQ(r.entries()[1].offset, 268776);
    EXPECT_EQ(r.entries()[2].offset, 271276);
    EXPECT_EQ(r.payloadStart(), 267776);
    EXPECT_EQ(r.read(1), Filled(2500, 'c'));
    EXPECT_EQ(r.read(2), kConfig);
}

TEST(Payload, WriterAppendsFilesAndIndex)
{
    QTemporaryDir dir;
    const QString stub = dir.filePath("stub");
    qmtest::writeFile(stub, "STUB");
    qmtest::writeFile(dir.filePath("a.swf"), "AAAA");
    qmtest::writeFile(dir.filePath("config.dat"), kConfig);
    // AppendFile returns the number of bytes appended, or -1 when either the source or the target
    // file does not exist.
    EXPECT_EQ(payload::AppendFile(dir.filePath("a.swf"), stub), 4);
    EXPECT_EQ(payload::AppendFile(dir.filePath("config.dat"), stub), 101);
    EXPECT_EQ(payload::AppendFile(dir.filePath("missing.swf"), stub), -1);
    EXPECT_EQ(payload::AppendFile(dir.filePath("a.swf"), dir.filePath("no-stub")), -1);
    // The index is given as alternating name and size strings; here the sizes match what was
    // appended.
    ASSERT_TRUE(payload::WritePayloadIndex(stub, { "a.swf", "4", "config.dat", "101" }));
    payload::Reader r;
    ASSERT_TRUE(r.open(stub)) << r.error().toStdString();
    // The four STUB bytes come before the payload, so the first entry starts at 4.
    EXPECT_EQ(r.payloadStart(), 4);
    EXPECT_EQ(r.read(0), QByteArray("AAAA"));
}

TEST(Payload, DamagedPayloadsGiveAReason)
{
    const QByteArray good = Built(Filled(500, 'S'), { { "a.swf", Filled(40, 'a') }, { "config.dat", kConfig } });
    const QByteArray index = "a.swf\r\n40\r\nconfig.dat\r\n101\r\n";
    // Rebuilds the good layout with another index text but a correct N, so only the index content
    // is at fault.
    const auto withIndex = [&](const QByteArray& text) {
        return Filled(500, 'S') + Filled(40, 'a') + kConfig + text + payload::IndexLength(text);
    };
    // Keeps the good file but overwrites its last four bytes with n, so only N is at fault.
    const auto withN = [&](qint32 n) {
        QByteArray f = good;
        f.chop(4);
        QByteArray b(4, 0);
        qToLittleEndian<qint32>(n, b.data());
        return f + b;
    };
    // Every row must fail. For example, the good index is 28 bytes, so its N is 32; N = 35 starts
    // the index three bytes inside config.dat's data.
    const struct {
        const char* name;
        QByteArray bytes;
    } rows[] = {
        { "empty file", QByteArray() },
        { "three bytes", "abc" },
        { "no payload at all", Filled(2000, 'S') },
        { "cut index: the file ends inside the index", good.left(good.size() - 10) },
        { "index length beyond the file", withN(good.size() + 1) },
        { "index length of 4 (empty index)", withN(4) },
        { "negative index length", withN(-60) },
        { "index length reaches into the entries", withN(index.size() + 4 + 3) },
        { "lying size: larger than the file", withIndex("a.swf\r\n999999\r\nconfig.dat\r\n101\r\n") },
        { "size not a number", withIndex("a.swf\r\n4O\r\nconfig.dat\r\n101\r\n") },
        { "negative size", withIndex("a.swf\r\n-40\r\nconfig.dat\r\n101\r\n") },
        { "name with a delimiter", withIndex("../a.swf\r\n40\r\nconfig.dat\r\n101\r\n") },
        { "name with a backslash", withIndex("x\\a.swf\r\n40\r\nconfig.dat\r\n101\r\n") },
        { "name ..", withIndex("..\r\n40\r\nconfig.dat\r\n101\r\n") },
        { "empty name", withIndex("\r\n40\r\nconfig.dat\r\n101\r\n") },
        { "last entry not config.dat", withIndex("config.dat\r\n101\r\na.swf\r\n40\r\n") },
        { "odd number of lines", withIndex("a.swf\r\n40\r\nconfig.dat\r\n") },
    };
    // A failed open must leave a non-empty error and an empty entry list, never a partial result.
    for (const auto& row : rows) {
        payload::Reader r;
        EXPECT_FALSE(r.openBytes(row.bytes)) << row.name;
        EXPECT_FALSE(r.error().isEmpty()) << row.name;
        EXPECT_TRUE(r.entries().isEmpty()) << row.name;
    }
    payload::Reader r;
    // The undamaged file opens, so each row above fails for its own damage alone.
    EXPECT_TRUE(r.openBytes(good)) << r.error().toStdString();
}

TEST(Payload, MoviesMatchTheirConfig)
{
    const payload::Config config = payload::ParseConfig(
        "[Media]\r\nNumber=2\r\nItem0=x\r\nItem1=x\r\n[Option]\r\nTitle=T\r\nAuthor=A\r\nWebSite=W\r\nCopyright=C\r\n");
    // Repeated item values are kept as they are.
    EXPECT_EQ(config.items, QStringList({ "x", "x" }));
    // A lying number is bounded by the entries there are.
    EXPECT_EQ(payload::ParseConfig("[Media]\r\nNumber=2000000000\r\n", 3).items, QStringList({ "", "", "" }));
    EXPECT_EQ(config.title, "T");
    EXPECT_EQ(config.copyright, "C");
    // Only the names differ between the Located entries built here.
    const auto entries = [](const QStringList& names) {
        QList<payload::Located> list;
        for (const QString& n : names)
            list << payload::Located { n, 0, 1 };
        return list;
    };
    // A movie matches when its name before the extension equals the item, and the extension case
    // does not matter, as x.SWF shows. With thumbnails, each movie needs a .bmp entry before it,
    // and config.dat ends the list.
    const struct {
        const char* name;
        QStringList entries;
        bool thumbnails;
        bool ok;
    } rows[] = {
        { "screensaver", { "x.swf", "x.SWF", "config.dat" }, false, true },
        { "program: thumbnail before each movie", { "x.bmp", "x.swf", "x.bmp", "x.swf", "config.dat" }, true, true },
        { "program without thumbnails", { "x.swf", "x.swf", "config.dat" }, true, false },
        { "movie missing", { "x.swf", "config.dat" }, false, false },
        { "an entry too many", { "x.swf", "x.swf", "y.swf", "config.dat" }, false, false },
        { "another movie's name", { "x.swf", "y.swf", "config.dat" }, false, false },
    };
    for (const auto& row : rows) {
        QList<payload::Movie> movies;
        QString error;
        EXPECT_EQ(payload::MatchMovies(entries(row.entries), config, row.thumbnails, movies, error), row.ok) << row.name;
        // With thumbnails, the second movie's bmp and swf are entries 2 and 3, after the first
        // movie's entries 0 and 1.
        if (row.ok && row.thumbnails) {
            ASSERT_EQ(movies.size(), 2);
            EXPECT_EQ(movies[1].thumbEntry, 2);
            EXPECT_EQ(movies[1].movieEntry, 3);
        }
    }
}

} // namespace
