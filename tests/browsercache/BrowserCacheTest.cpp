// The browser cache readers: caches written by real Chromium and Firefox (data/home), entries
// built here and damaged by hand, the names of written-out bodies, deleting by address, and
// the texts of a listed entry.
#include "app/BrowserCache.h"
#include "tests/browsercache/CacheFiles.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <random>

namespace {

using namespace cachetest;

// Prefix that the expected URLs of the fixture caches are built from: `kServer` plus a file name,
// with any query string the browser stored.
const QString kServer = QStringLiteral("http://127.0.0.1:18716/");

// What one full pass of a reader yields. `byName` keeps the last entry for each body file name, so
// it can hold fewer entries than `count`. Entries without a written-out body all share the empty
// name.
struct Listed {
    // Key is `QFileInfo(localPath).fileName()`, so bodies written under `name(2)` stay apart from
    // `name`.
    QMap<QString, CacheEntry> byName; // by file name of the written-out body
    // Counts every entry `next` returned, including ones that collide in `byName`.
    int count = 0;
};

// Drives the reader's protocol: `begin` once, then `next` until it returns an empty optional. Each
// entry is copied into `listed`. A failing `begin` is only recorded, not fatal, so the loop still
// runs and normally yields nothing.
Listed listAll(CacheReader& reader, CacheBodyFolder& bodies)
{
    Listed listed;
    EXPECT_TRUE(reader.begin());
    while (auto entry = reader.next(bodies)) {
        listed.byName.insert(QFileInfo(entry->localPath).fileName(), *entry);
        ++listed.count;
    }
    return listed;
}

// The files the browsers downloaded, kept in a `site` folder beside the fixture home. They are the
// expected bodies of the cached entries.
QByteArray siteFile(const QString& name)
{
    return qmtest::readFile(fixtureHome() + "/../site/" + name);
}

// The fixture home holds exactly one cache of each browser. A fresh empty directory yields two
// empty lists rather than an error.
TEST(BrowserCacheFolders, FindsTheChromiumAndFirefoxCachesOfAHome)
{
    const BrowserCacheFolders found = FindBrowserCacheFolders(fixtureHome());
    ASSERT_EQ(found.chromium.size(), 1);
    ASSERT_EQ(found.firefox.size(), 1);
    EXPECT_TRUE(found.chromium[0].endsWith("/.cache/chromium/Default/Cache/Cache_Data"));
    EXPECT_TRUE(found.firefox[0].endsWith("/q7m2x9fk.default-esr/cache2/entries"));

    QTemporaryDir empty;
    const BrowserCacheFolders none = FindBrowserCacheFolders(empty.path());
    EXPECT_TRUE(none.chromium.isEmpty());
    EXPECT_TRUE(none.firefox.isEmpty());
}

// Chromium-family folders count only when they hold an `index` file. So of the three made below,
// two are found. The Firefox folder under `snap` is found with no index at all.
TEST(BrowserCacheFolders, FindsOtherChromiumFamilyBrowsersAndOlderLayouts)
{
    QTemporaryDir home;
    // Brave's cache in ~/.cache, an older Chrome layout (the entries directly in Cache) under
    // ~/.config, and a folder without an index that is no cache.
    for (const char* sub : { ".cache/BraveSoftware/Brave-Browser/Profile 1/Cache/Cache_Data",
                                ".config/google-chrome/Default/Cache", ".cache/vivaldi/Default/Cache/Cache_Data" })
        ASSERT_TRUE(QDir().mkpath(home.filePath(sub)));
    // Only the presence of `index` matters to the search; its content `x` is no valid index.
    qmtest::writeFile(home.filePath(".cache/BraveSoftware/Brave-Browser/Profile 1/Cache/Cache_Data/index"), "x");
    qmtest::writeFile(home.filePath(".config/google-chrome/Default/Cache/index"), "x");
    // A Firefox `cache2/entries` folder below a `snap` home path, left empty: finding it shows
    // Firefox folders need no index file.
    ASSERT_TRUE(QDir().mkpath(home.filePath("snap/firefox/common/.cache/mozilla/firefox/ab.default/cache2/entries")));
    const BrowserCacheFolders found = FindBrowserCacheFolders(home.path());
    // Two and not three: the third Chromium-family folder has no `index`.
    EXPECT_EQ(found.chromium.size(), 2);
    // `filter` matches substrings, so each line proves one folder of that shape was reported.
    EXPECT_TRUE(found.chromium.filter("Brave-Browser/Profile 1/Cache/Cache_Data").size() == 1);
    EXPECT_TRUE(found.chromium.filter("google-chrome/Default/Cache").size() == 1);
    EXPECT_EQ(found.firefox.size(), 1);
}

// The fixture Chromium cache holds six entries. The five named below are compared byte for byte
// with the site files. The sixth, `favicon.ico`, only has its URL checked.
TEST(ChromiumCacheReader, ReadsTheCacheChromiumWrote)
{
    QTemporaryDir out;
    CacheBodyFolder bodies(out.path());
    ChromiumCacheReader reader(FindBrowserCacheFolders(fixtureHome()).chromium.value(0));
    const Listed listed = listAll(reader, bodies);
    EXPECT_EQ(listed.count, 6);
    for (const char* name : { "red.swf", "green.swf", "blue.swf", "dot.gif", "index.html" }) {
        ASSERT_TRUE(listed.byName.contains(name)) << name;
        const CacheEntry& e = listed.byName[name];
        const QByteArray expected = siteFile(name);
        EXPECT_EQ(qmtest::readFile(e.localPath), expected) << name;
        // `size` is the body length, not the size of the entry file, which also holds the key and
        // headers.
        EXPECT_EQ(e.size, quint64(expected.size()));
        // The time of the index, not of the file (a checkout gives the files new dates).
        EXPECT_EQ(e.lastAccess, QDateTime(QDate(2026, 12, 12), QTime(20, 19, 54), Qt::UTC)) << name;
    }
    // The query string stays in the URL but not in the body's file name, which is plain
    // `green.swf`.
    EXPECT_EQ(listed.byName["green.swf"].url, kServer + "green.swf?v=1");
    EXPECT_EQ(listed.byName["red.swf"].url, kServer + "red.swf");
    EXPECT_EQ(listed.byName["favicon.ico"].url, kServer + "favicon.ico");
}

// The fixture Firefox cache holds five entries, and `red.swf` is not among the four compared.
TEST(FirefoxCacheReader, ReadsTheCacheFirefoxWrote)
{
    QTemporaryDir out;
    CacheBodyFolder bodies(out.path());
    FirefoxCacheReader reader(FindBrowserCacheFolders(fixtureHome()).firefox.value(0));
    const Listed listed = listAll(reader, bodies);
    EXPECT_EQ(listed.count, 5);
    for (const char* name : { "green.swf", "blue.swf", "dot.gif", "index.html" }) {
        ASSERT_TRUE(listed.byName.contains(name)) << name;
        const CacheEntry& e = listed.byName[name];
        EXPECT_EQ(qmtest::readFile(e.localPath), siteFile(name)) << name;
        EXPECT_EQ(e.size, quint64(siteFile(name).size()));
    }
    EXPECT_EQ(listed.byName["blue.swf"].url, kServer + "blue.swf");
    // Firefox keeps a per-entry time in seconds, so two entries written one second apart get
    // different `lastAccess` values.
    EXPECT_EQ(listed.byName["blue.swf"].lastAccess, QDateTime::fromSecsSinceEpoch(1797106805, Qt::UTC));
    EXPECT_EQ(listed.byName["index.html"].lastAccess, QDateTime::fromSecsSinceEpoch(1797106804, Qt::UTC));
}

// `BrowserCache` chains both readers and writes every body into one folder. It yields 6 Chromium
// plus 5 Firefox entries, 11 in all.
TEST(BrowserCache, ListsBothBrowsersOneAfterTheOtherIntoOneFolder)
{
    QTemporaryDir out;
    BrowserCache cache(FindBrowserCacheFolders(fixtureHome()), out.path());
    ASSERT_TRUE(cache.begin());
    QStringList names;
    while (auto e = cache.next())
        names << QFileInfo(e->localPath).fileName();
    EXPECT_EQ(names.size(), 11);
    // The second copy of an address gets a name of its own.
    for (const char* name : { "blue.swf", "blue(2).swf", "green.swf", "green(2).swf", "red.swf" })
        EXPECT_TRUE(names.contains(name)) << name;
    // One file per listed entry: all 11 bodies were written out, none overwritten.
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files).size(), 11);

    // With a name filter the other entries come without a written-out body.
    QTemporaryDir flashOut;
    BrowserCache flashOnly(FindBrowserCacheFolders(fixtureHome()), flashOut.path());
    flashOnly.setNameFilter(IsFlashFileName);
    ASSERT_TRUE(flashOnly.begin());
    int withoutBody = 0;
    while (auto e = flashOnly.next()) {
        // Checks by URL, not by file name: an entry has a body exactly when its address holds
        // `.swf`.
        EXPECT_EQ(e->localPath.isEmpty(), !e->url.contains(".swf")) << e->url.toStdString();
        withoutBody += e->localPath.isEmpty() ? 1 : 0;
    }
    EXPECT_EQ(withoutBody, 6);
    EXPECT_EQ(QDir(flashOut.path()).entryList(QDir::Files).size(), 5);

    // No caches found: `begin` reports false and `next` still behaves, returning nothing.
    QTemporaryDir emptyHome;
    BrowserCache none(FindBrowserCacheFolders(emptyHome.path()), out.path());
    EXPECT_FALSE(none.begin());
    EXPECT_FALSE(none.next().has_value());
}

