#pragma once
// The files through which a web page capture reaches the download selection dialog of the
// dialog library: the download folder in the temporary folder, its list of downloaded files,
// its list of links, and the capture window's address history. All are text files of one
// entry per line, each line ended by CR LF; readers accept CR LF, LF or CR.
#include <QString>
#include <QStringList>

// GetTempDir() + "SwfTmpDirecty" + delimiter.
QString DownloadFolder();
// Name of the list of downloaded files, in the download folder.
QString DownloadListFileName();     // "SwfTmpFile.dat"
// Name of the list of links to download, in the download folder.
QString LinkListFileName();         // "http.txt"
// Name of the address history, in the temporary folder itself.
QString AddressHistoryFileName();   // "QuillmoorTmp.dat"

// A list file larger than this is read only up to this size.
constexpr qint64 kMaxTextListBytes = 16 * 1024 * 1024;

// True when `folder` is the download folder or lies inside it: files saved there are lost
// when the download folder is deleted.
bool InsideDownloadFolder(const QString& folder);

// The lines of a text file, empty lines left out; a missing or unreadable file gives none.
QStringList ReadTextLines(const QString& path);
// Writes every entry as one line ended by CR LF. The new file replaces the old one only
// when it was written whole. False when it could not be written.
bool WriteTextLines(const QString& path, const QStringList& lines);

// Copies `source` over `target`; the target is replaced only by a whole copy. False when
// the source cannot be read or the target cannot be written.
bool CopyReplacing(const QString& source, const QString& target);

// How many recent save folders are kept: [Finished] Number, 5 when missing or empty. Throws
// EConvertError when it is not a whole number of at least 1.
int RecentFolderCount();

// Saving into `folder`: [SaveFile] SavePath := folder, and the folder moves to the front of
// the recent save folders. [Finished] Number must be missing, empty or a whole number of
// at least 1; otherwise EConvertError is thrown before anything is written.
void RememberSaveFolder(const QString& folder);
