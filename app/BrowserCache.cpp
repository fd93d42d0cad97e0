/*
 * Reads entries of browser disk caches in two on-disk formats, one file at a time, and writes each
 * wanted body into the folder of a search. BrowserCache holds one reader per cache folder and
 * drains them in order. Each reader's begin() sets up a directory iterator, next() filters file
 * names with isEntryName, and readEntry parses a file, skipping any that fails a bounds, magic or
 * checksum test. CacheBodyFolder turns addresses into unique file names and applies the name
 * filter. Each reader remembers which cache files produced each address so deleteEntry can remove
 * them later; begin() must precede next().
 */
#include "app/BrowserCache.h"

#include "shared/Share.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>

namespace {

// Bounds against hostile or damaged files: no key, index or metadata block beyond these is
// read into memory (bodies are copied in pieces and never held whole).
constexpr qint64 kMaxKeyBytes = 1 << 20;
constexpr qint64 kMaxIndexBytes = 64 << 20;
constexpr qint64 kMaxFirefoxMetadataBytes = 4 << 20;
constexpr qint64 kCopyPiece = 64 * 1024;
constexpr int kMaxNameBytes = 150;

quint32 le32(const char* p) { return qFromLittleEndian<quint32>(p); }
quint64 le64(const char* p) { return qFromLittleEndian<quint64>(p); }
quint32 be32(const char* p) { return qFromBigEndian<quint32>(p); }

// Reads exactly `size` bytes at `offset`; empty on any shortfall.
QByteArray readAt(QFile& file, qint64 offset, qint64 size)
{
    // Bounds are tested as size against file.size() - offset rather than offset + size, so huge
    // values from a damaged header cannot overflow.
    if (offset < 0 || size < 0 || offset > file.size() || size > file.size() - offset || !file.seek(offset))
        return {};
    QByteArray bytes = file.read(size);
    return bytes.size() == size ? bytes : QByteArray();
}

// Copies `size` bytes from `offset` of `in` into the new file `outPath`. With `crc` the CRC-32
// of the copied bytes is computed on the way. A failed copy leaves no file behind.
bool copyRange(QFile& in, qint64 offset, qint64 size, const QString& outPath, quint32* crc)
{
    if (offset < 0 || size < 0 || offset > in.size() || size > in.size() - offset || !in.seek(offset))
        return false;
    QFile out(outPath);
    // NewOnly makes the open fail when the file already exists, so a reserved path is never
    // overwritten.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    // The CRC starts from zlib's initial value and is extended piece by piece, giving the CRC of
    // the whole range; a 150 KiB body is read as 64, 64 and 22 KiB.
    uLong sum = crc32(0L, Z_NULL, 0);
    QByteArray piece;
    qint64 left = size;
    bool ok = true;
    while (left > 0) {
        piece = in.read(std::min(left, kCopyPiece));
        // An empty read before `left` reaches zero means the file ended early or failed; stopping
        // here prevents an endless loop.
        if (piece.isEmpty() || out.write(piece) != piece.size()) {
            ok = false;
            break;
        }
        if (crc)
            sum = crc32(sum, reinterpret_cast<const Bytef*>(piece.constData()), uInt(piece.size()));
        left -= piece.size();
    }
    if (ok && !out.flush())
        ok = false;
    out.close();
    if (!ok) {
        // The partial output is removed so no half-written body remains in the folder.
        QFile::remove(outPath);
        return false;
    }
    if (crc)
        *crc = quint32(sum);
    return true;
}

QDateTime modifiedUtc(const QString& path)
{
    return QFileInfo(path).lastModified().toUTC();
}

// The profile folders of a browser folder (Default, Profile 1, …), sorted.
QStringList subfolders(const QString& folder)
{
    QStringList result;
    const QDir dir(folder);
    // Hidden is included so profile folders whose names start with a dot are listed too.
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name))
        result << dir.filePath(name);
    return result;
}

} // namespace

// ---- Body folder ----

CacheBodyFolder::CacheBodyFolder(const QString& folder) : FFolder(folder) {}