// Plain keys are the address itself. Keys starting `1/0/_dk_` (or `_dk_s_`) hold space-separated
// parts with the address last. A key without an address, or whose last part is empty, gives an
// empty string.
TEST(CacheKeys, AddressesFromChromiumKeys)
{
    const struct {
        const char* key;
        const char* url;
    } cases[] = {
        { "http://a.example/m.swf", "http://a.example/m.swf" },
        { "1/0/_dk_http://a.example http://a.example http://b.example/x/m.swf?q=1", "http://b.example/x/m.swf?q=1" },
        { "1/0/_dk_s_https://a.example https://a.example https://b.example/", "https://b.example/" },
        { "no address here", "" },
        { "", "" },
        { "1/0/_dk_http://a.example ", "" },
    };
    // Each case prints its key on failure, so a broken case is named in the output.
    for (const auto& c : cases)
        EXPECT_EQ(ChromiumCacheReader::UrlFromKey(c.key), QString::fromUtf8(c.url)) << c.key;
}

// The address follows the first tag that starts with `:`. Tags are separated by single commas, and
// a doubled comma belongs to a value. An optional `O^` part ends at its comma. Without a `:` tag,
// or with an `O^` part that never ends, the result is empty.
TEST(CacheKeys, AddressesFromFirefoxKeys)
{
    const struct {
        const char* key;
        const char* url;
    } cases[] = {
        { ":http://a.example/m.swf", "http://a.example/m.swf" },
        { "a,:http://a.example/m.swf", "http://a.example/m.swf" },
        { "O^partitionKey=%28http%2C127.0.0.1%29,:http://127.0.0.1/m.swf", "http://127.0.0.1/m.swf" },
        { "O^userContextId=1,a,p,:https://a.example/", "https://a.example/" },
        { "~1234,,5,:http://a.example/x", "http://a.example/x" }, // a doubled comma inside a value
        { ":about:home", "about:home" },
        { "a,http://no-colon-tag", "" },
        { "O^never-ended", "" },
        { "", "" },
    };
    // As for Chromium, the failing key is printed with the mismatch.
    for (const auto& c : cases)
        EXPECT_EQ(FirefoxCacheReader::UrlFromKey(c.key), QString::fromUtf8(c.url)) << c.key;
}

