#include "app/PlaylistCommands.h"

#include "app/SwfFiles.h"
#include "control/ShockwaveFlash.h"
#include "shared/Prompts.h"
#include "shared/Share.h"

#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>

namespace {

const QString kSwfExtension = QStringLiteral(".swf");

QString fileNamePart(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// Renames `from` to `to`, replacing a file at `to` in one step (the user agreed to that).
bool renameReplacing(const QString& from, const QString& to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Keeps a flag off while a command runs and switches it on again however the command ends.
class PollingPause {
public:
    explicit PollingPause(PlaybackSession& playback)
        : m_playback(playback)
    {
        m_playback.SetPositionPolling(false);
    }
    ~PollingPause() { m_playback.SetPositionPolling(true); }
    PollingPause(const PollingPause&) = delete;
    PollingPause& operator=(const PollingPause&) = delete;

private:
    PlaybackSession& m_playback;
};

} // namespace

PlaylistCommands::PlaylistCommands(Playlist& playlist, PlaybackSession& playback, MovieControl& control,
                                   QWidget* dialogParent)
    : m_playlist(playlist)
    , m_playback(playback)
    , m_control(control)
    , m_parent(dialogParent)
{
}

bool PlaylistCommands::HasHighlighted() const
{
    const int index = m_playlist.highlighted();
    return index >= 0 && index < m_playlist.count();
}

void PlaylistCommands::UnloadMovie()
{
    // The control lets go of the file it holds, so that it can be deleted or renamed.
    m_control.setMovie(TShockwaveFlash::UnloadPath());
}

// ---- Adding entries ----

bool PlaylistCommands::AddFiles()
{
    const QStringList chosen = prompts().openFiles(m_parent, QStringLiteral("Open"), QString(),
                                                   QStringLiteral("Swf Flash (*.swf)"), true);
    if (chosen.isEmpty())
        return false;
    m_playlist.Append(chosen);
    return true;
}

bool PlaylistCommands::AddFolder()
{
    const QString folder = prompts().chooseFolder(m_parent, QStringLiteral("Select Folder"), QString());
    if (folder.isEmpty())
        return false;
    QStringList files;
    GetSwfFiles(folder, files);
    m_playlist.Append(files);
    return !files.isEmpty();
}

bool PlaylistCommands::AddDropped(const QStringList& droppedPaths)
{
    const QStringList files = CollectDroppedSwfFiles(droppedPaths);
    if (files.isEmpty())
        return false;
    m_playlist.Append(files);
    return true;
}

// ---- Per-file commands ----

bool PlaylistCommands::DeleteHighlighted()
{
    if (!HasHighlighted())
        return false;
    const int index = m_playlist.highlighted();
    const QString path = m_playlist.FullPath(index);
    PollingPause pause(m_playback);
    UnloadMovie();
    if (QFileInfo::exists(path) && !QFile::remove(path)) {
        // The entry stays with its file; the movie that played starts again.
        ShowMsg(1, QStringLiteral("Cannot delete %1").arg(path));
        m_playlist.PlayItem(m_playlist.currentIndex());
        return false;
    }
    const int current = m_playlist.currentIndex();
    m_playlist.RemoveEntry(index);
    // The entries behind the deleted one moved up by one: the current index follows its
    // entry, and after the current entry itself the one that followed it comes next.
    if (index < current)
        m_playlist.setCurrentIndex(current - 1);
    else if (index == current && Playlist::StoredOrder() == Playlist::Sequential)
        m_playlist.setCurrentIndex(current - 1);
    // The end-of-movie step, 10 ms from now. Its own one-shot: the position poll, which
    // cancels an end step while a movie is not near its end, must not cancel this one.
    QTimer::singleShot(PlaybackSession::kEndTimerMilliseconds, &m_playback,
                       [&playback = m_playback] { playback.EndOfMovie(); });
    return true;
}

bool PlaylistCommands::RenameHighlighted()
{
    if (!HasHighlighted())
        return false;
    const int index = m_playlist.highlighted();
    PollingPause pause(m_playback);
    const Playlist::Entry entry = m_playlist.entry(index);
    const QString oldPath = m_playlist.FullPath(index);
    const QString defaultName = entry.name.left(qMax<qsizetype>(0, entry.name.size() - 4));
    QString answer = defaultName;
    if (!prompts().inputBox(m_parent, QStringLiteral("Input window"), QStringLiteral("Please Input the new filename:"),
                            answer))
        answer = defaultName; // cancelled: the name stays, its extension written as ".swf"
    bool renamed = false;
    if (!answer.trimmed().isEmpty()) {
        if (answer.contains(QLatin1Char('/')) || answer.contains(QChar(0))) {
            ShowMsg(2, QStringLiteral("A file name cannot contain \"/\"."));
            return false;
        }
        const QString newPath = AddBackslash(entry.folder) + answer + kSwfExtension;
        // Another file of that name is replaced only when the user agrees.
        if (newPath != oldPath && QFileInfo::exists(newPath) && !ConfirmReplace(newPath))
            return false;
        UnloadMovie();
        if (newPath == oldPath || renameReplacing(oldPath, newPath)) {
            m_playlist.RenameEntry(index, fileNamePart(newPath));
            renamed = newPath != oldPath;
        } else {
            ShowMsg(1, QStringLiteral("Cannot rename %1 to %2").arg(oldPath, newPath));
        }
    }
    // The current entry starts again from its beginning.
    m_playlist.PlayItem(m_playlist.currentIndex());
    return renamed;
}

void PlaylistCommands::CopyHighlightedTo()
{
    if (!HasHighlighted())
        return;
    const int index = m_playlist.highlighted();
    const QString folder = prompts().chooseFolder(m_parent, QStringLiteral("Select Folder"), QString());
    if (folder.isEmpty())
        return;
    const QString source = m_playlist.FullPath(index);
    const QString target = AddBackslash(folder) + m_playlist.entry(index).name;
    if (QFileInfo(source).canonicalFilePath() == QFileInfo(target).canonicalFilePath())
        return; // the file is in that folder already
    // Copied beside the target first, so that a failed copy never leaves half a file in
    // place of the one it replaces.
    const QString partial = target + QStringLiteral(".part");
    QFile::remove(partial);
    if (!QFile::copy(source, partial)) {
        QFile::remove(partial);
        ShowMsg(1, QStringLiteral("Cannot copy %1 to %2").arg(source, folder));
        return;
    }
    if (!renameReplacing(partial, target)) {
        QFile::remove(partial);
        ShowMsg(1, QStringLiteral("Cannot copy %1 to %2").arg(source, folder));
    }
}

void PlaylistCommands::ShowProperties()
{
    if (!HasHighlighted())
        return;
    m_playlist.PlayHighlighted();
    ShowMsg(3, PropertiesReport(m_playback.CurrentFile(), m_playback.Header(), m_playback.FrameRate()));
}

QString PlaylistCommands::PropertiesReport(const QString& fileName, const SwfHeaderTexts& header, int wholeFrameRate)
{
    // The declared length is an unsigned 32-bit field: read as such, every length shows.
    bool ok = false;
    const qulonglong length = header.fileLength.trimmed().toULongLong(&ok);
    const QString size = ok ? FormatSize(qint64(length)) : FormatSize(StrToInt(header.fileLength));
    const int frames = StrToInt(header.frameCount);
    const qint64 seconds = wholeFrameRate >= 1 ? frames / wholeFrameRate : 0;
    const QString rule(54, QLatin1Char('='));
    return QStringList { rule,
                         QStringLiteral("FileName:  ") + fileName,
                         QStringLiteral("Version:   Flash ") + header.version,
                         QStringLiteral("FileSize:  ") + size,
                         QStringLiteral("Pels(W,H): ") + header.width + QStringLiteral(" X ") + header.height,
                         QStringLiteral("FileRate:  ") + header.frameRate,
                         QStringLiteral("TotalFrame:") + header.frameCount,
                         QStringLiteral("TotalTime :") + FormatDuration(seconds),
                         rule }
        .join(QLatin1Char('\n'));
}

// ---- Builder ----

QStringList PlaylistCommands::TakeCheckedForBuilder()
{
    // The builder previews movies with its own control; this one lets go of its movie.
    UnloadMovie();
    return m_playlist.checkedPaths();
}