QString CacheBodyFolder::NameForUrl(const QString& url)
{
    // The segment is cut from the encoded path, so an encoded slash stays inside the name.
    const QUrl parsed(url);
    const QString path = parsed.isValid() ? parsed.path(QUrl::FullyEncoded) : url;
    QString name = QUrl::fromPercentEncoding(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1).toUtf8());
    for (QChar& c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char('_');
    }
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("index");
    // Keep names within what every file system takes; the extension survives the cut.
    if (name.toUtf8().size() > kMaxNameBytes) {
        // A suffix is kept only when the dot is not the first character and the suffix is at most
        // 16 characters with the dot. A 200-character ASCII name ending ".png" keeps a
        // 146-character stem, 150 bytes in all.
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        const QString suffix = dot > 0 && name.size() - dot <= 16 ? name.mid(dot) : QString();
        QString stem = name.left(name.size() - suffix.size());
        while (!stem.isEmpty() && (stem + suffix).toUtf8().size() > kMaxNameBytes)
            stem.chop(1);
        name = stem + suffix;
    }
    return name;
}

QString CacheBodyFolder::reservePath(const QString& url)
{
    const QString name = NameForUrl(url);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString suffix = dot > 0 ? name.mid(dot) : QString();
    const QDir dir(FFolder);
    QString candidate = name;
    // Both names handed out earlier and files already on disk count as taken. With "a.js" taken
    // the next is "a(2).js", then "a(3).js"; a name without a usable dot, such as ".htaccess",
    // gets the number at its end.
    for (int n = 2; FTaken.contains(candidate) || QFileInfo::exists(dir.filePath(candidate)); ++n)
        candidate = stem + QStringLiteral("(%1)").arg(n) + suffix;
    FTaken.insert(candidate);
    return dir.filePath(candidate);
}

QString NewCacheBodyFolder()
{
    QTemporaryDir dir(GetTempDir() + QStringLiteral("QuillmoorCache-XXXXXX"));
    if (!dir.isValid())
        return {};
    // Auto-removal is turned off so the folder outlives the QTemporaryDir object; whoever receives
    // the path decides when it goes.
    dir.setAutoRemove(false);
    return dir.path();
}

// ---- Readers ----

void CacheReader::remember(const QString& url, const QString& localPath, const QStringList& files)
{
    // One address may be listed several times; each listing keeps its own body path and cache
    // files.
    FListedOfUrl[url] << Listed { localPath, files };
}

bool CacheReader::deleteEntry(const QString& url, const QString& localPath)
{
    const auto found = FListedOfUrl.find(url);
    if (found == FListedOfUrl.end())
        return false;
    bool removed = false;
    // Walking backwards keeps removeAt from shifting listings not yet visited. An empty localPath
    // matches every listing; listings are dropped even when their files were already gone, but
    // only an actual removal makes the result true.
    for (qsizetype i = found->size() - 1; i >= 0; --i) {
        const Listed& listed = found->at(i);
        if (!localPath.isEmpty() && listed.localPath != localPath)
            continue;
        for (const QString& file : listed.files) {
            if (QFile::exists(file) && QFile::remove(file))
                removed = true;
        }
        found->removeAt(i);
    }
    // The address is erased once no listing is left, so a second call for it returns false.
    if (found->isEmpty())
        FListedOfUrl.erase(found);
    return removed;
}

// -- Chromium simple cache --

namespace {
constexpr quint64 kSimpleInitialMagic = 0xfcfb6d1ba7725c30ULL;
constexpr quint64 kSimpleFinalMagic = 0xf4fa6f45970d41d8ULL;
constexpr quint32 kSimpleVersion = 5;
constexpr qint64 kSimpleHeaderSize = 24; // magic, version, key length, key hash, padding
constexpr qint64 kSimpleEofSize = 24;    // magic, flags, crc, stream size, padding
constexpr qint64 kKeySha256Size = 32;
constexpr quint32 kEofHasCrc = 1;
constexpr quint32 kEofHasKeySha256 = 2;
constexpr quint64 kIndexMagic = 0x656e74657220796fULL;
// The index counts microseconds from 1601-01-01 UTC.
constexpr qint64 kMicrosFrom1601To1970 = 11644473600000000LL;
} // namespace

ChromiumCacheReader::ChromiumCacheReader(const QString& folder) : CacheReader(folder) {}

QString ChromiumCacheReader::UrlFromKey(const QByteArray& key)
{
    // Keys of isolated caches carry the top frame and frame sites before the address,
    // separated by blanks; an address never holds a blank.
    const QByteArray last = key.mid(key.lastIndexOf(' ') + 1);
    const QString url = QString::fromUtf8(last);
    const int colon = url.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return {};
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*$"));
    return scheme.match(url.left(colon)).hasMatch() ? url : QString();
}