// `reservePath` names a body after the last URL path segment, without query or fragment. It counts
// repeats across all calls on the same folder and across hosts. An empty or `..` segment becomes
// `index`, and names already on disk count as taken.
TEST(CacheBodyFolder, NamesFromTheLastPathSegmentMadeUnique)
{
    QTemporaryDir out;
    // Written before `CacheBodyFolder` is constructed, so the folder must notice existing files
    // when it picks names.
    qmtest::writeFile(out.filePath("taken.swf"), "x");
    CacheBodyFolder bodies(out.path());
    const struct {
        const char* url;
        const char* name;
    } cases[] = {
        { "http://a.example/dir/movie.swf?x=1#top", "movie.swf" },
        { "http://b.example/other/movie.swf", "movie(2).swf" },
        { "http://b.example/third/movie.swf", "movie(3).swf" },
        { "http://a.example/", "index" },
        { "http://a.example", "index(2)" },
        { "http://a.example/a%20b%2Fc.swf", "a b_c.swf" },
        { "http://a.example/taken.swf", "taken(2).swf" },
        { "http://a.example/..", "index(3)" },
        { "http://a.example/noext", "noext" },
        { "http://a.example/noext", "noext(2)" },
        { "about:home", "home" },
    };
    // The order of cases matters, since each call reserves its name. The third `movie.swf` gets
    // `(3)`, and the suffix goes before the extension, or at the end when there is none.
    for (const auto& c : cases)
        EXPECT_EQ(QFileInfo(bodies.reservePath(c.url)).fileName(), QString::fromUtf8(c.name)) << c.url;

    // A very long name is cut and keeps its extension.
    const QString longName = CacheBodyFolder::NameForUrl("http://a.example/" + QString(400, 'n') + ".swf");
    EXPECT_LE(longName.toUtf8().size(), 150);
    EXPECT_TRUE(longName.endsWith(".swf"));
}

