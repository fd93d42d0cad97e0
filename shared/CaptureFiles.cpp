/*
 * Names the capture's download folder and list files, and gives the helpers that read, write and
 * copy those files and keep the recent save folders. List files are written and copies made
 * through QSaveFile, so a failure leaves the old target in place. RememberSaveFolder checks the
 * recent-folder count before it writes anything.
 */
#include "shared/CaptureFiles.h"

#include "shared/Errors.h"
#include "shared/Share.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

QString DownloadFolder()
{
    return AddBackslash(GetTempDir() + QStringLiteral("SwfTmpDirecty"));
}

QString DownloadListFileName()
{
    return QStringLiteral("SwfTmpFile.dat");
}

QString LinkListFileName()
{
    return QStringLiteral("http.txt");
}

QString AddressHistoryFileName()
{
    return QStringLiteral("QuillmoorTmp.dat");
}

bool InsideDownloadFolder(const QString& folder)
{
    const QString download = QDir::cleanPath(QFileInfo(DownloadFolder()).absoluteFilePath());
    const QString target = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    // The "/" keeps a sibling such as /tmp/SwfTmpDirectyOld from counting as inside
    // /tmp/SwfTmpDirecty; cleanPath has already dropped the download folder's own trailing
    // delimiter.
    return target == download || target.startsWith(download + QLatin1Char('/'));
}

QStringList ReadTextLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.read(kMaxTextListBytes);
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    // Runs one step past the end so an unterminated last line is flushed; i > start drops empty
    // lines, and CR LF counts as one break, so "a\r\n\r\nb" gives "a" and "b".
    for (qsizetype i = 0; i <= n; ++i) {
        if (i < n && bytes[i] != '\r' && bytes[i] != '\n')
            continue;
        if (i > start)
            lines << QString::fromUtf8(bytes.constData() + start, i - start);
        if (i + 1 < n && bytes[i] == '\r' && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    return lines;
}

bool WriteTextLines(const QString& path, const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toUtf8() + "\r\n";
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool CopyReplacing(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    QByteArray chunk;
    // An empty chunk ends the loop both at end of file and on a read error, which the check below
    // tells apart.
    while (!(chunk = in.read(1 << 20)).isEmpty()) {
        if (out.write(chunk) != chunk.size()) {
            out.cancelWriting();
            return false;
        }
    }
    if (in.error() != QFileDevice::NoError) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

int RecentFolderCount()
{
    const QString number = ReadConfig(QStringLiteral("Finished"), QStringLiteral("Number"));
    if (number.isEmpty())
        return 5;
    const int count = StrToInt(number);
    if (count < 1)
        throw EConvertError(QStringLiteral("The number of recent save folders ([Finished] Number) must be at least 1, not %1")
                                .arg(number));
    return count;
}

void RememberSaveFolder(const QString& folder)
{
    // Called for its check only; the count itself is not used here.
    RecentFolderCount(); // a count that is no count stops before anything is written
    WriteConfig(QStringLiteral("SaveFile"), QStringLiteral("SavePath"), folder);
    UpdateRecentFolders(ConfigPath(), folder);
}
