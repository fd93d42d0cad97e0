/*
 * Builds a web album folder in a fixed order: JPEG thumbnails into smallImages, the movies into
 * swf, one page per movie into html, the index page, the unpacked design images into Images, and
 * finally the web player folder when one is present. Each per-movie loop and the two closing
 * stages call Step, which forwards to OnStep for the progress bar. The templates come from the
 * program's "Txt" resources and are written into the album first. Only then do the steps read them
 * back through LoadText. TTemporaryFiles removes those intermediate files however Build ends.
 */
#include "app/WebAlbum.h"

#include "app/MediaBuilder.h"
#include "shared/Errors.h"
#include "shared/Share.h"
#include "shared/kvZipUnit.h"
#include "swf/player/Player.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QSaveFile>

namespace {

// Templates are a few kilobytes; anything far larger is not one of ours.
constexpr qint64 kMaxTemplateSize = 16 * 1024 * 1024;
// Ends index rows whose template text does not already end in a newline.
const QString kCrLf = QStringLiteral("\r\n");

QString LoadText(const QString& fileName)
{
    QFile in(fileName);
    if (!in.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(QDir::toNativeSeparators(fileName), in.errorString()));
    // The size is checked before reading, and read() is also capped, so at most kMaxTemplateSize
    // bytes are ever decoded as UTF-8.
    if (in.size() > kMaxTemplateSize)
        throw EFOpenError(QStringLiteral("\"%1\" is too large for a page template.").arg(QDir::toNativeSeparators(fileName)));
    return QString::fromUtf8(in.read(kMaxTemplateSize));
}

void SaveText(const QString& fileName, const QString& text)
{
    // QSaveFile writes to a temporary file and replaces the target only at commit(), so a failed
    // write leaves any earlier file untouched.
    QSaveFile out(fileName);
    const QByteArray bytes = text.toUtf8();
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw EFOpenError(QStringLiteral("Cannot create file \"%1\". %2").arg(QDir::toNativeSeparators(fileName), out.errorString()));
}

// Copies a file over whatever stands at `to`; false when it could not be copied.
bool CopyReplacing(const QString& from, const QString& to)
{
    // QFile::copy does not overwrite an existing file, so the target is removed first; if that
    // removal fails, the copy fails too and the function returns false.
    QFile::remove(to);
    return QFile::copy(from, to);
}

void CopyFolder(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    // The target root is made before iterating, so even an empty source folder gives an empty
    // target folder.
    QDir().mkpath(to);
    const QDir base(from);
    while (it.hasNext()) {
        const QString path = it.next();
        // The path relative to `from` is rebuilt under `to`: from "/p/webplayer" and path
        // "/p/webplayer/a/b.js" the target gets "a/b.js". A file that cannot be copied is skipped.
        const QString target = AddBackslash(to) + base.relativeFilePath(path);
        if (it.fileInfo().isDir())
            QDir().mkpath(target);
        else
            CopyReplacing(path, target);
    }
}

// Removes the build's temporary files when the build ends, however it ends.
struct TTemporaryFiles {
    QStringList Names;
    // Runs on a normal return and during exception unwinding alike; a name with no file behind it
    // is simply not removed.
    ~TTemporaryFiles()
    {
        for (const QString& name : Names)
            QFile::remove(name);
    }
};

} // namespace

void ReplaceFirst(const QString& placeholder, const QString& value, QString& text)
{
    // indexOf of an empty string matches at 0, which would insert the value at the front; the
    // guard leaves the text unchanged instead.
    if (placeholder.isEmpty())
        return;
    const qsizetype at = text.indexOf(placeholder);
    if (at >= 0)
        text.replace(at, placeholder.size(), value);
}

QString AlbumLabel(const QString& mediaName)
{
    QString label = WithoutExtension4(mediaName);
    if (label.size() > kAlbumLabelLength) {
        // A 40-character label is cut to 36; if unit 35 is a high surrogate, only 35 are kept, so
        // the pair is not split.
        int keep = kAlbumLabelLength;
        // Never leave half of a character that takes two UTF-16 units.
        if (label.at(keep - 1).isHighSurrogate())
            --keep;
        label.truncate(keep);
    }
    return label;
}