// A damaged entry beside a sound one: the sound one is listed, the damaged one skipped, and
// no body of it is left in the folder.
TEST(ChromiumCacheReader, SkipsDamagedEntries)
{
    // The body bytes are only content; the reader does not judge them.
    const QByteArray body = "FWS\x06 the body of a movie";
    const QByteArray key = "1/0/_dk_http://s http://s http://s/bad.swf";
    // A well-formed entry from the `CacheFiles` helper. Every damaged case below is a copy of it
    // with bytes overwritten, or a shorter cut of it.
    const QByteArray sound = chromiumEntry(key, body);
    // Overwrites `bytes.size()` bytes at `at` in a fresh copy, leaving `sound` unchanged for the
    // next case.
    const auto patched = [&](qsizetype at, const QByteArray& bytes) {
        QByteArray e = sound;
        e.replace(at, bytes.size(), bytes);
        return e;
    };
    // Writes `v` in the host's byte order, which matches the file's little-endian fields on
    // little-endian machines.
    const auto le32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
    // Start of the last 24-byte end record of the file. Its magic is at `eof0` and a stream size
    // at `eof0 + 16`.
    const qsizetype eof0 = sound.size() - 24;
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        { "empty file", QByteArray() },
        { "cut in the header", sound.left(20) },
        { "cut before the end record", sound.left(sound.size() - 1) },
        { "wrong first magic", patched(0, "XXXXXXXX") },
        { "unknown version", patched(8, le32(99)) },
        { "key longer than the file", patched(12, le32(0x7fffffff)) },
        { "key of length zero", patched(12, le32(0)) },
        { "final magic broken", patched(eof0, "XXXXXXXX") },
        { "stream 0 larger than the file", patched(eof0 + 16, le32(0xfffffff0)) },
        { "stream 0 reaching into the key", patched(eof0 + 16, le32(quint32(sound.size() - 24 - 32 - 24 - 10))) },
        { "body damaged (checksum)", patched(24 + key.size() + 3, "#") },
        { "no address in the key", chromiumEntry("just words", body) },
    };
    // Each case runs in fresh folders: one sound entry and one damaged. Only the sound one may be
    // listed. The body folder must then hold just `good.swf`, so a damaged entry leaves no partial
    // body behind.
    for (const auto& c : cases) {
        QTemporaryDir cache, out;
        // Entry files are named by 16 lowercase hex digits and `_0`. Sorting puts `0123…` before
        // `fedc…`, but the assertions do not rely on order.
        qmtest::writeFile(cache.filePath("0123456789abcdef_0"), chromiumEntry("http://s/good.swf", "FWS good"));
        qmtest::writeFile(cache.filePath("fedcba9876543210_0"), c.bytes);
        CacheBodyFolder bodies(out.path());
        ChromiumCacheReader reader(cache.path());
        const Listed listed = listAll(reader, bodies);
        EXPECT_EQ(listed.count, 1) << c.what;
        EXPECT_TRUE(listed.byName.contains("good.swf")) << c.what;
        EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), QStringList { "good.swf" }) << c.what;
    }
}

// The two `false` arguments leave out the checksum and the key hash, and such an entry is still
// read. Files whose names end in `_1` or `_s`, the `index`, and uppercase hex names are not
// entries, which leaves 2 of the 6 files.
TEST(ChromiumCacheReader, EntriesWithoutChecksumOrKeyHashAndOtherFilesOfTheFolder)
{
    QTemporaryDir cache, out;
    qmtest::writeFile(cache.filePath("0000000000000001_0"), chromiumEntry("http://s/a.swf", "AAAA", "headers", false, false));
    qmtest::writeFile(cache.filePath("0000000000000002_0"), chromiumEntry("http://s/empty.swf", ""));
    // Not entry files: stream 2, a sparse file, the index, a stray name.
    qmtest::writeFile(cache.filePath("0000000000000001_1"), chromiumEntry("http://s/b.swf", "B"));
    qmtest::writeFile(cache.filePath("0000000000000001_s"), chromiumEntry("http://s/c.swf", "C"));
    qmtest::writeFile(cache.filePath("index"), "x");
    qmtest::writeFile(cache.filePath("ABCDEF0123456789_0"), chromiumEntry("http://s/d.swf", "D"));
    CacheBodyFolder bodies(out.path());
    ChromiumCacheReader reader(cache.path());
    const Listed listed = listAll(reader, bodies);
    EXPECT_EQ(listed.count, 2);
    EXPECT_EQ(qmtest::readFile(listed.byName["a.swf"].localPath), "AAAA");
    // An empty body is listed with size 0 rather than skipped.
    EXPECT_EQ(listed.byName["empty.swf"].size, 0u);
    // No index: the file's own date.
    EXPECT_EQ(listed.byName["a.swf"].lastAccess, QFileInfo(cache.filePath("0000000000000001_0")).lastModified().toUTC());
}