bool ChromiumCacheReader::begin()
{
    // Times from an earlier begin() are cleared; the index is read before iterating so readEntry
    // can look up each entry's time.
    FLastUsed.clear();
    if (!QFileInfo(FFolder).isDir())
        return false;
    readIndex();
    FIterator = std::make_unique<QDirIterator>(FFolder, QStringList { QStringLiteral("*_0") }, QDir::Files);
    return true;
}

void ChromiumCacheReader::readIndex()
{
    QFile file(QDir(FFolder).filePath(QStringLiteral("index-dir/the-real-index")));
    if (!file.open(QIODevice::ReadOnly) || file.size() < 8 || file.size() > kMaxIndexBytes)
        return;
    const QByteArray bytes = file.readAll();
    const char* p = bytes.constData();
    // The file holds a 4-byte payload size and a 4-byte CRC, then the payload; the size is
    // unsigned, so it cannot be negative here.
    const qint64 payload = le32(p);
    if (payload > bytes.size() - 8)
        return;
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(p + 8), uInt(payload));
    if (quint32(crc) != le32(p + 4))
        return; // a torn index: fall back to the files' own times
    // magic (8), version (4), entry count (8), cache size (8), reason (4), then the entries.
    constexpr qint64 kEntriesAt = 8 + 32;
    if (payload < 32 || le64(p + 8) != kIndexMagic)
        return;
    const quint32 version = le32(p + 16);
    if (version < 7 || version > 9)
        return;
    const quint64 count = le64(p + 20);
    // The header's entry count is capped by what the payload can hold at 24 bytes each: a payload
    // of 32 + 245 bytes gives room for 10 entries even if the count says 1000.
    const quint64 room = quint64(payload - 32) / 24;
    const quint64 usable = std::min(count, room);
    for (quint64 i = 0; i < usable; ++i) {
        const char* e = p + kEntriesAt + i * 24;
        const quint64 hash = le64(e);
        const qint64 micros = qint64(le64(e + 8));
        // Times at or before 1970 are left out. Example: kMicrosFrom1601To1970 + 5,000,000
        // microseconds gives 5000 ms, 1970-01-01 00:00:05 UTC.
        if (micros > kMicrosFrom1601To1970)
            FLastUsed.insert(hash, QDateTime::fromMSecsSinceEpoch((micros - kMicrosFrom1601To1970) / 1000, Qt::UTC));
    }
}

std::optional<CacheEntry> CacheReader::next(CacheBodyFolder& bodies)
{
    // Files that fail the name test or do not parse are passed over silently; with no iterator,
    // before begin(), nothing is returned.
    while (FIterator && FIterator->hasNext()) {
        const QString path = FIterator->next();
        if (!isEntryName(FIterator->fileName()))
            continue;
        if (auto entry = readEntry(path, bodies))
            return entry;
    }
    return std::nullopt;
}

bool ChromiumCacheReader::isEntryName(const QString& fileName) const
{
    static const QRegularExpression entryName(QStringLiteral("^[0-9a-f]{16}_0$"));
    return entryName.match(fileName).hasMatch();
}

