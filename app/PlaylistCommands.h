#pragma once
// The player's commands on its playlist that are not playback itself: adding files and
// folders, dropped paths, and the per-file commands on the highlighted entry (delete from
// disk, rename, copy to a folder, the properties report). No window of its own: dialogs go
// through prompts(), so tests drive every command with a scripted Prompts.
#include "app/PlaybackSession.h"
#include "app/Playlist.h"

#include <QString>
#include <QStringList>

class QWidget;

class PlaylistCommands {
public:
    PlaylistCommands(Playlist& playlist, PlaybackSession& playback, MovieControl& control,
                     QWidget* dialogParent = nullptr);

    // ---- Adding entries; each returns whether the list grew ----
    // The open dialog (several files at once).
    bool AddFiles();
    // The folder dialog: the .swf files directly inside the chosen folder.
    bool AddFolder();
    // Dropped paths: .swf files, and the .swf files of dropped folders; anything else is skipped.
    bool AddDropped(const QStringList& droppedPaths);

    // ---- The highlighted entry; nothing happens when none is highlighted ----
    // Deletes the file without asking and takes the entry off the list; the next entry by the
    // play order starts 10 ms later. Returns whether the list changed.
    bool DeleteHighlighted();
    // Asks for the new name (without ".swf") and renames the file in its folder. Returns
    // whether the entry's name changed.
    bool RenameHighlighted();
    // Copies the file into a chosen folder under its own name, replacing a file of that name.
    void CopyHighlightedTo();
    // Plays the entry and shows the report of its header.
    void ShowProperties();

    // Unloads the movie and returns the checked entries in list order (for the builder).
    QStringList TakeCheckedForBuilder();

    // The nine-line report of a movie's header; `wholeFrameRate` gives the playing time.
    static QString PropertiesReport(const QString& fileName, const SwfHeaderTexts& header, int wholeFrameRate);

private:
    bool HasHighlighted() const;
    void UnloadMovie();

    Playlist& m_playlist;
    PlaybackSession& m_playback;
    MovieControl& m_control;
    QWidget* m_parent;
};
