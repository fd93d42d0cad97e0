/*
 * Tests PlaybackSession, which drives a MovieControl from a Playlist. Selecting an entry reads the
 * file's header, hands the path to the control, and emits caption, seek bar, stage message and
 * Play button signals. ScriptedControl records each call as text, so tests can compare exact call
 * sequences. movieHeader and PlaybackTest::movie write minimal headers into a temporary directory.
 * Each fixture test points the config at a temporary file with IsPlayOrder 0 before a session
 * exists. Timer-driven behaviour (end timer, skip timer, poll) is checked through the armed flags
 * and qmtest::waitFor.
 */
#include "app/PlaybackSession.h"
#include "shared/Errors.h"
#include "shared/Share.h"
#include "tests/support/TestSupport.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A movie control that plays what the test says.
class ScriptedControl : public MovieControl {
public:
    // Remembers the path as well as logging it, so movieLoaded can answer for the most recently
    // set movie.
    void setMovie(const QString& path) override
    {
        calls << "Movie=" + path;
        lastMovie = path;
    }
    // Loading fails only when the last path given to setMovie is one the test put in unloadable.
    bool movieLoaded() override { return !unloadable.contains(lastMovie); }
    void play() override { calls << "Play"; }
    void stop() override { calls << "Stop"; }
    void zoom(int factor) override { calls << QString("Zoom(%1)").arg(factor); }
    void gotoFrame(int frame) override
    {
        calls << QString("GotoFrame(%1)").arg(frame);
        // frameNow follows seeks, so a later currentFrame sees them. Tests also assign frameNow
        // directly to simulate playback reaching a frame.
        frameNow = frame;
    }
    int currentFrame() override { return frameNow; }
    int totalFrames() override { return frames; }

    QStringList calls;
    QString lastMovie;
    QStringList unloadable; // paths the control cannot play
    int frameNow = 0;
    // The default matches the 240-frame cat.swf header. Tests with other headers set this to the
    // same count, so the control and the header agree.
    int frames = 240;
};

// The header of an uncompressed movie: 550 × 400, the given rate (8.8) and frame count.
QByteArray movieHeader(quint8 rateInteger, quint8 rateFraction, quint16 frameCount)
{
    // Bytes in order: the three-letter signature, version 6, a four-byte field, nine fixed bytes,
    // then the 8.8 rate and the 16-bit frame count.
    QByteArray b("FWS");
    b += char(6);
    b += QByteArray("\x20\x00\x00\x00", 4);
    b += QByteArray("\x78\x00\x05\x5F\x00\x00\x0F\xA0\x00", 9);
    // The fraction byte comes before the integer byte, and the frame count is written low byte
    // first. Example: movieHeader(12, 0, 240) ends with 0x00, 0x0C, 0xF0, 0x00, and the session
    // shows the rate as "12.0".
    b += char(rateFraction);
    b += char(rateInteger);
    b += char(frameCount & 0xFF);
    b += char(frameCount >> 8);
    return b;
}

class PlaybackTest : public ::testing::Test {
protected:
    // Runs before any session is built, so every session in the fixture reads this temporary
    // config rather than a shared one.
    void SetUp() override
    {
        SetConfigPathForTesting(dir.filePath("config.ini"));
        WriteConfig("Preview", "IsPlayOrder", "0");
    }
    // An empty path restores the default config location, so the next test does not see this
    // directory's file.
    void TearDown() override { SetConfigPathForTesting({}); }

    // Writes the header with fraction 0, so every fixture movie has a whole rate. Returns the full
    // path that Fill expects.
    QString movie(const QString& name, quint8 rate, quint16 frames)
    {
        const QString path = dir.filePath(name);
        qmtest::writeFile(path, movieHeader(rate, 0, frames));
        return path;
    }

    // Declared first, so it is destroyed last, after the playlist and control that refer to its
    // files.
    QTemporaryDir dir;
    Playlist playlist;
    ScriptedControl control;
};

// Numeric text is truncated toward zero ("29.97" gives 29, "0.5" gives 0). Text that is not a
// number, empty text and negative text all give 12.
TEST(PlaybackSession, WholeFrameRate)
{
    const struct {
        const char* text;
        int rate;
    } cases[] = { { "12.0", 12 }, { "29.97", 29 }, { "25.0", 25 }, { "0.5", 0 }, { "abc", 12 }, { "", 12 }, { "-3", 12 } };
    for (const auto& c : cases)
        EXPECT_EQ(PlaybackSession::WholeFrameRate(c.text), c.rate) << c.text;
}