std::optional<CacheEntry> ChromiumCacheReader::readEntry(const QString& path, CacheBodyFolder& bodies)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const qint64 size = file.size();
    // A file must hold at least the header and both end records, 72 bytes.
    if (size < kSimpleHeaderSize + 2 * kSimpleEofSize)
        return std::nullopt;

    const QByteArray header = readAt(file, 0, kSimpleHeaderSize);
    if (header.isEmpty() || le64(header.constData()) != kSimpleInitialMagic || le32(header.constData() + 8) != kSimpleVersion)
        return std::nullopt;
    const qint64 keyLength = le32(header.constData() + 12);
    // The key must fit between the header and the two end records.
    if (keyLength == 0 || keyLength > kMaxKeyBytes || keyLength > size - kSimpleHeaderSize - 2 * kSimpleEofSize)
        return std::nullopt;
    const QByteArray key = readAt(file, kSimpleHeaderSize, keyLength);
    if (key.isEmpty())
        return std::nullopt;

    // The file ends with stream 0's end record; stream 0 (and the key's hash) stand before it,
    // stream 1's end record before them, and stream 1 (the body) fills the rest after the key.
    const QByteArray eof0 = readAt(file, size - kSimpleEofSize, kSimpleEofSize);
    if (eof0.isEmpty() || le64(eof0.constData()) != kSimpleFinalMagic)
        return std::nullopt;
    const quint32 flags0 = le32(eof0.constData() + 8);
    const qint64 stream0Size = le32(eof0.constData() + 16);
    const qint64 sha = (flags0 & kEofHasKeySha256) ? kKeySha256Size : 0;
    const qint64 bodyStart = kSimpleHeaderSize + keyLength;
    // Example: a 10,000-byte file with a 40-byte key, a 1,000-byte stream 0 and the key hash
    // present gives eof1At = 10000 - 24 - 32 - 1000 - 24 = 8920, bodyStart = 64 and a body of 8856
    // bytes.
    const qint64 eof1At = size - kSimpleEofSize - sha - stream0Size - kSimpleEofSize;
    // This also rejects a stream 0 size so large that the body would have negative length.
    if (eof1At < bodyStart)
        return std::nullopt;
    const QByteArray eof1 = readAt(file, eof1At, kSimpleEofSize);
    if (eof1.isEmpty() || le64(eof1.constData()) != kSimpleFinalMagic)
        return std::nullopt;
    const quint32 flags1 = le32(eof1.constData() + 8);
    const quint32 crc1 = le32(eof1.constData() + 12);
    const qint64 bodySize = eof1At - bodyStart;

    const QString url = UrlFromKey(key);
    if (url.isEmpty())
        return std::nullopt;

    QString out;
    if (bodies.wants(url)) {
        out = bodies.reservePath(url);
        quint32 crc = 0;
        // The CRC is computed only when stream 1's end record says one is stored.
        if (!copyRange(file, bodyStart, bodySize, out, (flags1 & kEofHasCrc) ? &crc : nullptr))
            return std::nullopt;
        // On a mismatch the written body is removed and the entry skipped.
        if ((flags1 & kEofHasCrc) && crc != crc1) {
            QFile::remove(out);
            return std::nullopt;
        }
    }

    CacheEntry entry;
    entry.url = url;
    entry.localPath = out;
    entry.size = quint64(bodySize);
    bool hexOk = false;
    // The file name's first 16 hex digits are the entry hash the index is keyed by; without an
    // index time the file's modification time is used.
    const quint64 hash = QFileInfo(path).fileName().left(16).toULongLong(&hexOk, 16);
    entry.lastAccess = hexOk ? FLastUsed.value(hash) : QDateTime();
    if (!entry.lastAccess.isValid())
        entry.lastAccess = modifiedUtc(path);

    // Dropping "_0" gives the base for the sibling files "_1" and "_s"; they are remembered
    // whether or not they exist, and deleteEntry checks existence.
    const QString base = path.left(path.size() - 2);
    remember(url, out, { path, base + QStringLiteral("_1"), base + QStringLiteral("_s") });
    return entry;
}

// -- Firefox cache2 --

namespace {
constexpr qint64 kFirefoxChunk = 256 * 1024;
} // namespace

FirefoxCacheReader::FirefoxCacheReader(const QString& folder) : CacheReader(folder) {}

QString FirefoxCacheReader::UrlFromKey(const QByteArray& key)
{
    // Tags come first, each a letter with an optional value ended by a comma (a doubled comma
    // stands for a comma in the value); a colon then starts the address.
    qsizetype i = 0;
    while (i < key.size()) {
        // A key beginning with ':' has no tags and yields everything after it.
        if (key[i] == ':')
            return QString::fromUtf8(key.mid(i + 1));
        ++i;
        bool ended = false;
        while (i < key.size()) {
            if (key[i] == ',') {
                if (i + 1 < key.size() && key[i + 1] == ',') {
                    i += 2;
                    continue;
                }
                ++i;
                ended = true;
                break;
            }
            ++i;
        }
        if (!ended)
            return {};
    }
    return {};
}

bool FirefoxCacheReader::begin()
{
    if (!QFileInfo(FFolder).isDir())
        return false;
    // Every file is listed; isEntryName keeps only names of exactly 40 upper-case hex digits.
    FIterator = std::make_unique<QDirIterator>(FFolder, QDir::Files);
    return true;
}

bool FirefoxCacheReader::isEntryName(const QString& fileName) const
{
    static const QRegularExpression entryName(QStringLiteral("^[0-9A-F]{40}$"));
    return entryName.match(fileName).hasMatch();
}