QImage MakeJpgThumbnail(const QString& moviePath)
{
    QImage thumb(kJpgThumbWidth, kJpgThumbHeight, QImage::Format_RGB32);
    // The dark fill is what an unreadable movie returns, since the early return below skips the
    // drawing.
    thumb.fill(QColor(0x0f, 0x2b, 0x3e));
    swf::Player player;
    if (!player.load(moviePath))
        return thumb;
    player.play();
    player.gotoFrame(ThumbnailFrame(player.totalFrames()));
    const QImage frame = player.renderFrame(QSize(kJpgThumbWidth, kJpgThumbHeight));
    QPainter painter(&thumb);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The rendered frame is scaled into the whole thumbnail rectangle, with smooth filtering.
    painter.drawImage(thumb.rect(), frame);
    return thumb;
}

QString InstalledWebPlayer()
{
    // The program folder is tried before the install folder; the first one holding
    // webplayer/ruffle.js wins.
    for (const QString& base : { GetAppPath(), GetInstallPath() }) {
        const QString folder = base + QStringLiteral("webplayer");
        if (QFileInfo(folder + QStringLiteral("/ruffle.js")).isFile())
            return folder;
    }
    return {};
}

// The player folder is looked up once, here; a caller may change WebPlayerFolder before Build.
TWebAlbumBuild::TWebAlbumBuild(const TMediaProject& project)
    : WebPlayerFolder(InstalledWebPlayer())
    , FProject(project)
{
}

void TWebAlbumBuild::Step()
{
    if (OnStep)
        OnStep();
}

void TWebAlbumBuild::MakeThumbnails(const QString& folder, const QString& kind)
{
    const QString dir = AddBackslash(folder);
    // Only "bmp" in any letter case selects the bitmap path; any other kind writes JPEG data under
    // that extension.
    const bool bmp = kind.compare(QLatin1String("bmp"), Qt::CaseInsensitive) == 0;
    if (OnThumbnails)
        OnThumbnails(true);
    // The guard calls OnThumbnails(false) when the function leaves, so the caller gets the end
    // signal even when a thumbnail throws.
    struct Done {
        const std::function<void(bool)>& f;
        ~Done() { if (f) f(false); }
    } done { OnThumbnails };
    for (int i = 0; i < FProject.Count(); ++i) {
        // The file name is the movie's index plus the kind: movie 2 with "jpg" gives "2.jpg".
        const QString name = dir + QString::number(i) + QLatin1Char('.') + kind;
        bool written;
        if (bmp) {
            written = SaveBmp24(MakeBmpThumbnail(FProject.MediaPaths[i]), name);
        } else {
            QSaveFile out(name);
            // Short-circuiting saves only into an opened file and commits only after a successful
            // save; an uncommitted QSaveFile discards its data.
            written = out.open(QIODevice::WriteOnly)
                && MakeJpgThumbnail(FProject.MediaPaths[i]).save(&out, "JPG", 100) && out.commit();
        }
        // The throw comes before Step, so the progress stops at the failed item.
        if (!written)
            throw EFOpenError(QStringLiteral("Cannot create file \"%1\".").arg(QDir::toNativeSeparators(name)));
        Step();
    }
}

void TWebAlbumBuild::CopySwfFiles(const QString& folder)
{
    const QString dir = AddBackslash(folder);
    for (int i = 0; i < FProject.Count(); ++i) {
        // The copy result is ignored, but Step still runs, so the step count stays 3n + 2.
        CopyReplacing(FProject.MediaPaths[i], dir + QString::number(i) + QStringLiteral(".swf"));
        Step();
    }
}

void TWebAlbumBuild::MakeSwfPages(const QString& folder, const QString& templateFile)
{
    const QString dir = AddBackslash(folder);
    const TMediaOptions& o = FProject.Options;
    for (int i = 0; i < FProject.Count(); ++i) {
        // The template is reloaded for each movie because the replacements consume the
        // placeholders in the text.
        QString page = LoadText(templateFile);
        ReplaceFirst(QStringLiteral("{swftitle}"), WithoutExtension4(FProject.MediaNames[i]), page);
        ReplaceFirst(QStringLiteral("{homepage}"), o.WebSite.trimmed(), page);
        ReplaceFirst(QStringLiteral("{copyright}"), o.Copyright.trimmed(), page);
        // "{swf}" is replaced at every occurrence; every other placeholder only at its first.
        page.replace(QStringLiteral("{swf}"), QString::number(i) + QStringLiteral(".swf"));
        ReplaceFirst(QStringLiteral("#url"), o.WebSite.trimmed(), page);
        SaveText(dir + QString::number(i) + QStringLiteral(".htm"), page);
        Step();
    }
}

