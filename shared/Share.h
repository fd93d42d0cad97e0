#pragma once
// Folders, settings, message boxes, shell operations and text formatters used by both the
// program and the dialog library. The functions keep no state: each call works on the file
// system or the settings file directly.
#include <QString>
#include <QStringList>

class QWidget;

// The application title used in captions of questions and error boxes.
QString AppTitle();
// The program's home page: its own guide, help.html in the program folder, as a file address.
// Quillmoor has no web site, so everything that names a home page opens the guide.
QString HomePageUrl();

// ---- Folders (every folder returned ends with the path delimiter) ----

// Folder of the running executable (the process's own, also inside the dialog library).
QString GetAppPath();
// The install folder from the installation record, else GetAppPath().
QString GetInstallPath();
// The program's per-user data folder (~/.local/share/Quillmoor/).
QString GetSystemPath();
// The user's temporary folder.
QString GetTempDir();
// The text unchanged when it ends with the delimiter, else with one delimiter appended.
QString AddBackslash(const QString& path);

// The installation records GetInstallPath reads ([My Program] InstallPath=…), in order: the
// user's own ($XDG_CONFIG_HOME/Quillmoor/install.ini, written by an install into a folder of
// the user's) and the system's (/etc/xdg/Quillmoor/install.ini). A record naming a folder
// that no longer holds the program is passed over.
QStringList InstallRecordPaths();
// The system's record.
QString InstallRecordPath();
// Tests point the records elsewhere; an empty list (or text) restores the usual places.
void SetInstallRecordPaths(const QStringList& iniPaths);
void SetInstallRecordPath(const QString& iniPath);
// The program's file name in its install folder.
QString ProgramFileName();

// ---- Settings file ----

// "config.ini" beside the program when the program's folder is writable by this user (a build
// tree, a portable copy, an install into the user's own folder); otherwise the per-user
// `userConfigFolder`/config.ini, so that an installation in /opt or /usr gives every user a
// settings file of their own. The folder the system's installation record names
// (`systemInstallFolder`) is always such an installation, also for the administrator who
// could write to it. The writer's lock and temporary files live beside the resolved file.
QString ResolveConfigPath(const QString& programFolder, const QString& userConfigFolder,
                          const QString& systemInstallFolder = QString());
// $XDG_CONFIG_HOME/Quillmoor/ (by default ~/.config/Quillmoor/).
QString UserConfigFolder();
// True when this user may create files in the folder. Only the permission bits count (and a
// read-only mount): an administrator's override does not make a read-only folder writable.
bool FolderWritable(const QString& folder);

// The path of the settings file that every reader and writer uses: ResolveConfigPath of the
// program folder, UserConfigFolder() and the folder of the system's installation record. Tests may point it elsewhere; an empty text restores
// the resolved path.
QString ConfigPath();
void SetConfigPathForTesting(const QString& path);

QString ReadConfig(const QString& section, const QString& key);
// Throws EIniFileException("Unable to write to <path>") when the write is refused.
void WriteConfig(const QString& section, const QString& key, const QString& value);

// Moves `folder` to the front of the recent save folders ([Finished] Number / Item0…)
// of the settings file at `iniPath`.
void UpdateRecentFolders(const QString& iniPath, const QString& folder);

// ---- Message boxes (through prompts()) ----

// kind 1: an error captioned with the application title, 2: "Warning", 3: "Information";
// any other kind shows nothing.
void ShowMsg(int kind, const QString& message);
// True when the file does not exist or the user did not answer No to replacing it.
bool ConfirmReplace(const QString& fileName);

// ---- Shell ----

// Opens a file, folder or address with the desktop's handler; the result is ignored.
void ShellOpen(QWidget* window, const QString& target);
// Shows the file selected in the file manager (or opens its folder); the result is ignored.
void SelectInExplorer(const QString& fileName);
// Deletes the folder with everything in it. True only when it existed and is gone.
bool DeleteDir(const QString& folder);
// Creates the folder's last level when missing; a missing parent makes it do nothing.
void EnsureDir(const QString& folder);

// ---- Sizes and durations ----

// Size of the file in bytes; throws EFOpenError when it cannot be opened.
qint64 FileSizeOf(const QString& fileName);
QString FileSizeText(const QString& fileName);
// "1KB" up to 1023 bytes, "<n>KB" below 1 MiB, "<m>MB" with one decimal above.
QString FormatSize(qint64 bytes);
// "h:m:s" without leading zeros.
QString FormatDuration(qint64 seconds);

// A whole decimal number with an optional sign and blanks around it; anything else throws
// EConvertError("'<text>' is not a valid integer value").
int StrToInt(const QString& text);
// StrToInt for settings that have a default: `fallback` when the text is empty or not a
// whole decimal number.
int StrToIntDef(const QString& text, int fallback);

// ---- Ordering of file names ----

// Case-insensitive natural order, as file managers list names: runs of digits compare by
// their value ("movie_9" before "movie_10"), letters without regard to case ("Movie_2"
// before "movie_9"). Names equal but for case or leading zeros get a fixed order.
// Negative, zero or positive like QString::compare.
int NaturalCompare(const QString& a, const QString& b);
// Sorts the names (or paths) in NaturalCompare order.
void SortNatural(QStringList& names);