std::optional<CacheEntry> FirefoxCacheReader::readEntry(const QString& path, CacheBodyFolder& bodies)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const qint64 size = file.size();
    // Files too short for the fixed parts are rejected before anything is read.
    if (size < 4 + 4 + 28 + 1 + 4)
        return std::nullopt;
    const QByteArray tail = readAt(file, size - 4, 4);
    if (tail.isEmpty())
        return std::nullopt;
    // The last four bytes give the metadata's offset as big-endian; the metadata runs from there
    // up to those four bytes.
    const qint64 metaOffset = be32(tail.constData());
    if (metaOffset > size - 4)
        return std::nullopt;
    const qint64 metaSize = size - 4 - metaOffset;
    if (metaSize > kMaxFirefoxMetadataBytes)
        return std::nullopt;
    const QByteArray meta = readAt(file, metaOffset, metaSize);
    if (meta.size() != metaSize)
        return std::nullopt;

    // The metadata: its hash, one 2-byte hash per 256 KiB chunk of the body, the header, the
    // key with a NUL, then the elements as NUL-ended name and value pairs.
    const qint64 chunks = (metaOffset + kFirefoxChunk - 1) / kFirefoxChunk;
    const qint64 headerAt = 4 + 2 * chunks;
    if (headerAt + 28 > metaSize)
        return std::nullopt;
    const char* h = meta.constData() + headerAt;
    const quint32 version = be32(h);
    if (version < 1 || version > 4)
        return std::nullopt;
    // The fields used sit at the same offsets in both header sizes: last fetched at 8, key size at
    // 24.
    const qint64 headerSize = version >= 2 ? 32 : 28;
    const quint32 lastFetched = be32(h + 8);
    const qint64 keySize = be32(h + 24);
    const qint64 keyAt = headerAt + headerSize;
    // The key must be followed by a NUL inside the metadata.
    if (keyAt > metaSize || keySize > kMaxKeyBytes || keySize + 1 > metaSize - keyAt || meta[keyAt + keySize] != '\0')
        return std::nullopt;
    const QByteArray key = meta.mid(keyAt, keySize);
    const QString url = UrlFromKey(key);
    if (url.isEmpty())
        return std::nullopt;

    // Alternative data (compiled scripts) may follow the original body; "alt-data" says where
    // it starts ("1;<offset>,<type>").
    qint64 bodySize = metaOffset;
    qsizetype at = keyAt + keySize + 1;
    // The walk stops at the first name or value without its NUL.
    while (at < meta.size()) {
        const qsizetype nameEnd = meta.indexOf('\0', at);
        if (nameEnd < 0)
            break;
        const qsizetype valueEnd = meta.indexOf('\0', nameEnd + 1);
        if (valueEnd < 0)
            break;
        if (meta.mid(at, nameEnd - at) == "alt-data") {
            const QByteArray value = meta.mid(nameEnd + 1, valueEnd - nameEnd - 1);
            const qsizetype semi = value.indexOf(';');
            const qsizetype comma = value.indexOf(',', semi + 1);
            // Example: "1;5000,x" gives altOffset 5000, so only the first 5000 bytes count as the
            // body; an offset beyond the original body is ignored.
            if (semi > 0 && comma > semi) {
                bool ok = false;
                const qint64 altOffset = value.mid(semi + 1, comma - semi - 1).toLongLong(&ok);
                if (ok && altOffset >= 0 && altOffset <= metaOffset)
                    bodySize = altOffset;
            }
        }
        at = valueEnd + 1;
    }

    QString out;
    if (bodies.wants(url)) {
        out = bodies.reservePath(url);
        if (!copyRange(file, 0, bodySize, out, nullptr))
            return std::nullopt;
    }

    CacheEntry entry;
    entry.url = url;
    entry.localPath = out;
    entry.size = quint64(bodySize);
    // A last-fetched value of zero counts as unknown, and the file's modification time is used
    // instead.
    entry.lastAccess = lastFetched ? QDateTime::fromSecsSinceEpoch(lastFetched, Qt::UTC) : modifiedUtc(path);
    remember(url, out, { path });
    return entry;
}

// ---- Finding the caches ----

