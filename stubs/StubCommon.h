#pragma once
// What the screensaver and the movie program share: their payload (found at the end of their
// own file), the --payload-info report, and the widget that plays one movie after another.
#include "stubs/Payload.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <memory>

class QTextStream;
namespace swf {
class Player;
}

// The movies of the running program's payload.
class TStubPayload {
public:
    // Reads the payload of `fileName` (the program's own file by default). `withThumbnails`:
    // the movie program, whose movies each follow their thumbnail.
    bool Open(const QString& fileName, bool withThumbnails);

    bool Ok() const { return FError.isEmpty(); }
    // Why the payload cannot be used, for the user.
    QString Error() const { return FError; }
    const payload::Config& Config() const { return FConfig; }
    const QList<payload::Movie>& Movies() const { return FMovies; }
    payload::Reader& Reader() { return FReader; }

    QByteArray MovieBytes(int movie);
    QByteArray ThumbnailBytes(int movie);

    // Entries, movies and options, one per line, for tests and curious users.
    void WriteInfo(QTextStream& out) const;

private:
    payload::Reader FReader;
    payload::Config FConfig;
    QList<payload::Movie> FMovies;
    QString FError;
};

// The message a stub shows for a payload it cannot use.
QString DamagedPayloadMessage(const QString& reason);

// Plays movies from bytes, scaled to fit on black. Tells when a movie has run its course.
class TStubMovieView : public QWidget {
    Q_OBJECT
public:
    explicit TStubMovieView(QWidget* parent = nullptr);
    ~TStubMovieView() override;

    // Loads and plays the movie; false when the bytes are not a readable movie.
    bool Play(const QByteArray& bytes);
    void Unload();
    void SetPaused(bool paused);
    bool Paused() const { return FPaused; }
    bool Loaded() const;
    // A text drawn in the middle instead of a movie (messages in embedded mode).
    void SetNote(const QString& note);

    // Passes the mouse and the keyboard on to the movie (the movie program; a screensaver
    // ends on input instead).
    void SetInteractive(bool on);

signals:
    // The movie has played to its end once (wrapped around or stopped at its last frame),
    // or a one-frame movie has been shown for a while.
    void MovieFinished();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void Tick();

    std::unique_ptr<swf::Player> FPlayer;
    QTimer FTimer;
    QElapsedTimer FClock;
    qint64 FLastTick = 0;
    qint64 FStartedAt = 0;
    qint64 FStillSince = -1;
    int FLastFrame = 0;
    bool FPaused = false;
    bool FFinishedSent = false;
    bool FInteractive = false;
    QString FNote;
};

// A window id from a command line: decimal or 0x hexadecimal; 0 when it is neither.
quintptr ParseWindowId(const QString& text);