// A copy of the fixture cache whose index fails its checksum. The reader must then ignore it and
// take each entry's date from its file's modification time, shown here on the file that holds
// `red.swf`.
TEST(ChromiumCacheReader, ADamagedIndexFallsBackToFileDates)
{
    QTemporaryDir home, out;
    const QString folder = home.filePath("Cache_Data");
    ASSERT_TRUE(QDir().mkpath(folder + "/index-dir"));
    const QString src = FindBrowserCacheFolders(fixtureHome()).chromium.value(0);
    // `QDir::Files` copies only the top-level files; `index-dir` was made above and receives the
    // damaged index alone.
    for (const QString& name : QDir(src).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(src + "/" + name, folder + "/" + name));
    QByteArray index = qmtest::readFile(src + "/index-dir/the-real-index");
    // XOR with `0x55` is sure to change the byte, so the stored checksum no longer matches.
    index[60] = char(index[60] ^ 0x55); // the checksum no longer holds
    qmtest::writeFile(folder + "/index-dir/the-real-index", index);
    const QDateTime fileDate(QDate(2020, 5, 6), QTime(7, 8, 9), Qt::UTC);
    QFile red(folder + "/508e12bdf17224a6_0");
    // `setFileTime` needs an open file, hence the open before it.
    ASSERT_TRUE(red.open(QIODevice::ReadWrite));
    ASSERT_TRUE(red.setFileTime(fileDate, QFileDevice::FileModificationTime));
    red.close();

    CacheBodyFolder bodies(out.path());
    ChromiumCacheReader reader(folder);
    const Listed listed = listAll(reader, bodies);
    // All six entries are still listed; only the dates change.
    EXPECT_EQ(listed.count, 6);
    EXPECT_EQ(listed.byName["red.swf"].lastAccess, fileDate);
}

TEST(FirefoxCacheReader, SkipsDamagedEntries)
{
    const QByteArray body = "FWS\x06 a movie body";
    const QByteArray key = "a,:http://s/bad.swf";
    const QByteArray sound = firefoxEntry(key, body, 1700000000);
    // Firefox metadata numbers are big-endian, so this writes the most significant byte first on
    // any host.
    const auto be32 = [](quint32 v) {
        const char b[4] = { char(v >> 24), char(v >> 16), char(v >> 8), char(v) };
        return QByteArray(b, 4);
    };
    const auto patched = [&](qsizetype at, const QByteArray& bytes) {
        QByteArray e = sound;
        e.replace(at, bytes.size(), bytes);
        return e;
    };
    // Metadata starts after the body, a 4-byte hash and one 2-byte chunk hash. From there the
    // version is at offset 0, the key length at 24, and the key at 32, ending in a NUL.
    const qsizetype header = body.size() + 4 + 2; // one chunk hash
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        { "empty file", QByteArray() },
        { "only an offset", be32(0) },
        { "offset past the end", patched(sound.size() - 4, be32(0x7ffffff0)) },
        { "offset at the very end", patched(sound.size() - 4, be32(quint32(sound.size() - 4))) },
        { "cut in the middle", sound.left(sound.size() / 2) },
        { "version 0", patched(header, be32(0)) },
        { "unknown version", patched(header, be32(77)) },
        { "key longer than the metadata", patched(header + 24, be32(0x00ffffff)) },
        { "key without its NUL", patched(header + 32 + key.size(), "x") },
        { "no address in the key", firefoxEntry("a,no-colon", body, 1) },
    };
    // Same scheme as for Chromium: a sound entry and a damaged one per fresh folder, with only
    // `good.swf` allowed in the output.
    for (const auto& c : cases) {
        QTemporaryDir cache, out;
        // Firefox entry files are named by 40 uppercase characters. `A` and `B` fit that.
        qmtest::writeFile(cache.filePath(QString(40, 'A')), firefoxEntry(":http://s/good.swf", "FWS good", 5));
        qmtest::writeFile(cache.filePath(QString(40, 'B')), c.bytes);
        CacheBodyFolder bodies(out.path());
        FirefoxCacheReader reader(cache.path());
        const Listed listed = listAll(reader, bodies);
        EXPECT_EQ(listed.count, 1) << c.what;
        EXPECT_TRUE(listed.byName.contains("good.swf")) << c.what;
        EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), QStringList { "good.swf" }) << c.what;
    }
}

