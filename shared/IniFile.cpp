/*
 * Reads and edits INI settings files while keeping every untouched byte. splitLines cuts the file
 * into lines that remember their own endings, locate finds the first matching section and key, and
 * write edits that line list and joins it back. Readers work on bytes from readWholeFile or from
 * the caller. write holds a WriterLock over its whole read, change and replace cycle, so two
 * writers never work from the same old file.
 */
#include "shared/IniFile.h"

#include "shared/Errors.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <optional>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

struct Line {
    QByteArray text; // without its line end
    QByteArray end;  // "\r\n", "\n", "\r" or empty for an unterminated last line
};

// Keeps each line's own ending so joining text and end gives back the input: "a\r\nb\nc" becomes a
// with CR LF, b with LF, and c with no end; empty data gives no lines.
std::vector<Line> splitLines(const QByteArray& data)
{
    std::vector<Line> lines;
    qsizetype start = 0;
    const qsizetype n = data.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = data[i];
        if (c != '\n' && c != '\r')
            continue;
        Line line { data.mid(start, i - start), {} };
        if (c == '\r' && i + 1 < n && data[i + 1] == '\n') {
            line.end = "\r\n";
            ++i;
        } else {
            line.end = QByteArray(1, c);
        }
        lines.push_back(std::move(line));
        start = i + 1;
    }
    if (start < n)
        lines.push_back({ data.mid(start), {} });
    return lines;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

QByteArray trimBlanks(const QByteArray& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

bool sameName(const QByteArray& fileName, const QString& wanted)
{
    return QString::fromUtf8(fileName).compare(wanted.trimmed(), Qt::CaseInsensitive) == 0;
}

// The section name of a section line, or nothing for another line.
std::optional<QByteArray> sectionName(const QByteArray& text)
{
    const QByteArray t = trimBlanks(text);
    if (!t.startsWith('['))
        return std::nullopt;
    const qsizetype close = t.indexOf(']');
    // Text between "[" and the first "]", trimmed: "[ Main ]" gives "Main"; without a "]" the rest
    // of the line is taken, so "[Main" also gives "Main".
    return trimBlanks(t.mid(1, close < 0 ? -1 : close - 1));
}

// Key and raw value of a key line, or nothing for a comment or a line without "=".
std::optional<std::pair<QByteArray, QByteArray>> keyValue(const QByteArray& text)
{
    const QByteArray t = trimBlanks(text);
    if (t.isEmpty() || t.startsWith(';'))
        return std::nullopt;
    // The key is trimmed but the value is left raw: readers trim it, and write keeps the key side
    // up to "=" as it stands.
    const qsizetype eq = text.indexOf('=');
    if (eq < 0)
        return std::nullopt;
    return std::make_pair(trimBlanks(text.left(eq)), text.mid(eq + 1));
}

struct Location {
    std::optional<size_t> section;   // index of the section line
    std::optional<size_t> key;       // index of the key line
    size_t lastContentInSection = 0; // last non-blank line of the section
};

Location locate(const std::vector<Line>& lines, const QString& section, const QString& key)
{
    Location loc;
    for (size_t i = 0; i < lines.size(); ++i) {
        // Stops at the first section line after the matching one, so a later section of the same
        // name is never searched; among keys, the first match counts.
        if (auto name = sectionName(lines[i].text)) {
            if (loc.section)
                break; // the section ended
            if (sameName(*name, section)) {
                loc.section = i;
                loc.lastContentInSection = i;
            }
            continue;
        }
        if (!loc.section)
            continue;
        if (!trimBlanks(lines[i].text).isEmpty())
            loc.lastContentInSection = i;
        if (!loc.key) {
            auto kv = keyValue(lines[i].text);
            if (kv && sameName(kv->first, key))
                loc.key = i;
        }
    }
    return loc;
}

std::optional<QByteArray> readWholeFile(const QString& path, bool& exists)
{
    QFile f(path);
    exists = f.exists();
    // A missing file reads as empty bytes, which write treats as a new file; an existing file that
    // cannot be opened or is too large gives nothing, which makes write refuse.
    if (!exists)
        return QByteArray();
    if (!f.open(QIODevice::ReadOnly) || f.size() > IniFile::kMaxFileSize)
        return std::nullopt;
    // One byte more than the limit shows a file that grew past it after the size check.
    QByteArray data = f.read(IniFile::kMaxFileSize + 1);
    if (data.size() > IniFile::kMaxFileSize || f.error() != QFileDevice::NoError)
        return std::nullopt;
    return data;
}

// Serialises writers of one settings file, in this process and in others. The lock lives in
// a file of its own because the settings file itself is replaced by every write.
class WriterLock {
public:
    explicit WriterLock(const QString& iniPath)
    {
        const QFileInfo info(iniPath);
        const QByteArray lockPath = QFile::encodeName(info.absolutePath() + QStringLiteral("/.")
                                                      + info.fileName() + QStringLiteral(".lock"));
        // The lock file ".name.lock" lies beside the settings file and is created with owner-only
        // rights; O_CLOEXEC keeps started programs from inheriting it.
        m_fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd >= 0) {
            // Waits for other writers, retrying when a signal interrupts the wait.
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) { }
        }
    }
    ~WriterLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // releases the lock
    }
    WriterLock(const WriterLock&) = delete;
    WriterLock& operator=(const WriterLock&) = delete;
    bool held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// A value is one line: a line break in it would turn the rest into keys of its own.
