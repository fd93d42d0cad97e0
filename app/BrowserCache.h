#pragma once
// The browsers' disk caches as a source of entries for the cache finder: Chromium-family
// browsers (the "simple cache" entry files) and Firefox (cache2). Each entry's body is
// written out once into a folder of the search, so that preview, copy, move and the player
// work on ordinary files. Entries are read one at a time; a damaged entry is skipped.
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QDirIterator>

struct CacheEntry {
    QString url;          // the source address
    QString localPath;    // the written-out body
    quint64 size = 0;     // body size in bytes
    QDateTime lastAccess; // UTC; invalid when the cache keeps none
};

// Where the bodies of one search are written: unique file names taken from the last path
// segment of each address.
class CacheBodyFolder {
public:
    explicit CacheBodyFolder(const QString& folder);
    QString folder() const { return FFolder; }
    // A path in the folder not handed out before and not present on disk.
    QString reservePath(const QString& url);
    // The file name an address gives before it is made unique ("index" when it has none).
    static QString NameForUrl(const QString& url);
    // Only bodies whose name passes are written out; the other entries are listed with an
    // empty local path. Without a filter every body is written.
    void setNameFilter(std::function<bool(const QString& name)> filter) { FFilter = std::move(filter); }
    bool wants(const QString& url) const { return !FFilter || FFilter(NameForUrl(url)); }

private:
    QString FFolder;
    QSet<QString> FTaken;
    std::function<bool(const QString&)> FFilter;
};

// One browser cache folder. begin() starts the enumeration; next() returns one entry at a
// time with its body written out, until none are left.
class CacheReader {
public:
    virtual ~CacheReader() = default;
    // False when the folder cannot be listed.
    virtual bool begin() = 0;
    std::optional<CacheEntry> next(CacheBodyFolder& bodies);
    // Removes the cache files of the entries this reader listed under `url`: only the one
    // whose body went to `localPath` when that is given, else all of them (one address may
    // be cached more than once, e.g. for several sites). True when any file was removed.
    bool deleteEntry(const QString& url, const QString& localPath = QString());
    QString folder() const { return FFolder; }

protected:
    explicit CacheReader(const QString& folder) : FFolder(folder) {}
    // Whether a file of the folder is a cache entry, by its name.
    virtual bool isEntryName(const QString& fileName) const = 0;
    // The entry of one file, or nothing for a damaged entry (it is skipped).
    virtual std::optional<CacheEntry> readEntry(const QString& path, CacheBodyFolder& bodies) = 0;
    void remember(const QString& url, const QString& localPath, const QStringList& files);

    QString FFolder;
    std::unique_ptr<QDirIterator> FIterator;

private:
    struct Listed {
        QString localPath;
        QStringList files;
    };
    QHash<QString, QList<Listed>> FListedOfUrl;
};

// Chromium's simple cache: files "<16 hex digits>_0" holding a header, the key, the body
// (stream 1), its end record, the response information (stream 0) and the final end record.
// Last-use times come from the folder's index ("index-dir/the-real-index"), else from the
// entry file's modification time.
class ChromiumCacheReader : public CacheReader {
public:
    explicit ChromiumCacheReader(const QString& folder);
    bool begin() override;

    // The address in a cache key ("1/0/_dk_<site> <site> <url>" or a bare URL).
    static QString UrlFromKey(const QByteArray& key);

protected:
    bool isEntryName(const QString& fileName) const override;
    std::optional<CacheEntry> readEntry(const QString& path, CacheBodyFolder& bodies) override;

private:
    void readIndex();
    QHash<quint64, QDateTime> FLastUsed;
};

// Firefox's cache2: files named by 40 hex digits holding the body, the chunk hashes, the
// metadata (times, key and elements) and, in the last four bytes, the metadata's offset.
class FirefoxCacheReader : public CacheReader {
public:
    explicit FirefoxCacheReader(const QString& folder);
    bool begin() override;

    // The address in a cache key ("<tags>:<url>", e.g. "a,:http://…" or "O^…,:http://…");
    // empty when the key has none.
    static QString UrlFromKey(const QByteArray& key);

protected:
    bool isEntryName(const QString& fileName) const override;
    std::optional<CacheEntry> readEntry(const QString& path, CacheBodyFolder& bodies) override;
};

// The cache folders of the browsers of a user, Chromium family first, then Firefox.
struct BrowserCacheFolders {
    QStringList chromium;
    QStringList firefox;
};
BrowserCacheFolders FindBrowserCacheFolders(const QString& home);

// A source of cache entries as the finder uses it: begin, one entry at a time, and deleting
// the cache entries of an address.
class CacheSource {
public:
    virtual ~CacheSource() = default;
    // False when the enumeration cannot begin.
    virtual bool begin() = 0;
    // The next entry, its body written out; nothing when no entries are left.
    virtual std::optional<CacheEntry> next() = 0;
    // Removes the cache entry of the address listed with the body `localPath`, or every
    // entry of the address when no path is given. True when any was removed.
    virtual bool deleteEntry(const QString& url, const QString& localPath = QString()) = 0;
};

// Every cache of a user as one enumeration, the bodies written into one folder of the
// search. Deleting by address asks every reader.
class BrowserCache : public CacheSource {
public:
    BrowserCache(const BrowserCacheFolders& folders, const QString& bodyFolder);
    // False when there is no cache folder at all or none could be listed.
    bool begin() override;
    std::optional<CacheEntry> next() override;
    bool deleteEntry(const QString& url, const QString& localPath = QString()) override;
    QString bodyFolder() const { return FBodies.folder(); }
    void setNameFilter(std::function<bool(const QString& name)> filter) { FBodies.setNameFilter(std::move(filter)); }

private:
    std::vector<std::unique_ptr<CacheReader>> FReaders;
    size_t FCurrent = 0;
    CacheBodyFolder FBodies;
};

// A new, empty folder for the bodies of one search under the temporary folder
// ("QuillmoorCache-XXXXXX"); empty when it cannot be made.
QString NewCacheBodyFolder();

// ---- The texts of a listed entry ----

// True when the file name's extension is exactly ".swf" (".SWF" is not taken).
bool IsFlashFileName(const QString& path);
// The size as the finder shows it: the low 32 bits of the size, "1KB", "35KB", "1.5MB".
QString CacheSizeText(quint64 size);
// The size's sort key: the low 32 bits in decimal, at least 8 digits with leading zeros.
QString CacheSizeKey(quint64 size);
// "yyyy-mm-dd hh:nn" in local time; empty for an unknown time.
QString CacheTimeText(const QDateTime& time);