// Covers three cases: a body spanning several chunks, metadata of version 1, and an `alt-data`
// element that marks where the plain body ends.
TEST(FirefoxCacheReader, LargeBodiesVersionOneHeadersAndAlternativeData)
{
    QTemporaryDir cache, out;
    // 600 KB: three chunk hashes before the header.
    QByteArray big(600 * 1024, 'b');
    // Only the first three bytes change; the rest stays `b`, so the comparison covers every chunk.
    big.replace(0, 3, "FWS");
    qmtest::writeFile(cache.filePath(QString(40, '1')), firefoxEntry(":http://s/big.swf", big, 1600000000));
    // The trailing `{}` means no extra metadata elements, and `1` makes it version 1 metadata.
    qmtest::writeFile(cache.filePath(QString(40, '2')), firefoxEntry(":http://s/old.swf", "OLD", 1500000000, {}, 1));
    // A script with compiled code after it: only the script is the body.
    qmtest::writeFile(cache.filePath(QString(40, '3')),
                      firefoxEntry(":http://s/s.js", "var a;BYTECODE", 1, { { "alt-data", "1;6,javascript/moz-script" } }));
    // Not entry names.
    qmtest::writeFile(cache.filePath(QString(40, 'a')), firefoxEntry(":http://s/lower.swf", "x", 1));
    qmtest::writeFile(cache.filePath("index"), "x");
    CacheBodyFolder bodies(out.path());
    FirefoxCacheReader reader(cache.path());
    const Listed listed = listAll(reader, bodies);
    EXPECT_EQ(listed.count, 3);
    EXPECT_EQ(qmtest::readFile(listed.byName["big.swf"].localPath), big);
    EXPECT_EQ(listed.byName["big.swf"].lastAccess, QDateTime::fromSecsSinceEpoch(1600000000, Qt::UTC));
    EXPECT_EQ(qmtest::readFile(listed.byName["old.swf"].localPath), "OLD");
    EXPECT_EQ(qmtest::readFile(listed.byName["s.js"].localPath), "var a;");
    EXPECT_EQ(listed.byName["s.js"].size, 6u);
}

// 300 entries, named by the hex of their number padded to 40 digits and upper-cased. After the
// first `next` only one body is on disk, so bodies are written as entries are yielded, not all in
// `begin`.
TEST(BrowserCache, EntriesAreReadOneAtATime)
{
    QTemporaryDir home, out;
    const QString entries = home.filePath(".cache/mozilla/firefox/x.default/cache2/entries");
    ASSERT_TRUE(QDir().mkpath(entries));
    for (int i = 0; i < 300; ++i)
        qmtest::writeFile(entries + QStringLiteral("/%1").arg(i, 40, 16, QLatin1Char('0')).toUpper(),
                          firefoxEntry(QStringLiteral(":http://s/m%1.swf").arg(i).toUtf8(), "FWS", 1));
    BrowserCache cache(FindBrowserCacheFolders(home.path()), out.path());
    ASSERT_TRUE(cache.begin());
    ASSERT_TRUE(cache.next().has_value());
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files).size(), 1);
    int rest = 0;
    while (cache.next())
        ++rest;
    // 1 + 299 = 300: no entry is lost or repeated by the lazy reading.
    EXPECT_EQ(rest, 299);
}

// Deleting by address removes every entry file for it in both browsers. For Chromium that includes
// the `_1` and `_s` files sharing the entry's hash. Other entries and `index` stay.
TEST(BrowserCache, DeletingAnAddressRemovesItsEntryFilesInEveryBrowser)
{
    QTemporaryDir home, out;
    const QString chromium = home.filePath(".cache/chromium/Default/Cache/Cache_Data");
    const QString firefox = home.filePath(".cache/mozilla/firefox/x.default/cache2/entries");
    ASSERT_TRUE(QDir().mkpath(chromium));
    ASSERT_TRUE(QDir().mkpath(firefox));
    qmtest::writeFile(chromium + "/index", "x");
    qmtest::writeFile(chromium + "/00000000000000aa_0", chromiumEntry("http://s/m.swf", "M"));
    qmtest::writeFile(chromium + "/00000000000000aa_1", "stream 2");
    qmtest::writeFile(chromium + "/00000000000000aa_s", "sparse");
    qmtest::writeFile(chromium + "/00000000000000bb_0", chromiumEntry("http://s/other.swf", "O"));
    qmtest::writeFile(firefox + "/" + QString(40, 'C'), firefoxEntry(":http://s/m.swf", "M", 1));

    BrowserCache cache(FindBrowserCacheFolders(home.path()), out.path());
    ASSERT_TRUE(cache.begin());
    QStringList bodies;
    // The full listing runs first; deletion is exercised only on a cache that has been read
    // through.
    while (auto e = cache.next())
        bodies << e->localPath;
    // An address never listed deletes nothing and reports false.
    EXPECT_FALSE(cache.deleteEntry("http://s/never-listed.swf"));
    EXPECT_TRUE(cache.deleteEntry("http://s/m.swf"));
    EXPECT_EQ(QDir(chromium).entryList(QDir::Files), (QStringList { "00000000000000bb_0", "index" }));
    EXPECT_TRUE(QDir(firefox).entryList(QDir::Files).isEmpty());
    // A second deletion finds nothing left and reports false.
    EXPECT_FALSE(cache.deleteEntry("http://s/m.swf")); // already gone
}

