/*
 * Loads the payload from the program's own file and plays its movies in a widget.
 * TStubPayload::Open checks the index, reads the last entry as the config, parses it and pairs its
 * items with entries. MovieBytes and ThumbnailBytes then read single entries on demand through the
 * same reader. TStubMovieView loads bytes into the player in Play and advances it on a 10 ms timer
 * by measured wall-clock time. It emits MovieFinished once per Play, and passes input to the
 * player only after SetInteractive(true).
 */
#include "stubs/StubCommon.h"

#include "swf/player/Player.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextStream>

bool TStubPayload::Open(const QString& fileName, bool withThumbnails)
{
    // Earlier results are cleared first, so a failed reopen leaves no stale movies or error
    // behind.
    FError.clear();
    FMovies.clear();
    if (!FReader.open(fileName)) {
        FError = FReader.error();
        return false;
    }
    // The layout puts config.dat last, so its bytes are read by position rather than by name.
    const QByteArray config = FReader.read(int(FReader.entries().size()) - 1);
    if (config.isNull()) {
        FError = FReader.error();
        return false;
    }
    // Every item needs an entry of its own, so the entries bound the list.
    FConfig = payload::ParseConfig(config, int(FReader.entries().size()) - 1);
    QString error;
    // FMovies is cleared on failure, so Movies() is empty whenever Open returns false.
    if (!payload::MatchMovies(FReader.entries(), FConfig, withThumbnails, FMovies, error)) {
        FError = error;
        FMovies.clear();
        return false;
    }
    return true;
}

QByteArray TStubPayload::MovieBytes(int movie)
{
    // An index out of range yields an empty array rather than an error.
    if (movie < 0 || movie >= FMovies.size())
        return {};
    return FReader.read(FMovies[movie].movieEntry);
}

QByteArray TStubPayload::ThumbnailBytes(int movie)
{
    // Also empty when the movie has no thumbnail entry (thumbEntry is -1).
    if (movie < 0 || movie >= FMovies.size() || FMovies[movie].thumbEntry < 0)
        return {};
    return FReader.read(FMovies[movie].thumbEntry);
}

void TStubPayload::WriteInfo(QTextStream& out) const
{
    // The report is a count line followed by one line per item. Entry lines put the size first and
    // the name last, so the name runs to the end of the line.
    out << "entries " << FReader.entries().size() << '\n';
    for (const payload::Located& e : FReader.entries())
        out << "entry " << e.size << ' ' << e.name << '\n';
    out << "movies " << FMovies.size() << '\n';
    for (const payload::Movie& m : FMovies)
        out << "movie " << m.label << '\n';
    out << "Title=" << FConfig.title << '\n';
    out << "Author=" << FConfig.author << '\n';
    out << "WebSite=" << FConfig.webSite << '\n';
    out << "Copyright=" << FConfig.copyright << '\n';
}

QString DamagedPayloadMessage(const QString& reason)
{
    return QStringLiteral("The movies of this program cannot be read: %1.\n"
                          "The file is damaged or incomplete; build it again with Quillmoor.")
        .arg(reason);
}

quintptr ParseWindowId(const QString& text)
{
    bool ok = false;
    const QString t = text.trimmed();
    // Examples: " 42 " gives 42 after trimming, "0x1A" gives 26, and "0x" alone or "abc" fails to
    // parse.
    const quintptr id = t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? t.mid(2).toULongLong(&ok, 16)
                                                                               : t.toULongLong(&ok, 10);
    // A failed parse gives 0, which callers treat as having no window.
    return ok ? id : 0;
}

// ---- The movie view ----

namespace {
constexpr int kStillMs = 2000;       // a movie stopped at its last frame this long has ended
constexpr int kOneFrameMs = 10000;   // a one-frame movie is shown this long
}

TStubMovieView::TStubMovieView(QWidget* parent)
    : QWidget(parent)
    , FPlayer(std::make_unique<swf::Player>())
{
    // paintEvent fills the whole rectangle black first, so Qt need not erase the background.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Move events arrive even with no button held, so an interactive movie sees hovering.
    setMouseTracking(true);
    // The interval only sets how often Tick runs; the player is advanced by measured time.
    FTimer.setInterval(10);
    connect(&FTimer, &QTimer::timeout, this, &TStubMovieView::Tick);
    FClock.start();
}

TStubMovieView::~TStubMovieView() = default;

bool TStubMovieView::Play(const QByteArray& bytes)
{
    // Resets end detection for the new movie; FStillSince of -1 means the movie is not standing
    // still.
    FNote.clear();
    FFinishedSent = false;
    FLastFrame = 0;
    FStillSince = -1;
    FPaused = false;
    const bool loaded = FPlayer->loadData(bytes);
    if (loaded) {
        FPlayer->setQuality(swf::Quality::High);
        FPlayer->play();
        // Timing restarts here, so the first Tick does not count the time since the previous
        // movie.
        FLastTick = FClock.elapsed();
        FStartedAt = FLastTick;
        FTimer.start();
    } else {
        FTimer.stop();
    }
    update();
    return loaded;
}

