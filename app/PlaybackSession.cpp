/*
 * Plays one movie at a time through a MovieControl and keeps the playback state the window shows.
 * PlayFile reads the header, loads the path, and then either starts play or puts a reason on the
 * stage and arms the skip timer. While polling is on, the 100 ms poll calls UpdatePosition, which
 * moves the seek bar and time caption and arms the end timer in a movie's last frames. Both
 * one-shot timers lead to EndOfMovie, which has the Playlist choose and play the next entry, and
 * the playlist's callback brings control back into PlayFile. The flag m_positionPolling is shared
 * with seeking and outside commands, which turn it off while they run.
 */
#include "app/PlaybackSession.h"

#include "app/UnitSwf.h"
#include "shared/Share.h"

#include <exception>

PlaybackSession::PlaybackSession(Playlist& playlist, MovieControl& control, QObject* parent)
    : QObject(parent)
    , m_playlist(playlist)
    , m_control(control)
{
    m_poll.setInterval(kPollMilliseconds);
    // The timer keeps running while polling is off; only the flag decides, so a seek drag or a
    // command can pause updates without stopping or restarting the timer.
    connect(&m_poll, &QTimer::timeout, this, [this] {
        if (m_positionPolling)
            UpdatePosition();
    });
    m_endTimer.setSingleShot(true);
    m_endTimer.setInterval(kEndTimerMilliseconds);
    connect(&m_endTimer, &QTimer::timeout, this, &PlaybackSession::EndOfMovie);
    m_skipTimer.setSingleShot(true);
    m_skipTimer.setInterval(kUnplayableMilliseconds);
    connect(&m_skipTimer, &QTimer::timeout, this, &PlaybackSession::EndOfMovie);
    // Routes each path the playlist hands out into PlayFile; a later setPlayCallback on the same
    // playlist replaces this one.
    m_playlist.setPlayCallback([this](const QString& path) { PlayFile(path); });
}

int PlaybackSession::WholeFrameRate(const QString& frameRateText)
{
    bool ok = false;
    // "29.97" parses to 29.97 and the cast drops the fraction, giving 29; the upper bound keeps
    // the cast inside the int range.
    const double rate = frameRateText.trimmed().toDouble(&ok); // "." is the point, whatever the locale
    if (!ok || rate < 0 || rate > 1e9)
        return kFallbackFrameRate;
    return static_cast<int>(rate);
}

QString PlaybackSession::TimeCaption(int frame, int frameCount, int frameRate)
{
    if (frameCount <= 0 || frameRate < 1)
        return {};
    // Whole seconds by integer division: 300 frames at 12 fps gives total 25, and frame 150 gives
    // elapsed 25 * 150 / 300 = 12; 10 frames at 12 fps give a total of 0.
    const qint64 total = frameCount / frameRate;
    const qint64 elapsed = total * frame / frameCount;
    return FormatDuration(elapsed) + QLatin1Char('/') + FormatDuration(total);
}

QString PlaybackSession::UnplayableReason(const QString& fullPath, const QString& readerError)
{
    if (!readerError.isEmpty())
        return readerError;
    return QStringLiteral("Not a Flash movie: ") + fullPath.mid(fullPath.lastIndexOf(QLatin1Char('/')) + 1);
}

