#pragma once
// The payload that a built screensaver or movie program carries behind its own program
// bytes, and the one reader both stubs use to find it again.
//
// Layout, from the end of the file backwards:
//   ... stub bytes | entry 0 | entry 1 | ... | entry k-1 | index text | N (4 bytes)
// The index text has two CR LF-ended lines per entry, in entry order: the entry's file name,
// then its size in decimal. N = length of the index text + 4, signed 32-bit little-endian.
// The entries lie directly before the index, without gaps; the last one is "config.dat".
// Nothing marks where the stub ends.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace payload {

inline constexpr const char* kConfigName = "config.dat";
// Limits of what a reader accepts; a payload beyond them is treated as damaged.
inline constexpr qint64 kMaxIndexBytes = 4 * 1024 * 1024;
inline constexpr int kMaxEntries = 100000;
inline constexpr qint64 kMaxEntryBytes = qint64(1) << 31; // 2 GiB: nothing larger is read into memory
inline constexpr int kMaxNameLength = 1024;

struct Entry {
    QString name;
    qint64 size = 0;
};

// ---- Writing ----

// The index text for `entries`: name CR LF size CR LF for each.
QByteArray IndexText(const QList<Entry>& entries);
// The 4 bytes that end a payload with index text `index` (N = index length + 4).
QByteArray IndexLength(const QByteArray& index);

// Appends the whole of `source` to the end of the existing file `destination`. Returns the
// number of bytes appended, or -1 when a file cannot be opened or a write fails.
qint64 AppendFile(const QString& source, const QString& destination);
// Appends the index text of `lines` (each followed by CR LF) and then N to `fileName`.
bool WritePayloadIndex(const QString& fileName, const QStringList& lines);

// ---- Reading ----

struct Located {
    QString name;
    qint64 offset = 0; // from the start of the file
    qint64 size = 0;
};

// A payload found at the end of a file, or the reason why none was found.
class Reader {
public:
    // Reads and checks the index of `fileName`. Every offset, size and name is checked
    // against the file; on any fault ok() is false and error() says why.
    bool open(const QString& fileName);
    // The same, over bytes in memory (tests).
    bool openBytes(const QByteArray& bytes);

    bool ok() const { return m_error.isEmpty() && m_opened; }
    const QString& error() const { return m_error; }
    const QList<Located>& entries() const { return m_entries; }
    // Where the stub ends and the first entry begins.
    qint64 payloadStart() const { return m_payloadStart; }

    // The bytes of entry `index`; empty with error() set when they cannot be read.
    QByteArray read(int index);
    // Index of the last entry named `name` (exact), or -1.
    int find(const QString& name) const;

private:
    bool parse(qint64 fileSize, const QByteArray& tail4, const std::function<QByteArray(qint64, qint64)>& readAt);
    bool fail(const QString& why);
    QByteArray readRange(qint64 offset, qint64 size);

    QString m_fileName;
    QByteArray m_bytes; // openBytes only
    bool m_opened = false;
    QString m_error;
    QList<Located> m_entries;
    qint64 m_payloadStart = 0;
};

// True when `name` can stand as the name of one file in a folder: not empty, no path
// delimiter, no NUL, not "." or "..", not too long.
bool IsPlainFileName(const QString& name);

// ---- The movies of a payload ----

// The settings of "config.dat".
struct Config {
    QStringList items; // Item0 .. Item(Number-1)
    QString title, author, webSite, copyright;
};

// Reads "config.dat" from its bytes (INI rules of the program's settings file), at most
// `maxItems` items whatever "Number" claims.
Config ParseConfig(const QByteArray& bytes, int maxItems = kMaxEntries);

struct Movie {
    QString label;       // the config item: the file name without its last four characters
    int movieEntry = -1; // entry index of the movie
    int thumbEntry = -1; // entry index of its thumbnail, -1 when the payload has none
};

// Pairs the config items with the entries: for each item in order, an optional thumbnail
// entry item + ".bmp" (required when `withThumbnails`), then the movie entry, whose name is
// the item followed by four more characters. False with `error` set when the entries do not
// match the config.
bool MatchMovies(const QList<Located>& entries, const Config& config, bool withThumbnails,
                 QList<Movie>& movies, QString& error);

} // namespace payload