void TWebAlbumBuild::MakeIndexPage(const QString& folder)
{
    const QString dir = AddBackslash(folder);
    const QString indexName = dir + QStringLiteral("Index.htm");
    const TMediaOptions& o = FProject.Options;
    // Index.htm is read from the album folder itself, so it must have been written there before
    // this call.
    QString text = LoadText(indexName);
    ReplaceFirst(QStringLiteral("{homepage}"), o.WebSite.trimmed(), text);
    ReplaceFirst(QStringLiteral("{author}"), o.Author.trimmed(), text);
    ReplaceFirst(QStringLiteral("{title}"), o.Title.trimmed(), text);
    ReplaceFirst(QStringLiteral("{copyright}"), o.Copyright.trimmed(), text);
    ReplaceFirst(QStringLiteral("#url"), o.WebSite.trimmed(), text);

    const QString begin = QStringLiteral("<!--Image_begin-->");
    const QString end = QStringLiteral("<!--Image_end-->");
    const qsizetype beginAt = text.indexOf(begin);
    const qsizetype endAt = text.indexOf(end);
    // Without a begin marker the whole text becomes the head. The begin marker itself is dropped,
    // while the tail keeps the end marker.
    const QString head = beginAt >= 0 ? text.left(beginAt) : text;
    const QString tail = endAt >= 0 ? text.mid(endAt) : QString();

    const int n = FProject.Count();
    // This rounds up to whole rows: 7 movies give 2 + 1 = 3 rows, 6 give 2, and 0 give none, which
    // leaves an empty body.
    const int rows = n / 3 + (n % 3 != 0 ? 1 : 0);
    QString body;
    for (int r = 0; r < rows; ++r) {
        // Each row starts from a fresh copy of Temp.txt, and each cell fills the next first
        // occurrence of its placeholders. In a short last row the remaining cells keep the
        // template's placeholders.
        QString row = LoadText(dir + QStringLiteral("Temp.txt"));
        for (int k = 0; k < 3 && 3 * r + k < n; ++k) {
            const int i = 3 * r + k;
            const QString number = QString::number(i);
            ReplaceFirst(QStringLiteral("{none}"), AlbumLabel(FProject.MediaNames[i]), row);
            ReplaceFirst(QStringLiteral("#htm"), QStringLiteral("html/") + number + QStringLiteral(".htm"), row);
            ReplaceFirst(QStringLiteral("Images/NoImg.gif"), QStringLiteral("smallImages/") + number + QStringLiteral(".jpg"), row);
        }
        // The CR LF keeps consecutive rows from running together on one line.
        if (!row.endsWith(QLatin1Char('\n')))
            row += kCrLf;
        body += row;
    }
    SaveText(indexName, head + body + tail);
}

void TWebAlbumBuild::Build(const QString& folder)
{
    const QString d = AddBackslash(folder);
    const QString txt = QStringLiteral("Txt");
    // The names are registered before any file is made, so a throw at any later step still removes
    // them.
    TTemporaryFiles temporary;
    temporary.Names = QStringList { d + QStringLiteral("Images.tmp"), d + QStringLiteral("html/Tmp.htm"),
                                    d + QStringLiteral("Temp.txt") };

    EnsureDir(d + QStringLiteral("smallImages"));
    MakeThumbnails(d + QStringLiteral("smallImages/"), QStringLiteral("jpg"));

    EnsureDir(d + QStringLiteral("swf"));
    CopySwfFiles(d + QStringLiteral("swf/"));

    EnsureDir(d + QStringLiteral("html"));
    // The per-movie template is saved as html/Tmp.htm, which MakeSwfPages then reads for every
    // page.
    SaveResource(txt, QStringLiteral("Index0"), d + QStringLiteral("html/Tmp.htm"));
    MakeSwfPages(d + QStringLiteral("html/"), d + QStringLiteral("html/Tmp.htm"));

    SaveResource(txt, QStringLiteral("Index"), d + QStringLiteral("Index.htm"));
    SaveResource(txt, QStringLiteral("Temp"), d + QStringLiteral("Temp.txt"));
    MakeIndexPage(d);
    // This is one step for the whole index page; the image pack below adds the second closing
    // step.
    Step();

    EnsureDir(d + QStringLiteral("Images"));
    SaveResource(txt, QStringLiteral("Image"), d + QStringLiteral("Images.tmp"));
    UnpackArchive(d + QStringLiteral("Images.tmp"), d + QStringLiteral("Images/"));
    Step();

    // Browsers without a Flash plug-in play the pages' movies with the web player.
    if (!WebPlayerFolder.isEmpty() && QFileInfo(WebPlayerFolder + QStringLiteral("/ruffle.js")).isFile())
        CopyFolder(WebPlayerFolder, d + QStringLiteral("webplayer"));
}
