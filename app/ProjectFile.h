#pragma once
// The builder's list of movies with its four option texts, and the project file (.qmp) that
// keeps them. The same writer makes "config.dat", the list a built screensaver or movie
// program carries: the project layout with movie names instead of paths.
//
//   [Media]            every line ends with CR LF, no blank lines
//   Number=<n>
//   Item<i>=<path>     (config.dat: the file name without its last four characters)
//   [Option]
//   Title=… Author=… WebSite=… Copyright=…   (trimmed, always written)
#include <QByteArray>
#include <QString>
#include <QStringList>

struct TMediaOptions {
    QString Title;
    QString Author;
    QString WebSite;
    QString Copyright;
};

// The last path component of `path`.
QString MediaFileName(const QString& path);
// `name` without its last four characters (the ".swf" of a movie, whatever they are).
QString WithoutExtension4(const QString& name);
// `name` with `extension` (".qmp", ".exe") appended unless its lower-case form contains
// the extension anywhere.
QString WithExtensionUnlessPresent(const QString& name, const QString& extension);
// ASCII letters A–Z folded to lower case, nothing else.
QString AsciiLower(const QString& text);

// What a project file holds, as read back.
struct TProjectFileContent {
    bool Loaded = false; // false: "Number" missing, not a number, 0 or negative
    QStringList Items;
    TMediaOptions Options;
};

// Reads a project file by the INI rules of the settings file; a missing or unreadable file
// reads as one without keys.
TProjectFileContent ReadProjectFile(const QString& fileName);

class TMediaProject {
public:
    static constexpr int kMaxItems = 10000;

    QStringList MediaPaths; // full paths, in list order
    QStringList MediaNames; // their file names, same order
    TMediaOptions Options;

    int Count() const { return int(MediaPaths.size()); }

    // Appends the movie unless its path is listed already (ASCII letters compared without
    // regard to case). True when it was added.
    bool AddSwfFile(const QString& path);
    void Remove(int index);
    void Swap(int a, int b);
    void Clear();

    // The file's text in the project or the payload variant.
    QByteArray ProjectText(bool payloadVariant) const;
    // Writes the file whole or not at all; throws EFOpenError when it cannot be written.
    void WriteProjectFile(const QString& fileName, bool payloadVariant) const;
    // Merges a project file: its movies are appended through AddSwfFile (`added` gets
    // each path that was new), its options replace the current ones. Nothing at all changes
    // when the file lists no movies. Returns whether it was merged.
    bool LoadProjectFile(const QString& fileName, QStringList* added = nullptr);
};
