#pragma once
// Pictures taken from the player's movie: the bitmap file every capture writes first, the
// name a saved picture gets, and the JPEG conversion.
#include <QString>

class QImage;

// The file the player's captures go through: "temp.bmp" in the temporary folder.
QString TempBitmapPath();

// Writes `image` as a Windows bitmap file; an existing file is replaced whole (never left
// half-written). Throws EFOpenError when the file cannot be written.
void SaveBitmapFile(const QImage& image, const QString& fileName);

// The name a picture chosen in the save dialog is written to: the file-name part lower-cased
// (the folder keeps its case: on Linux another case is another folder), then ".jpg" (JPEG)
// or ".bmp" appended unless the name already ends so. "Shot" gives "shot.jpg", "shot.jpeg"
// gives "shot.jpeg.jpg".
QString CaptureSaveName(const QString& chosen, bool jpeg);

// Converts a bitmap file to a JPEG file of the best quality (100). Throws EFOpenError when
// the bitmap cannot be read or the JPEG cannot be written; no partial JPEG is left behind.
void BmpToJpeg(const QString& bitmapFile, const QString& jpegFile);