QByteArray oneLine(const QString& value)
{
    // Each CR and LF becomes a space, so "a\r\nb" is stored as "a  b".
    QString v = value;
    v.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return v.toUtf8();
}

} // namespace

IniFile::IniFile(QString path)
    : m_path(std::move(path))
{
}

QString IniFile::read(const QString& section, const QString& key) const
{
    bool exists = false;
    const std::optional<QByteArray> data = readWholeFile(m_path, exists);
    // An unreadable or oversized file reads as empty, the same as a missing key.
    if (!data)
        return {};
    return readFrom(*data, section, key);
}

QString IniFile::readFrom(const QByteArray& data, const QString& section, const QString& key)
{
    if (data.isEmpty() || data.size() > kMaxFileSize)
        return {};
    const std::vector<Line> lines = splitLines(data);
    const Location loc = locate(lines, section, key);
    if (!loc.key)
        return {};
    QByteArray value = trimBlanks(keyValue(lines[*loc.key].text)->second);
    // Removes one pair of matching quotes only: 'abc' gives abc, while "abc' stays as it is.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return QString::fromUtf8(value).left(kMaxValueLength);
}

QHash<QString, QString> IniFile::readSectionFrom(const QByteArray& data, const QString& section)
{
    QHash<QString, QString> values;
    if (data.isEmpty() || data.size() > kMaxFileSize)
        return values;
    const std::vector<Line> lines = splitLines(data);
    bool inside = false;
    for (const Line& line : lines) {
        if (auto name = sectionName(line.text)) {
            if (inside)
                break; // only the first matching section counts, as for read()
            inside = sameName(*name, section);
            continue;
        }
        if (!inside)
            continue;
        auto kv = keyValue(line.text);
        if (!kv)
            continue;
        // Lower-cased so callers look keys up without regard to case; of two keys differing only
        // in case the first wins, as in read().
        const QString key = QString::fromUtf8(kv->first).toLower();
        if (values.contains(key))
            continue; // the first key of a name counts
        QByteArray value = trimBlanks(kv->second);
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        values.insert(key, QString::fromUtf8(value).left(kMaxValueLength));
    }
    return values;
}

QByteArray IniFile::readAll() const
{
    bool exists = false;
    const std::optional<QByteArray> data = readWholeFile(m_path, exists);
    return data ? *data : QByteArray();
}

void IniFile::write(const QString& section, const QString& key, const QString& value) const
{
    const auto refuse = [this]() {
        throw EIniFileException(QStringLiteral("Unable to write to %1").arg(m_path));
    };

    // The lock is taken before the read, so the bytes read are those the previous writer
    // committed.
    WriterLock lock(m_path);
    if (!lock.held())
        refuse();

    bool exists = false;
    const std::optional<QByteArray> data = readWholeFile(m_path, exists);
    if (!data)
        refuse();

    std::vector<Line> lines = splitLines(*data);
    // New lines use the first line ending found in the file, LF for a new file or one without any
    // line end.
    QByteArray eol = "\n";
    for (const Line& l : lines) {
        if (!l.end.isEmpty()) {
            eol = l.end;
            break;
        }
    }

    const Location loc = locate(lines, section, key);
    if (loc.key) {
        Line& line = lines[*loc.key];
        const qsizetype eq = line.text.indexOf('=');
        // Keeps the text up to and including "=" so the key's spelling and spacing stay: "Key =
        // old" becomes "Key =new".
        line.text = line.text.left(eq + 1) + oneLine(value);
    } else {
        const Line keyLine { key.trimmed().toUtf8() + '=' + oneLine(value), eol };
        if (loc.section) {
            const size_t after = loc.lastContentInSection;
            // An unterminated last line gets a line end first, or the new key would join it.
            if (lines[after].end.isEmpty())
                lines[after].end = eol;
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(after + 1), keyLine);
        } else {
            if (!lines.empty() && lines.back().end.isEmpty())
                lines.back().end = eol;
            // A missing section is appended at the end of the file, followed by the key.
            lines.push_back({ '[' + section.trimmed().toUtf8() + ']', eol });
            lines.push_back(keyLine);
        }
    }

    QByteArray out;
    // Only a size estimate; out grows as needed.
    out.reserve(data->size() + value.size() + section.size() + key.size() + 8);
    for (const Line& l : lines)
        out += l.text + l.end;

    QSaveFile file(m_path);
    // QSaveFile writes a temporary file and renames it over the settings file only on commit, so
    // any failure leaves the old file whole.
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size() || !file.commit())
        refuse();
}
