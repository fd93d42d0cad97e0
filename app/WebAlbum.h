#pragma once
// The web album builder without its window: a folder with an index page of thumbnails
// (three to a row), one page per movie, the movies, the thumbnails and the page design's
// images, made from the templates and the image pack the program carries (resources of type
// "Txt"). The builder window and `qmtool build --kind web` both run it.
#include "app/ProjectFile.h"

#include <QImage>
#include <QString>

#include <functional>

inline constexpr int kJpgThumbWidth = 119;
inline constexpr int kJpgThumbHeight = 116;
// Characters of a movie's name shown under its thumbnail on the index page.
inline constexpr int kAlbumLabelLength = 36;

// Replaces the first occurrence of `placeholder` in `text` (case-sensitive, across line
// ends) by `value`; without one the text stays as it is.
void ReplaceFirst(const QString& placeholder, const QString& value, QString& text);

// The movie's middle frame filling a 119 × 116 picture; a movie that cannot be read gives a
// dark picture.
QImage MakeJpgThumbnail(const QString& moviePath);

// The label of a movie on the index page: its name without the last four characters, cut to
// the first 36 characters.
QString AlbumLabel(const QString& mediaName);

// Where the web player (ruffle.js and its files) is found beside the program or in the
// install folder; empty when there is none.
QString InstalledWebPlayer();

class TWebAlbumBuild {
public:
    // `project` must outlive the build.
    explicit TWebAlbumBuild(const TMediaProject& project);

    // The progress bar's scale: 4n. The build advances it 3n + 2 times.
    int ProgressMaximum() const { return 4 * FProject.Count(); }

    // Builds the album into `folder`. Files of the same names are replaced; numbered files of
    // an earlier, larger album stay. A page, the index page or a thumbnail that cannot be
    // written raises EFOpenError, which ends the build there (the temporary files are
    // removed all the same); a movie that cannot be copied or a picture that cannot be
    // unpacked is left out silently.
    void Build(const QString& folder);

    // The steps, each also usable alone (folders with their delimiter).
    // Writes i + "." + kind ("jpg": 119 × 116 at quality 100; "bmp": the framed 64 × 48
    // picture) for every movie i.
    void MakeThumbnails(const QString& folder, const QString& kind);
    // Copies movie i to folder + i + ".swf"; failures are skipped.
    void CopySwfFiles(const QString& folder);
    // Writes folder + i + ".htm" from the per-movie template file.
    void MakeSwfPages(const QString& folder, const QString& templateFile);
    // Fills folder + "Index.htm" in place with the options and the rows made from
    // folder + "Temp.txt".
    void MakeIndexPage(const QString& folder);

    // The web player folder copied into the album as webplayer/ (InstalledWebPlayer() by
    // default; empty: none).
    QString WebPlayerFolder;
    // Called for each progress step.
    std::function<void()> OnStep;
    // Called around the thumbnails (the window covers its preview meanwhile).
    std::function<void(bool started)> OnThumbnails;

private:
    void Step();

    const TMediaProject& FProject;
};