void TStubMovieView::Unload()
{
    FTimer.stop();
    FPlayer->unload();
    update();
}

void TStubMovieView::SetPaused(bool paused)
{
    // Recorded even with no movie loaded, but the next Play resets it to false.
    FPaused = paused;
    if (!FPlayer->isLoaded())
        return;
    if (paused) {
        FPlayer->stop();
    } else {
        FPlayer->play();
        // Measuring restarts from now, so the paused span is not fed to the player as elapsed
        // time.
        FLastTick = FClock.elapsed();
    }
}

bool TStubMovieView::Loaded() const
{
    return FPlayer->isLoaded();
}

void TStubMovieView::SetNote(const QString& note)
{
    FNote = note;
    update();
}

void TStubMovieView::Tick()
{
    const qint64 now = FClock.elapsed();
    // Capped at one second, so after a stall the movie jumps at most 1000 ms. A gap of 3500 ms
    // advances it by 1000.
    const int elapsed = int(qMin<qint64>(now - FLastTick, 1000));
    // Updated before the pause check, so ticks during a pause keep the gap small.
    FLastTick = now;
    if (FPaused || !FPlayer->isLoaded())
        return;
    FPlayer->advance(elapsed);
    update();
    // The movie keeps drawing after it ends; MovieFinished is sent only once per Play.
    if (FFinishedSent)
        return;
    const int total = FPlayer->totalFrames();
    const int frame = FPlayer->currentFrame();
    bool finished = false;
    // Example with 120 frames: a drop from frame 119 to 0 counts as wrapped. Frame 119 unchanged
    // for 2000 ms counts as stopped. A one-frame movie ends 10000 ms after Play.
    if (total <= 1) {
        finished = now - FStartedAt >= kOneFrameMs;
    } else if (frame < FLastFrame) {
        finished = true; // wrapped around to the start
    } else if (frame == FLastFrame && (frame >= total - 1 || !FPlayer->isPlaying())) {
        if (FStillSince < 0)
            FStillSince = now;
        finished = now - FStillSince >= kStillMs; // stopped for good
    } else {
        FStillSince = -1;
    }
    FLastFrame = frame;
    if (finished) {
        FFinishedSent = true;
        emit MovieFinished();
    }
}

void TStubMovieView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (FPlayer->isLoaded()) {
        // An empty stage size falls back to the widget size. A 550x400 stage in 1920x1080 scales
        // to 1485x1080 and is drawn at x = 217.
        const QSize stage = FPlayer->stageSize().isEmpty() ? size() : FPlayer->stageSize();
        const QSize fitted = stage.scaled(size(), Qt::KeepAspectRatio);
        const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
        FPlayer->render(painter, target);
    }
    if (!FNote.isEmpty()) {
        painter.setPen(Qt::white);
        // The note is drawn over any movie, inside a 20 px margin.
        painter.drawText(rect().adjusted(20, 20, -20, -20), Qt::AlignCenter | Qt::TextWordWrap, FNote);
    }
}

void TStubMovieView::SetInteractive(bool on)
{
    FInteractive = on;
    // Keys reach this widget only while it is interactive.
    setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus);
}

// The player takes mouse positions in the coordinates of the viewport it last drew into,
// which are this widget's.
void TStubMovieView::mousePressEvent(QMouseEvent* event)
{
    if (FInteractive && event->button() == Qt::LeftButton && FPlayer->isLoaded()) {
        // Takes focus, so that later key presses go to the movie.
        setFocus();
        FPlayer->mousePress(event->position());
        update();
    }
    QWidget::mousePressEvent(event);
}

void TStubMovieView::mouseReleaseEvent(QMouseEvent* event)
{
    if (FInteractive && event->button() == Qt::LeftButton && FPlayer->isLoaded()) {
        FPlayer->mouseRelease(event->position());
        update();
    }
    QWidget::mouseReleaseEvent(event);
}

void TStubMovieView::mouseMoveEvent(QMouseEvent* event)
{
    if (FInteractive && FPlayer->isLoaded())
        FPlayer->mouseMove(event->position());
    QWidget::mouseMoveEvent(event);
}

void TStubMovieView::keyPressEvent(QKeyEvent* event)
{
    // Escape is never given to the movie; the base handler lets it propagate.
    if (FInteractive && FPlayer->isLoaded() && event->key() != Qt::Key_Escape) {
        // Keys that produce no text, such as arrows, pass a null QChar.
        FPlayer->keyPress(event->key(), event->text().isEmpty() ? QChar() : event->text().at(0));
        return;
    }
    QWidget::keyPressEvent(event);
}

void TStubMovieView::keyReleaseEvent(QKeyEvent* event)
{
    if (FInteractive && FPlayer->isLoaded() && event->key() != Qt::Key_Escape) {
        FPlayer->keyRelease(event->key());
        return;
    }
    QWidget::keyReleaseEvent(event);
}