BrowserCacheFolders FindBrowserCacheFolders(const QString& home)
{
    BrowserCacheFolders found;
    const QDir root(home);
    static const char* const chromiumFamily[] = {
        "chromium", "google-chrome", "google-chrome-beta", "google-chrome-unstable",
        "BraveSoftware/Brave-Browser", "BraveSoftware/Brave-Browser-Beta", "BraveSoftware/Brave-Browser-Nightly",
        "microsoft-edge", "microsoft-edge-beta", "microsoft-edge-dev", "vivaldi", "vivaldi-snapshot", "opera",
    };
    const auto isSimpleCache = [](const QString& folder) {
        const QDir dir(folder);
        return dir.exists() && (dir.exists(QStringLiteral("index")) || dir.exists(QStringLiteral("index-dir")));
    };
    for (const char* base : { ".cache", ".config" }) {
        for (const char* browser : chromiumFamily) {
            const QString browserFolder = root.filePath(QLatin1String(base) + QLatin1Char('/') + QLatin1String(browser));
            for (const QString& profile : subfolders(browserFolder)) {
                // "Cache/Cache_Data" is tried first and the loop stops at the first that looks
                // like a simple cache, so a profile adds at most one folder.
                for (const char* sub : { "Cache/Cache_Data", "Cache" }) {
                    const QString folder = QDir(profile).filePath(QLatin1String(sub));
                    if (isSimpleCache(folder)) {
                        found.chromium << QDir::cleanPath(folder);
                        break;
                    }
                }
            }
        }
    }
    for (const char* base : { ".cache/mozilla/firefox", ".mozilla/firefox", "snap/firefox/common/.cache/mozilla/firefox",
                              ".var/app/org.mozilla.firefox/cache/mozilla/firefox" }) {
        for (const QString& profile : subfolders(root.filePath(QLatin1String(base)))) {
            const QString folder = QDir(profile).filePath(QStringLiteral("cache2/entries"));
            if (QFileInfo(folder).isDir())
                found.firefox << QDir::cleanPath(folder);
        }
    }
    // After cleanPath, a folder reached through two bases is listed once; only textually equal
    // paths are caught.
    found.chromium.removeDuplicates();
    found.firefox.removeDuplicates();
    return found;
}

// ---- All caches as one ----

BrowserCache::BrowserCache(const BrowserCacheFolders& folders, const QString& bodyFolder) : FBodies(bodyFolder)
{
    for (const QString& folder : folders.chromium)
        FReaders.push_back(std::make_unique<ChromiumCacheReader>(folder));
    for (const QString& folder : folders.firefox)
        FReaders.push_back(std::make_unique<FirefoxCacheReader>(folder));
}

bool BrowserCache::begin()
{
    // FCurrent is reset so a second begin() starts the enumeration over; the body folder must
    // exist before any reader starts.
    FCurrent = 0;
    if (FBodies.folder().isEmpty() || !QFileInfo(FBodies.folder()).isDir())
        return false;
    bool any = false;
    for (auto& reader : FReaders)
        any = reader->begin() || any;
    return any;
}

std::optional<CacheEntry> BrowserCache::next()
{
    // Readers are drained in order; once one yields nothing, it is passed over for the rest of
    // this enumeration.
    while (FCurrent < FReaders.size()) {
        if (auto entry = FReaders[FCurrent]->next(FBodies))
            return entry;
        ++FCurrent;
    }
    return std::nullopt;
}

bool BrowserCache::deleteEntry(const QString& url, const QString& localPath)
{
    bool removed = false;
    for (auto& reader : FReaders)
        removed = reader->deleteEntry(url, localPath) || removed;
    return removed;
}

// ---- Texts ----

bool IsFlashFileName(const QString& path)
{
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // The comparison is case-sensitive and a name that is only ".swf" counts: "a.swf" and ".swf"
    // are true, "a.SWF" is false.
    return dot >= 0 && name.mid(dot) == QLatin1String(".swf");
}

QString CacheSizeText(quint64 size)
{
    // Only the low 32 bits are formatted: a size of 4 GiB + 10 bytes is shown as 10 bytes.
    return FormatSize(qint64(quint32(size)));
}

QString CacheSizeKey(quint64 size)
{
    // Example: 1234 gives "00001234"; sizes of nine or ten digits give longer keys.
    return QStringLiteral("%1").arg(quint32(size), 8, 10, QLatin1Char('0'));
}

QString CacheTimeText(const QDateTime& time)
{
    // The UTC time is converted to local time before formatting; an invalid time gives an empty
    // text.
    return time.isValid() ? time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString();
}