// With a body path, `deleteEntry` removes only the entry whose body went to that path. Here that
// leaves the other site's Chromium copy and the Firefox copy. Without a path it removes all
// remaining copies.
TEST(BrowserCache, DeletingTheEntryOfOneBodyLeavesOtherCopiesOfTheAddress)
{
    QTemporaryDir home, out;
    const QString chromium = home.filePath(".cache/chromium/Default/Cache/Cache_Data");
    const QString firefox = home.filePath(".cache/mozilla/firefox/x.default/cache2/entries");
    ASSERT_TRUE(QDir().mkpath(chromium));
    ASSERT_TRUE(QDir().mkpath(firefox));
    qmtest::writeFile(chromium + "/index", "x");
    // The same address cached for two sites, and once by Firefox.
    qmtest::writeFile(chromium + "/00000000000000aa_0", chromiumEntry("1/0/_dk_http://a http://a http://s/m.swf", "M"));
    qmtest::writeFile(chromium + "/00000000000000bb_0", chromiumEntry("1/0/_dk_http://b http://b http://s/m.swf", "M"));
    qmtest::writeFile(firefox + "/" + QString(40, 'C'), firefoxEntry(":http://s/m.swf", "M", 1));
    BrowserCache cache(FindBrowserCacheFolders(home.path()), out.path());
    ASSERT_TRUE(cache.begin());
    QStringList bodies;
    while (auto e = cache.next())
        bodies << e->localPath;
    ASSERT_EQ(bodies.size(), 3);
    // Count of entry files before the deletion: 2 Chromium + `index` + 1 Firefox = 4.
    const int before = int(QDir(chromium).entryList(QDir::Files).size() + QDir(firefox).entryList(QDir::Files).size());
    EXPECT_TRUE(cache.deleteEntry("http://s/m.swf", bodies[1]));
    // Exactly one file fewer, so a single entry went and no other copy of the address.
    EXPECT_EQ(QDir(chromium).entryList(QDir::Files).size() + QDir(firefox).entryList(QDir::Files).size(), before - 1);
    // The same body path again matches nothing, and so does a path no entry was written to.
    EXPECT_FALSE(cache.deleteEntry("http://s/m.swf", bodies[1]));
    EXPECT_FALSE(cache.deleteEntry("http://s/m.swf", out.filePath("never.swf")));
    EXPECT_TRUE(cache.deleteEntry("http://s/m.swf"));
    // The path-less call removed both remaining copies, leaving only `index`.
    EXPECT_EQ(QDir(chromium).entryList(QDir::Files), QStringList { "index" });
    EXPECT_TRUE(QDir(firefox).entryList(QDir::Files).isEmpty());
}