void PlaybackSession::PlayFile(const QString& fullPath)
{
    FCurrentFile = fullPath;
    m_endTimer.stop();
    m_skipTimer.stop();
    // Starts from the last entry's texts, so any field the reader does not reach keeps its old
    // value.
    SwfHeaderTexts read = m_header;
    QString readerError;
    try {
        ReadSwfHeader(fullPath, read.version, read.fileLength, read.width, read.height, read.frameRate,
                      read.frameCount);
        m_header = read;
        MovieFrameRate = WholeFrameRate(m_header.frameRate);
    } catch (const std::exception& e) {
        // What was assigned before the error stays, as the header reader leaves it.
        m_header = read;
        MovieFrameRate = kFallbackFrameRate;
        readerError = QString::fromUtf8(e.what());
    }
    // Whether the file plays is decided by the control, not by the header, so a header error alone
    // does not stop a movie that loads.
    m_control.setMovie(FCurrentFile);
    m_playable = m_control.movieLoaded();
    emit fileCaptionChanged(QString(10, QLatin1Char(' ')) + FCurrentFile);
    emit timeCaptionChanged(QString());
    if (!m_playable) {
        // Nothing plays: the reason stands on the stage, and the list goes on as at the end
        // of a movie, unless every entry has failed since the last one that played.
        MovieFramePos = 0;
        MovieFrameCount = 0;
        m_stageMessage = UnplayableReason(fullPath, readerError);
        emit stageMessageChanged(m_stageMessage);
        emit playButtonVisibleChanged(true);
        emit seekBarChanged(0, 0);
        // The count of failures in a row caps skipping: with 3 entries that all fail, the third
        // failure makes it 3, which is not below 3, so the list stops on that reason instead of
        // cycling forever.
        ++m_unplayableInARow;
        if (m_unplayableInARow < m_playlist.count())
            m_skipTimer.start();
        return;
    }
    // A file that loads resets the run, so later failures get a full round of skips again.
    m_unplayableInARow = 0;
    if (!m_stageMessage.isEmpty()) {
        m_stageMessage.clear();
        emit stageMessageChanged(m_stageMessage);
    }
    m_control.play();
    m_control.zoom(100);
    emit playButtonVisibleChanged(false);
    // Read after play() so the counters come from the movie just loaded.
    MovieFramePos = m_control.currentFrame();
    MovieFrameCount = m_control.totalFrames();
}

void PlaybackSession::PlayFirst()
{
    m_playlist.SelectNextItem();
    m_playlist.PlayItem(m_playlist.currentIndex());
}

void PlaybackSession::StartPoll()
{
    m_positionPolling = true;
    m_poll.start();
}

void PlaybackSession::Shutdown()
{
    m_positionPolling = false;
    m_poll.stop();
    m_endTimer.stop();
    m_skipTimer.stop();
}

void PlaybackSession::UpdatePosition()
{
    if (!m_playable)
        return; // the skip timer moves on; there is no position to show
    const int frame = m_control.currentFrame();
    emit seekBarChanged(MovieFrameCount, frame);
    emit timeCaptionChanged(TimeCaption(frame, MovieFrameCount, MovieFrameRate));
    MovieFramePos = frame;
    // Near the end the timer is started only once, so repeated polls do not push it back; leaving
    // that range (a seek back) cancels a pending end step.
    if (Playlist::IsNearEnd(frame, MovieFrameCount)) {
        if (!m_endTimer.isActive())
            m_endTimer.start();
    } else {
        m_endTimer.stop();
    }
}

void PlaybackSession::EndOfMovie()
{
    // Either timer can lead here, and it can also be called directly; stopping both keeps the
    // other from firing a second step for the same movie.
    m_endTimer.stop();
    m_skipTimer.stop();
    m_playlist.SelectNextItem();
    m_playlist.PlayItem(m_playlist.currentIndex());
}

void PlaybackSession::BtnplayClick()
{
    if (!m_playable)
        return;
    m_control.play();
    emit playButtonVisibleChanged(false);
}

void PlaybackSession::BtnPauseClick()
{
    m_control.stop();
    emit playButtonVisibleChanged(true);
}

void PlaybackSession::BtnStopClick()
{
    // Going to frame 0 before stopping leaves the first frame on the stage.
    m_control.gotoFrame(0);
    m_control.stop();
    emit playButtonVisibleChanged(true);
}

void PlaybackSession::SeekPressed()
{
    // Polling stays off while the handle is held, so the poll does not pull the handle away from
    // the user's drag.
    m_positionPolling = false;
}

void PlaybackSession::SeekReleased(int frame)
{
    // Polling resumes on release even for an unplayable file; UpdatePosition itself then does
    // nothing.
    m_positionPolling = true;
    if (!m_playable)
        return;
    m_control.gotoFrame(frame);
    m_control.play();
    // Seeking plays from the new place, also after Pause or Stop: the button says so.
    emit playButtonVisibleChanged(false);
}
