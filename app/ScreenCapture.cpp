/*
 * Writes and converts the player's capture pictures. writeImage is the one writer behind both the
 * bitmap and the JPEG output. It goes through QSaveFile, so a target file is either replaced whole
 * or left as it was. BmpToJpeg reads the bitmap back, checks the size from its header and only
 * then decodes it.
 */
#include "app/ScreenCapture.h"

#include "shared/Errors.h"
#include "shared/Share.h"

#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>

namespace {

// A captured picture is the size of a window; a bitmap file claiming more is not ours.
constexpr int kMaxPictureSide = 32768;

void writeImage(const QImage& image, const QString& fileName, const char* format, int quality)
{
    QSaveFile file(fileName);
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok) {
        QImageWriter writer(&file, format);
        // -1 leaves the writer's default; bitmaps take no quality setting.
        if (quality >= 0)
            writer.setQuality(quality);
        ok = writer.write(image);
    }
    if (!ok || !file.commit()) {
        // The temporary file is dropped before throwing.
        file.cancelWriting();
        throw EFOpenError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString()));
    }
}

} // namespace

QString TempBitmapPath()
{
    return GetTempDir() + QStringLiteral("temp.bmp");
}

void SaveBitmapFile(const QImage& image, const QString& fileName)
{
    writeImage(image, fileName, "BMP", -1);
}

QString CaptureSaveName(const QString& chosen, bool jpeg)
{
    const int slash = chosen.lastIndexOf(QLatin1Char('/'));
    // Without a slash, left(0) is empty and the whole name is lower-cased. "/Pics/Shot.JPG" gives
    // "/Pics/shot.jpg", which already ends in ".jpg" and gets nothing appended.
    QString name = chosen.left(slash + 1) + chosen.mid(slash + 1).toLower();
    const QString extension = jpeg ? QStringLiteral(".jpg") : QStringLiteral(".bmp");
    if (!name.endsWith(extension))
        name += extension;
    return name;
}

void BmpToJpeg(const QString& bitmapFile, const QString& jpegFile)
{
    QImageReader reader(bitmapFile, "BMP");
    // size() reads only the header, so an oversized picture is refused before any pixel memory is
    // allocated.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxPictureSide || size.height() > kMaxPictureSide)
        throw EFOpenError(QStringLiteral("Cannot read the picture \"%1\".").arg(bitmapFile));
    const QImage image = reader.read();
    if (image.isNull())
        throw EFOpenError(QStringLiteral("Cannot read the picture \"%1\". %2").arg(bitmapFile, reader.errorString()));
    writeImage(image, jpegFile, "JPEG", 100);
}
