#pragma once
// The player window's playback: which entry plays, its header, the 100 ms position poll,
// the time caption, the end-of-movie timer, seeking and the play/pause/stop buttons. The
// window lays out and forwards events; everything that decides lives here, so tests drive
// it with a scripted movie control.
#include "app/Playlist.h"

#include <QObject>
#include <QString>
#include <QTimer>

// The operations of the Flash control that playback uses.
class MovieControl {
public:
    virtual ~MovieControl() = default;
    virtual void setMovie(const QString& path) = 0;
    virtual void play() = 0;
    virtual void stop() = 0;
    virtual void zoom(int factor) = 0;
    virtual void gotoFrame(int frame) = 0;
    virtual int currentFrame() = 0;
    virtual int totalFrames() = 0;
    // Whether the last movie written loaded (a control that cannot tell says yes).
    virtual bool movieLoaded() { return true; }
};

// The six header texts of the entry played last; kept when a header cannot be read.
struct SwfHeaderTexts {
    QString version, fileLength, width, height, frameRate, frameCount;
};

class PlaybackSession : public QObject {
    Q_OBJECT
public:
    static constexpr int kPollMilliseconds = 100;
    static constexpr int kEndTimerMilliseconds = 10;
    static constexpr int kFallbackFrameRate = 12;
    // How long the reason a movie cannot be played shows before the list moves on.
    static constexpr int kUnplayableMilliseconds = 2500;

    PlaybackSession(Playlist& playlist, MovieControl& control, QObject* parent = nullptr);

    // The whole frames per second of a frame-rate text ("12.0" gives 12, "29.97" 29); the
    // fallback rate for a text that is not a number.
    static int WholeFrameRate(const QString& frameRateText);
    // "E/D" with D the playing time and E the elapsed time in whole seconds, or an empty
    // text when the movie reports no frames or a rate below 1.
    static QString TimeCaption(int frame, int frameCount, int frameRate);

    // The window's half of playing an entry: header, load, play, fit, counters, file name.
    // A file that does not load shows its reason on the stage (stageMessageChanged) and the
    // list moves on by the play order after kUnplayableMilliseconds, unless no entry of the
    // list has played since the last good one.
    void PlayFile(const QString& fullPath);
    // "Not a Flash movie: NAME", or the header reader's reason when it gave one.
    static QString UnplayableReason(const QString& fullPath, const QString& readerError);

    // First showing, first step: choose the first entry by the play order and play it.
    void PlayFirst();
    // Starts the 100 ms position poll.
    void StartPoll();
    // Stops the poll and the end-of-movie timer (the window is going away).
    void Shutdown();

    // One position poll (normally from the poll timer).
    void UpdatePosition();
    // The end-of-movie timer's handler: choose the next entry and play it.
    void EndOfMovie();

    void BtnplayClick();
    void BtnPauseClick();
    void BtnStopClick();
    void SeekPressed();
    void SeekReleased(int frame);

    bool PositionPolling() const { return m_positionPolling; }
    void SetPositionPolling(bool on) { m_positionPolling = on; }
    bool PollRunning() const { return m_poll.isActive(); }
    bool EndTimerArmed() const { return m_endTimer.isActive(); }
    bool SkipTimerArmed() const { return m_skipTimer.isActive(); }
    // False while the current file could not be played.
    bool MoviePlayable() const { return m_playable; }
    const QString& StageMessage() const { return m_stageMessage; }

    const QString& CurrentFile() const { return FCurrentFile; }
    const SwfHeaderTexts& Header() const { return m_header; }
    int FramePos() const { return MovieFramePos; }
    int FrameCount() const { return MovieFrameCount; }
    int FrameRate() const { return MovieFrameRate; }

signals:
    // Btnplay shows (paused or stopped) or hides (playing).
    void playButtonVisibleChanged(bool visible);
    // The seek bar's maximum and position.
    void seekBarChanged(int maximum, int position);
    void timeCaptionChanged(const QString& caption);
    void fileCaptionChanged(const QString& caption);
    // A text for the stage instead of the movie (why it cannot be played); empty: none.
    void stageMessageChanged(const QString& message);

private:
    Playlist& m_playlist;
    MovieControl& m_control;
    QTimer m_poll;
    QTimer m_endTimer;
    QTimer m_skipTimer;
    bool m_playable = true;
    int m_unplayableInARow = 0;
    QString m_stageMessage;
    bool m_positionPolling = true;
    QString FCurrentFile;
    SwfHeaderTexts m_header;
    int MovieFramePos = 0;
    int MovieFrameCount = 0;
    int MovieFrameRate = kFallbackFrameRate;
};