// Each side is frames divided by rate, shown as h:m:s without padding. For 780 frames at 12, that
// is 65 s, shown as 0:1:5. For 65535 frames at 1, that is 65535 s = 18 h, 12 min, 15 s. Zero
// frames or a rate below 1 give an empty caption, so nothing is divided by zero.
TEST(PlaybackSession, TimeCaption)
{
    EXPECT_EQ(PlaybackSession::TimeCaption(120, 240, 12), "0:0:10/0:0:20");
    EXPECT_EQ(PlaybackSession::TimeCaption(0, 780, 12), "0:0:0/0:1:5");
    EXPECT_EQ(PlaybackSession::TimeCaption(5, 0, 12), "") << "no frames: no division";
    EXPECT_EQ(PlaybackSession::TimeCaption(5, 100, 0), "") << "rate below 1: no division";
    EXPECT_EQ(PlaybackSession::TimeCaption(65535, 65535, 1), "18:12:15/18:12:15");
}

// PlayFirst must load, play and then zoom to 100, in that order. The file caption carries ten
// leading spaces, and the Play button is hidden while the movie plays.
TEST_F(PlaybackTest, PlayingAnEntryReadsItsHeaderAndStartsTheMovie)
{
    const QString path = movie("cat.swf", 12, 240);
    playlist.Fill({ path });
    PlaybackSession session(playlist, control);
    QSignalSpy fileCaption(&session, &PlaybackSession::fileCaptionChanged);
    QSignalSpy playButton(&session, &PlaybackSession::playButtonVisibleChanged);
    session.PlayFirst();
    EXPECT_EQ(control.calls, (QStringList { "Movie=" + path, "Play", "Zoom(100)" }));
    EXPECT_EQ(session.Header().width, "550");
    EXPECT_EQ(session.Header().frameRate, "12.0");
    EXPECT_EQ(session.FrameRate(), 12);
    EXPECT_EQ(session.FrameCount(), 240);
    ASSERT_EQ(fileCaption.size(), 1);
    EXPECT_EQ(fileCaption[0][0].toString(), "          " + path);
    ASSERT_EQ(playButton.size(), 1);
    EXPECT_FALSE(playButton[0][0].toBool());
}

// Only playlist navigation is used here. The session follows the playlist's current entry without
// being called. A non-movie keeps "25.0", which WholeFrameRate turns into 25 again. A missing file
// keeps the text but falls back to rate 12.
TEST_F(PlaybackTest, UnreadableHeadersKeepThePreviousTexts)
{
    const QString good = movie("good.swf", 25, 100);
    const QString notMovie = dir.filePath("notes.swf");
    qmtest::writeFile(notMovie, "GIF89a not a movie");
    playlist.Fill({ good, notMovie, dir.filePath("missing.swf") });
    PlaybackSession session(playlist, control);
    playlist.First();
    EXPECT_EQ(session.FrameRate(), 25);
    playlist.Next(); // not a movie: texts stay, the rate comes from the old text
    EXPECT_EQ(session.Header().frameRate, "25.0");
    EXPECT_EQ(session.FrameRate(), 25);
    EXPECT_EQ(session.CurrentFile(), notMovie);
    playlist.Next(); // cannot be opened: the fallback rate, the control is asked all the same
    EXPECT_EQ(session.Header().frameRate, "25.0");
    EXPECT_EQ(session.FrameRate(), 12);
    EXPECT_EQ(control.calls.filter("Movie=").size(), 3);
}

// With 300 frames, the last nine start at 300 - 9 = 291, so 290 does not arm and 291 does. Moving
// back to 150 disarms again. The last poll emits (300, 150), and the caption becomes 150/12 = 12 s
// over 300/12 = 25 s.
TEST_F(PlaybackTest, PollArmsTheEndTimerWithinTheLastNineFrames)
{
    playlist.Fill({ movie("a.swf", 12, 300), movie("b.swf", 12, 300) });
    control.frames = 300;
    PlaybackSession session(playlist, control);
    QSignalSpy seek(&session, &PlaybackSession::seekBarChanged);
    QSignalSpy time(&session, &PlaybackSession::timeCaptionChanged);
    session.PlayFirst();

    const struct {
        int frame;
        bool armed;
    } polls[] = { { 100, false }, { 290, false }, { 291, true }, { 299, true }, { 150, false } };
    for (const auto& p : polls) {
        control.frameNow = p.frame;
        session.UpdatePosition();
        EXPECT_EQ(session.EndTimerArmed(), p.armed) << p.frame;
    }
    EXPECT_EQ(seek.last()[0].toInt(), 300);
    EXPECT_EQ(seek.last()[1].toInt(), 150);
    EXPECT_EQ(time.last()[0].toString(), "0:0:12/0:0:25");
}

