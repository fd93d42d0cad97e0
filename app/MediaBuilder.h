#pragma once
// The screensaver and movie-program builder without its window: the build folder, the stub
// written out of the program's resources, thumbnails of the middle frame, the payload
// appended behind the stub, and the finished file put in its place. The builder window and
// `qmtool build` both run these steps; the window adds its dialogs and progress bar.
#include "app/ProjectFile.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>

enum class TBuildKind { Screensaver = 0, Program = 1, WebPage = 2 };

// The folder a build works in: <temp>/Quillmoor_Tmp/.
QString BuildFolder();

// Writes the resource :/<type>/<name> (looked up without regard to case) to `fileName`,
// created or replaced. False when the resource is missing or the file cannot be written.
bool SaveResource(const QString& type, const QString& name, const QString& fileName);

// ---- Thumbnails ----

inline constexpr int kThumbWidth = 64;
inline constexpr int kThumbHeight = 48;

// The frame a thumbnail shows: the middle one, t div 2 − 1 counted from 0, never below 0.
int ThumbnailFrame(int totalFrames);
// The 64 × 48 frame picture (a two-pixel border) the thumbnails are drawn on.
QImage ThumbnailFramePicture();
// The movie's middle frame scaled into the frame picture inside its border. A movie that
// cannot be read leaves the inside of the frame as it is.
QImage MakeBmpThumbnail(const QString& moviePath);
// Saves a picture as a 24-bit bitmap (64 × 48: 9270 bytes).
bool SaveBmp24(const QImage& picture, const QString& fileName);

// ---- Names of the finished file ----

// <folder>/<title>.scr; a title that is empty or names no file becomes "Quillmoor", and
// path delimiters in it become "_".
QString ScreensaverFileName(const QString& folder, const QString& title);
// The name chosen in the save dialog, with ".exe" appended unless it contains ".exe".
QString ProgramFileName(const QString& chosen);
// Suggested name of the program in the save dialog: the title as a file name.
QString SafeTitle(const QString& title);

// Copies the built file to `destination`, replacing what is there, and makes it executable.
// False with `error` set when the copy failed (nothing is left half-written).
bool CopyBuiltFile(const QString& built, const QString& destination, QString& error);

// ---- The build ----

class TPayloadBuild {
public:
    // `folder`: the build folder (with its delimiter); `project` must outlive the build.
    TPayloadBuild(const TMediaProject& project, TBuildKind kind, QString folder);

    TBuildKind Kind() const { return FKind; }
    const QString& Folder() const { return FFolder; }
    // Steps of the progress bar: n + 1 for a screensaver, 2n + 1 for a program, and one
    // more at the end.
    int ProgressMaximum() const;

    // Writes config.dat and (program) the thumbnails, and writes the stub out. False with
    // `error` set when the stub could not be written ("Error File!").
    bool Prepare(QString& error);
    // Appends the entries, the index and N to the stub copy, calling `step` for each
    // progress step. False with `error` set when a movie or thumbnail cannot be read or the
    // payload cannot be written; the stub copy is then incomplete and must not be used.
    bool AppendPayload(QString& error);
    // Removes the build folder.
    void Cleanup();

    QString StubFileName;
    QStringList PayloadIndex;
    // Called for each thumbnail made and each entry appended.
    std::function<void()> OnStep;
    // Called around the thumbnails (the window covers its preview meanwhile).
    std::function<void(bool started)> OnThumbnails;

private:
    void Step();
    bool AppendEntry(const QString& path, QString& error);

    const TMediaProject& FProject;
    TBuildKind FKind;
    QString FFolder;
};

// ---- Screensaver installation (xscreensaver) ----

// Registers a built screensaver with xscreensaver: the entry goes first in the "programs"
// list of its settings file, the mode becomes "one" with that entry selected. An entry
// for the same file is replaced, not added twice.
class TScreenSaverInstall {
public:
    // The settings file (~/.xscreensaver) and how programs are found and started; tests
    // replace them.
    QString ConfigPath;
    std::function<QString(const QString& program)> FindProgram;
    std::function<bool(const QString& program, const QStringList& args)> StartDetached;

    TScreenSaverInstall();

    // The settings program of the installed xscreensaver, or empty when there is none.
    QString SettingsProgram() const;
    // The new settings text: `current` (may be empty) with the entry for `fileName`.
    static QByteArray RegisterText(const QByteArray& current, const QString& title, const QString& fileName);
    // Writes the settings and starts the settings program. False with `error` when there is
    // no xscreensaver or the settings file cannot be written.
    bool Install(const QString& fileName, const QString& title, QString& error);
};

// Installs the screensaver at `fileName`; where no xscreensaver exists, says so and shows
// the file.
void InstallScreenSaver(const QString& fileName, const QString& title);
