/*
 * Writes and reads the payload appended to a stub executable. From the end backwards, the file
 * holds a 4-byte little-endian length, before it an index of name and decimal-size lines, and
 * before that the entries back to back. Reader::open and openBytes both hand the size, the last
 * four bytes and a range reader to parse. parse checks the index, requires the config entry to be
 * last and derives each offset backwards; read then fetches one entry through readRange.
 * ParseConfig and MatchMovies turn the config entry and the entries before it into the movie list.
 */
#include "stubs/Payload.h"

#include "shared/IniFile.h"

#include <QFile>
#include <QtEndian>

namespace payload {

// ---- Writing ----

QByteArray IndexText(const QList<Entry>& entries)
{
    QByteArray text;
    for (const Entry& e : entries) {
        // An entry "a.bmp" of 1200 bytes adds "a.bmp\r\n1200\r\n".
        text += e.name.toUtf8() + "\r\n";
        text += QByteArray::number(e.size) + "\r\n";
    }
    return text;
}

QByteArray IndexLength(const QByteArray& index)
{
    QByteArray n(4, '\0');
    // The stored length counts the index plus these four bytes, so a 30-byte index stores 34.
    // parse then reads n - 4 bytes starting n bytes before the end.
    qToLittleEndian<qint32>(qint32(index.size() + 4), n.data());
    return n;
}

qint64 AppendFile(const QString& source, const QString& destination)
{
    QFile in(source);
    QFile out(destination);
    // The destination must already exist, because Append on a missing file would create it. Any
    // failure returns -1; success returns the number of bytes appended.
    if (!in.open(QIODevice::ReadOnly) || !out.exists() || !out.open(QIODevice::WriteOnly | QIODevice::Append))
        return -1;
    QByteArray buffer;
    qint64 total = 0;
    for (;;) {
        // Copies in 1 MiB chunks, so a large movie is never held in memory whole.
        buffer = in.read(1 << 20);
        if (buffer.isEmpty())
            break;
        // A short write stops at once, and the bytes already appended stay in the destination.
        if (out.write(buffer) != buffer.size())
            return -1;
        total += buffer.size();
    }
    // A read error also yields an empty buffer and ends the loop, so the error is checked here.
    if (in.error() != QFileDevice::NoError || !out.flush())
        return -1;
    return total;
}

bool WritePayloadIndex(const QString& fileName, const QStringList& lines)
{
    QByteArray index;
    for (const QString& line : lines)
        index += line.toUtf8() + "\r\n";
    // Refuses before touching the file when the index plus its length field would exceed
    // kMaxIndexBytes, the same bound parse enforces.
    if (index.size() + 4 > kMaxIndexBytes)
        return false;
    QFile out(fileName);
    if (!out.exists() || !out.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    // Index and length go out in one write, so the file ends with the length field.
    const QByteArray tail = index + IndexLength(index);
    return out.write(tail) == tail.size() && out.flush();
}

// ---- Reading ----

bool IsPlainFileName(const QString& name)
{
    // Refuses ".", "..", either slash and NUL, so an entry name can never be a path.
    return !name.isEmpty() && name.size() <= kMaxNameLength && name != QLatin1String(".")
        && name != QLatin1String("..") && !name.contains(QLatin1Char('/'))
        && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

bool Reader::fail(const QString& why)
{
    // Clearing the entries on every failure means a failed open leaves none from an earlier open.
    m_error = why;
    m_entries.clear();
    return false;
}

bool Reader::open(const QString& fileName)
{
    m_fileName = fileName;
    m_bytes.clear();
    // m_opened is set even when opening fails, and m_error then holds the reason.
    m_opened = true;
    m_error.clear();
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("the file %1 cannot be read (%2)").arg(fileName, f.errorString()));
    const qint64 size = f.size();
    QByteArray tail;
    // A failed seek leaves tail empty, which parse reports as too short.
    if (size >= 4 && f.seek(size - 4))
        tail = f.read(4);
    // The lambda refers to the local QFile, which is valid only while parse runs.
    return parse(size, tail, [&f](qint64 offset, qint64 length) -> QByteArray {
        if (!f.seek(offset))
            return {};
        return f.read(length);
    });
}

bool Reader::openBytes(const QByteArray& bytes)
{
    m_fileName.clear();
    // Keeping the bytes makes later entry reads come from memory (see readRange).
    m_bytes = bytes;
    m_opened = true;
    m_error.clear();
    const qint64 size = bytes.size();
    return parse(size, size >= 4 ? bytes.right(4) : QByteArray(),
                 [this](qint64 offset, qint64 length) { return m_bytes.mid(offset, length); });
}

namespace {

// A decimal size of at most 18 digits, nothing else.
bool parseSize(const QByteArray& text, qint64& value)
{
    // At most 18 digits keeps value * 10 + digit inside qint64, since 999999999999999999 is below
    // 2^63. Signs and blanks are refused.
    if (text.isEmpty() || text.size() > 18)
        return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// Lines ended by CR LF, LF or CR; a last line without an end counts too.
QList<QByteArray> splitIndexLines(const QByteArray& text)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    // "A\r\nB\nC" gives A, B, C, and "A\n\nB" gives A, an empty line, B.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n')
            continue;
        lines << text.mid(start, i - start);
        // CR LF is treated as one line end, so it does not produce an extra empty line.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines << text.mid(start);
    return lines;
}

} // namespace

bool Reader::parse(qint64 fileSize, const QByteArray& tail4,
                   const std::function<QByteArray(qint64, qint64)>& readAt)
{
    m_entries.clear();
    if (fileSize < 4 || tail4.size() != 4)
        return fail(QStringLiteral("no movies are attached (the file is too short)"));
    const qint32 n = qFromLittleEndian<qint32>(tail4.constData());
    // n counts the index plus its 4-byte length. A value of 4 or less leaves no index text, and n
    // may not reach past the start of the file.
    if (n <= 4 || n > fileSize || n > kMaxIndexBytes)
        return fail(QStringLiteral("no movies are attached (no valid index at the end of the file)"));
    const qint64 indexStart = fileSize - n;
    const QByteArray index = readAt(indexStart, n - 4);
    if (index.size() != n - 4)
        return fail(QStringLiteral("the index of the attached movies cannot be read"));
    // The last index line must end with a line break; otherwise the index was cut short.
    if (!index.endsWith('\n') && !index.endsWith('\r'))
        return fail(QStringLiteral("the index of the attached movies is cut off"));

    const QList<QByteArray> lines = splitIndexLines(index);
    // Lines come in name/size pairs, so an odd count means a half-written entry.
    if (lines.size() % 2 != 0)
        return fail(QStringLiteral("the index of the attached movies is cut off"));
    if (lines.size() / 2 > kMaxEntries)
        return fail(QStringLiteral("the index lists too many entries"));

    QList<Located> found;
    qint64 total = 0;
    for (qsizetype i = 0; i < lines.size(); i += 2) {
        Located e;
        e.name = QString::fromUtf8(lines[i]);
        if (!IsPlainFileName(e.name))
            return fail(QStringLiteral("the index names an entry \"%1\" that is not a plain file name")
                            .arg(e.name.left(80)));
        if (!parseSize(lines[i + 1], e.size))
            return fail(QStringLiteral("the index gives the entry \"%1\" a size that is not a number").arg(e.name));
        if (e.size > kMaxEntryBytes)
            return fail(QStringLiteral("the entry \"%1\" is too large").arg(e.name));
        total += e.size;
        // The running total must fit in the bytes before the index. With the index starting at
        // 1000, sizes adding up to 1001 fail.
        if (total > indexStart)
            return fail(QStringLiteral("the index gives sizes larger than the file"));
        found << e;
    }
    // The config entry must be last, because MatchMovies treats the last entry as the config.
    if (found.isEmpty() || found.last().name != QLatin1String(kConfigName))
        return fail(QStringLiteral("the index does not end with %1").arg(QLatin1String(kConfigName)));

    // The entries lie directly before the index: the offsets follow from the back.
    qint64 end = indexStart;
    // With the index starting at 1000 and sizes 100, 300, 50, the entries start at 950, 650 and
    // 550, and 550 becomes m_payloadStart.
    for (qsizetype i = found.size() - 1; i >= 0; --i) {
        found[i].offset = end - found[i].size;
        end = found[i].offset;
    }
    m_payloadStart = end;
    m_entries = found;
    return true;
}

QByteArray Reader::readRange(qint64 offset, qint64 size)
{
    // Bytes from openBytes, or a reader with no file name, are served from memory. Otherwise the
    // file is reopened for each read.
    if (!m_bytes.isEmpty() || m_fileName.isEmpty())
        return m_bytes.mid(offset, size);
    QFile f(m_fileName);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(offset))
        return {};
    return f.read(size);
}

QByteArray Reader::read(int index)
{
    if (!ok() || index < 0 || index >= m_entries.size()) {
        m_error = QStringLiteral("no such entry");
        return {};
    }
    const Located& e = m_entries[index];
    // An empty entry returns an empty but non-null array, which callers can tell apart from the
    // null array returned on failure.
    if (e.size == 0)
        return QByteArray("");
    QByteArray bytes = readRange(e.offset, e.size);
    // A short read is reported as an unreadable entry.
    if (bytes.size() != e.size) {
        m_error = QStringLiteral("the entry \"%1\" cannot be read").arg(e.name);
        return {};
    }
    return bytes;
}

int Reader::find(const QString& name) const
{
    // Searches from the back, so when two entries share a name the later one is found.
    for (qsizetype i = m_entries.size() - 1; i >= 0; --i)
        if (m_entries[i].name == name)
            return int(i);
    return -1;
}

// ---- The movies of a payload ----

Config ParseConfig(const QByteArray& bytes, int maxItems)
{
    // One pass over each section: a long list must not mean one pass per item.
    const QHash<QString, QString> media = IniFile::readSectionFrom(bytes, QStringLiteral("Media"));
    const QHash<QString, QString> option = IniFile::readSectionFrom(bytes, QStringLiteral("Option"));
    Config c;
    bool okNumber = false;
    // A missing or non-numeric number, or one of zero or below, gives no items.
    const int number = media.value(QStringLiteral("number")).toInt(&okNumber);
    if (okNumber && number > 0) {
        // maxItems caps the list, and a negative cap counts as zero. A missing item key gives an
        // empty label.
        const int count = qMin(number, qMax(0, maxItems));
        for (int i = 0; i < count; ++i)
            c.items << media.value(QStringLiteral("item%1").arg(i));
    }
    c.title = option.value(QStringLiteral("title"));
    c.author = option.value(QStringLiteral("author"));
    c.webSite = option.value(QStringLiteral("website"));
    c.copyright = option.value(QStringLiteral("copyright"));
    return c;
}

bool MatchMovies(const QList<Located>& entries, const Config& config, bool withThumbnails,
                 QList<Movie>& movies, QString& error)
{
    movies.clear();
    int next = 0;
    // The last entry is the config, so matching uses only the entries before it.
    const int last = int(entries.size()) - 1; // config.dat
    for (const QString& item : config.items) {
        Movie m;
        m.label = item;
        if (withThumbnails) {
            // With thumbnails, each item needs an entry named the item plus ".bmp" directly before
            // its movie.
            if (next >= last || entries[next].name != item + QStringLiteral(".bmp")) {
                error = QStringLiteral("the thumbnail of \"%1\" is missing").arg(item);
                return false;
            }
            m.thumbEntry = next++;
        }
        // The movie entry must start with the item text and be exactly four characters longer, so
        // "Trip" matches "Trip.avi".
        if (next >= last || !entries[next].name.startsWith(item) || entries[next].name.size() != item.size() + 4) {
            error = QStringLiteral("the movie \"%1\" is missing").arg(item);
            return false;
        }
        m.movieEntry = next++;
        movies << m;
    }
    // Every entry before the config must be used. Items A and B with thumbnails need exactly
    // A.bmp, A's movie, B.bmp, B's movie, then the config.
    if (next != last) {
        error = QStringLiteral("the attached entries do not match the list of movies");
        return false;
    }
    return true;
}

} // namespace payload