// With 20 frames, frame 11 = 20 - 9 is the first of the last nine. The end timer fires, b becomes
// current, and the timer is disarmed after the switch.
TEST_F(PlaybackTest, EndOfMovieStartsTheNextEntry)
{
    const QString a = movie("a.swf", 12, 20), b = movie("b.swf", 12, 20);
    playlist.Fill({ a, b });
    control.frames = 20;
    PlaybackSession session(playlist, control);
    session.PlayFirst();
    session.BtnPauseClick(); // pausing near the end still moves on: the poll compares frames only
    control.frameNow = 11;
    session.UpdatePosition();
    ASSERT_TRUE(session.EndTimerArmed());
    EXPECT_TRUE(qmtest::waitFor([&] { return session.CurrentFile() == b; }));
    EXPECT_FALSE(session.EndTimerArmed());
    EXPECT_EQ(playlist.currentIndex(), 1);
}

// With 10 frames, frames 1 to 9 would lie in the last nine, yet no frame arms the timer. Short
// movies are kept out of the end rule, and the list stays on entry 0.
TEST_F(PlaybackTest, ShortMovieStaysUntilTheUserMovesOn)
{
    for (int frames : { 1, 5, 10 }) {
        playlist.Fill({ movie("still.swf", 12, quint16(frames)), movie("b.swf", 12, 300) });
        // No entry is current before each round, so the new session's PlayFirst is what selects
        // entry 0 of the refilled list.
        playlist.setCurrentIndex(-1);
        control.frames = frames;
        PlaybackSession session(playlist, control);
        session.PlayFirst();
        for (int frame = 0; frame < frames; ++frame) {
            control.frameNow = frame;
            session.UpdatePosition();
            EXPECT_FALSE(session.EndTimerArmed()) << frame << " of " << frames;
        }
        EXPECT_EQ(playlist.currentIndex(), 0);
    }
}

// Four kinds of failure come in a row: a file without the signature, an empty file, a truncated
// header and a missing file. The control also refuses all four, so only the good entry at the end
// plays.
TEST_F(PlaybackTest, FileThatCannotBePlayedSaysWhyAndTheListMovesOn)
{
    const QString good = movie("good.swf", 12, 300);
    const QString text = dir.filePath("notes.swf");
    qmtest::writeFile(text, "Just some text, not a movie at all.");
    const QString empty = dir.filePath("empty.swf");
    qmtest::writeFile(empty, "");
    const QString truncated = dir.filePath("truncated.swf");
    // Only four bytes are written, fewer than the 8-byte header the reader needs.
    qmtest::writeFile(truncated, "FWS\x06");
    const QString missing = dir.filePath("missing.swf");
    control.unloadable = { text, empty, truncated, missing };
    playlist.Fill({ text, empty, truncated, missing, good });
    PlaybackSession session(playlist, control);
    QSignalSpy stage(&session, &PlaybackSession::stageMessageChanged);
    QSignalSpy time(&session, &PlaybackSession::timeCaptionChanged);
    QSignalSpy playButton(&session, &PlaybackSession::playButtonVisibleChanged);

    // For a failed file, the message names only the file name. The time caption is empty, Play is
    // shown, the control is never told to Play, and the skip timer is armed.
    session.PlayFirst();
    EXPECT_FALSE(session.MoviePlayable());
    EXPECT_EQ(session.StageMessage(), "Not a Flash movie: notes.swf");
    ASSERT_FALSE(time.isEmpty());
    EXPECT_EQ(time.last()[0].toString(), "") << "no clock for a file that does not play";
    EXPECT_TRUE(playButton.last()[0].toBool()) << "nothing plays: the Play button shows";
    EXPECT_FALSE(control.calls.contains("Play"));
    session.UpdatePosition();
    EXPECT_EQ(time.last()[0].toString(), "");
    EXPECT_FALSE(session.EndTimerArmed());
    ASSERT_TRUE(session.SkipTimerArmed()) << "the list moves on by itself";

    // Waits for the skip timer itself. Later steps call EndOfMovie directly to advance without
    // waiting.
    ASSERT_TRUE(qmtest::waitFor([&] { return session.CurrentFile() == empty; }, 5000));
    EXPECT_EQ(session.StageMessage(), "Not a Flash movie: empty.swf");
    session.EndOfMovie();
    // Unlike the other messages, this one quotes the full path, as the header reader words it.
    EXPECT_EQ(session.StageMessage(), '"' + truncated + "\" ends inside its 8-byte header.") << "the reader's reason";
    session.EndOfMovie();
    EXPECT_EQ(session.CurrentFile(), missing);
    EXPECT_TRUE(session.StageMessage().startsWith("Cannot open file")) << session.StageMessage().toStdString();
    session.EndOfMovie();
    EXPECT_EQ(session.CurrentFile(), good);
    EXPECT_TRUE(session.MoviePlayable());
    // Reaching a playable movie empties the stage message, disarms the skip timer and hides Play.
    EXPECT_EQ(stage.last()[0].toString(), "") << "a movie that plays clears the message";
    EXPECT_FALSE(session.SkipTimerArmed());
    EXPECT_FALSE(playButton.last()[0].toBool());
}