// Entries of the real caches with bytes changed, cut off or put in at random: nothing may
// crash, and whatever is still listed has a body no larger than its file.
TEST(BrowserCache, RandomlyDamagedEntriesAreSkippedOrReadWithinTheirFiles)
{
    // Seeds are the real entry files: only `*_0` from Chromium, every file from Firefox.
    const BrowserCacheFolders folders = FindBrowserCacheFolders(fixtureHome());
    QList<QPair<bool, QByteArray>> seeds; // (Chromium?, entry file)
    for (const QString& name : QDir(folders.chromium.value(0)).entryList({ "*_0" }, QDir::Files))
        seeds << qMakePair(true, qmtest::readFile(folders.chromium.value(0) + "/" + name));
    for (const QString& name : QDir(folders.firefox.value(0)).entryList(QDir::Files))
        seeds << qMakePair(false, qmtest::readFile(folders.firefox.value(0) + "/" + name));
    // 6 Chromium entries plus 5 Firefox entries.
    ASSERT_EQ(seeds.size(), 11);
    // A fixed seed, so every run damages the same bytes and a failure can be reproduced.
    std::mt19937 random(20261212);
    QTemporaryDir cache, out;
    for (int round = 0; round < 400; ++round) {
        const auto& seed = seeds[int(random() % seeds.size())];
        QByteArray bytes = seed.second;
        // One to four changes per round. The loop stops early when a truncation empties the bytes,
        // since `random() % 0` would divide by zero.
        for (int change = 1 + int(random() % 4); change > 0 && !bytes.isEmpty(); --change) {
            const qsizetype at = qsizetype(random() % bytes.size());
            switch (random() % 4) {
            case 0: bytes[at] = char(random()); break;
            case 1: bytes.truncate(at); break;
            // Near the end the four `0xff` bytes replace what is left and may lengthen the file.
            case 2: bytes.replace(at, 4, QByteArray(4, '\xff')); break;
            // Inserts 1 to 8 copies of one random byte.
            default: bytes.insert(at, QByteArray(1 + int(random() % 8), char(random()))); break;
            }
        }
        // Names each reader accepts as an entry, so the damaged bytes are always parsed.
        const QString name = seed.first ? QStringLiteral("0123456789abcdef_0") : QString(40, 'A');
        // The cache folder is emptied each round so the reader sees only this round's file. The
        // output folder is kept, and name reservation must cope with earlier bodies.
        QDir(cache.path()).removeRecursively();
        QDir().mkpath(cache.path());
        qmtest::writeFile(cache.filePath(name), bytes);
        CacheBodyFolder bodies(out.path());
        std::unique_ptr<CacheReader> reader;
        if (seed.first)
            reader = std::make_unique<ChromiumCacheReader>(cache.path());
        else
            reader = std::make_unique<FirefoxCacheReader>(cache.path());
        // `begin` must succeed even when the one file is damaged.
        ASSERT_TRUE(reader->begin());
        while (auto entry = reader->next(bodies)) {
            // A listed body can never claim more bytes than the whole damaged file has.
            EXPECT_LE(entry->size, quint64(bytes.size())) << round;
            // The written body has exactly the reported size.
            EXPECT_EQ(QFileInfo(entry->localPath).size(), qint64(entry->size)) << round;
        }
    }
}

// Sizes below one megabyte show as whole KB, cut down but never below 1KB. Larger ones show in MB
// with one decimal, rounded. For example 36000/1024 = 35.2 gives 35KB, and 100000000/1048576 =
// 95.37 gives 95.4MB. Keys are padded to 8 digits but not cut, and use only the low 32 bits of the
// size.
TEST(CacheTexts, SizesSortKeysAndFlashNames)
{
    const struct {
        quint64 size;
        const char* text;
        const char* key;
    } sizes[] = {
        { 0, "1KB", "00000000" },
        { 500, "1KB", "00000500" },
        { 36000, "35KB", "00036000" },
        { 1600000, "1.5MB", "01600000" },
        { 12345, "12KB", "00012345" },
        { 100000000, "95.4MB", "100000000" },
        { (quint64(1) << 32) + 500, "1KB", "00000500" }, // the low 32 bits
    };
    // Each size is checked both as text and as sort key; a failure prints the size.
    for (const auto& s : sizes) {
        EXPECT_EQ(CacheSizeText(s.size), QString::fromUtf8(s.text)) << s.size;
        EXPECT_EQ(CacheSizeKey(s.size), QString::fromUtf8(s.key)) << s.size;
    }
    // Only a path ending in lowercase `.swf` counts as Flash. Case, a later extension, or a
    // missing dot all fail. A bare `.swf` file name counts.
    const struct {
        const char* path;
        bool flash;
    } names[] = {
        { "/t/a.swf", true },      { "/t/b.SWF", false },     { "/t/c.gif", false }, { "/t/a.swf.gif", false },
        { "/t/x.y/noext", false }, { "/t/.swf", true },       { "/t/swf", false },   { "/t/a.Swf", false },
    };
    for (const auto& n : names)
        EXPECT_EQ(IsFlashFileName(n.path), n.flash) << n.path;
}

// `TZ` is set to a zone nine hours ahead of UTC, and `tzset` makes the C library reread it. So
// 20:19 UTC shows as 05:19 on the next day. An invalid `QDateTime` gives an empty text.
TEST(CacheTexts, TimesInLocalTimeWithHoursAndMinutes)
{
    // Saved so the process's time zone can be restored for later tests.
    const QByteArray oldTz = qgetenv("TZ");
    qputenv("TZ", "Asia/Tokyo");
    tzset();
    const QDateTime utc(QDate(2026, 12, 12), QTime(20, 19, 54), Qt::UTC);
    EXPECT_EQ(CacheTimeText(utc), "2026-12-13 05:19");
    EXPECT_EQ(CacheTimeText(QDateTime()), "");
    // A `TZ` that was absent is unset rather than set to empty, which the C library would treat
    // differently.
    if (oldTz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldTz);
    // Reread the restored zone, or later tests would still see the zone set above.
    tzset();
}

} // namespace