// These files are never written, so both fail to open as well as being unloadable.
TEST_F(PlaybackTest, ListOfFilesThatCannotBePlayedStopsGoingRound)
{
    const QString a = dir.filePath("a.swf"), b = dir.filePath("b.swf");
    control.unloadable = { a, b };
    playlist.Fill({ a, b });
    PlaybackSession session(playlist, control);
    session.PlayFirst();
    EXPECT_TRUE(session.SkipTimerArmed());
    session.EndOfMovie();
    EXPECT_EQ(session.CurrentFile(), b);
    EXPECT_FALSE(session.SkipTimerArmed()) << "every entry failed in a row: the message stays";
    playlist.Previous(); // the user may still try each one
    EXPECT_EQ(session.CurrentFile(), a);
}

TEST_F(PlaybackTest, SeekingWhilePausedOrStoppedShowsThatTheMoviePlays)
{
    playlist.Fill({ movie("a.swf", 12, 300) });
    control.frames = 300;
    PlaybackSession session(playlist, control);
    QSignalSpy playButton(&session, &PlaybackSession::playButtonVisibleChanged);
    session.PlayFirst();
    // Pointers to member functions let one loop run the same seek check after Pause and after Stop
    // on a single session.
    for (void (PlaybackSession::*halt)() : { &PlaybackSession::BtnPauseClick, &PlaybackSession::BtnStopClick }) {
        (session.*halt)();
        EXPECT_TRUE(playButton.last()[0].toBool());
        session.SeekPressed();
        session.SeekReleased(200);
        // A seek made while halted jumps first and then plays. The last two recorded calls must be
        // in that order.
        EXPECT_EQ(control.calls.mid(control.calls.size() - 2), (QStringList { "GotoFrame(200)", "Play" }));
        EXPECT_FALSE(playButton.last()[0].toBool()) << "the Pause button shows while it plays";
    }
}

// StartPoll runs UpdatePosition from a timer. A frame set on the control reaches seekBarChanged
// without any direct call.
TEST_F(PlaybackTest, PollTimerRunsThePollUntilShutdown)
{
    playlist.Fill({ movie("a.swf", 12, 300) });
    control.frames = 300;
    PlaybackSession session(playlist, control);
    QSignalSpy seek(&session, &PlaybackSession::seekBarChanged);
    session.PlayFirst();
    session.StartPoll();
    control.frameNow = 42;
    ASSERT_TRUE(qmtest::waitFor([&] { return !seek.isEmpty(); }));
    EXPECT_EQ(seek.last()[1].toInt(), 42);

    session.SeekPressed(); // the thumb is held: the poll leaves it alone
    seek.clear();
    // Holding the thumb suppresses seek bar updates for the whole wait, so the poll cannot drag
    // the thumb from under the user.
    QTest::qWait(250);
    EXPECT_TRUE(seek.isEmpty());
    session.SeekReleased(120);
    EXPECT_EQ(control.calls.mid(control.calls.size() - 2), (QStringList { "GotoFrame(120)", "Play" }));
    ASSERT_TRUE(qmtest::waitFor([&] { return !seek.isEmpty(); }));

    // After Shutdown the poll timer is no longer running.
    session.Shutdown();
    EXPECT_FALSE(session.PollRunning());
}

// frameNow is 295, inside the last nine, before Stop. After Stop the poll does not arm, so Stop
// leaves the control's frame outside that range; the scripted gotoFrame updates frameNow. Play
// afterwards hides the Play button again.
TEST_F(PlaybackTest, StopGoesToTheFirstFrameAndDoesNotMoveOn)
{
    playlist.Fill({ movie("a.swf", 12, 300), movie("b.swf", 12, 300) });
    control.frames = 300;
    PlaybackSession session(playlist, control);
    QSignalSpy playButton(&session, &PlaybackSession::playButtonVisibleChanged);
    session.PlayFirst();
    control.frameNow = 295;
    session.BtnStopClick();
    EXPECT_TRUE(playButton.last()[0].toBool());
    session.UpdatePosition();
    EXPECT_FALSE(session.EndTimerArmed());
    session.BtnplayClick();
    EXPECT_FALSE(playButton.last()[0].toBool());
}

// empty.ini is never written, so IsPlayOrder is absent. PlayFirst must still pick the first entry
// without throwing.
TEST_F(PlaybackTest, MissingPlayOrderPlaysTheFirstEntry)
{
    SetConfigPathForTesting(dir.filePath("empty.ini"));
    const QString a = movie("a.swf", 12, 300);
    playlist.Fill({ a, movie("b.swf", 12, 300) });
    PlaybackSession session(playlist, control);
    EXPECT_NO_THROW(session.PlayFirst());
    EXPECT_EQ(session.CurrentFile(), a);
}
} // namespace
