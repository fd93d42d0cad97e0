// Sound in playing movies: event sounds of frames, streamed sound that sets the pace of
// the timeline, seeking, stopping, and the corpus movies rendered off-line.
#include "AudioTestSupport.h"

#include "swf/audio/Mixer.h"
#include "swf/player/OfflineAudio.h"
#include "swf/player/Player.h"
#include "swf/player/StageAudio.h"
#include "swf/player/Timeline.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <map>

using namespace swf;
using namespace audiotest;

namespace {

QByteArray toBytes(const std::vector<std::uint8_t>& b)
{
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

// A movie at 10 frames a second with a streamed sound at 11025 Hz, 16-bit mono: the
// block of frame f holds `blockSamples` samples of the value 1000 × (f + 1).
QByteArray streamMovie(int frames, int blockSamples)
{
    SwfWriter w(10);
    std::vector<std::uint8_t> head = {soundFlags(0, 1, true, false), soundFlags(3, 1, true, false)};
    le16(head, 1102);
    w.tag(18, head);
    for (int f = 0; f < frames; ++f) {
        w.tag(19, pcmBytes(std::vector<std::int16_t>(static_cast<std::size_t>(blockSamples),
                                                     static_cast<std::int16_t>(1000 * (f + 1)))));
        w.showFrame();
    }
    return toBytes(w.bytes());
}

// The stream's value heard at `seconds` into `out` (44.1 kHz stereo).
int heardAt(const std::vector<std::int16_t>& out, double seconds)
{
    const auto i = static_cast<std::size_t>(seconds * 44100) * 2;
    return i < out.size() ? out[i] : -1;
}

TEST(StreamSync, TimelineWaitsForASoundLongerThanItsFrames)
{
    // Each block holds 0.2 s, twice a frame's time: the timeline runs at half speed and
    // every block is heard whole.
    Player player;
    ASSERT_TRUE(player.loadData(streamMovie(10, 2205)));
    player.play();
    const auto out = renderMovieAudio(player, 10);
    ASSERT_EQ(out.size(), 44100u * 2);
    EXPECT_EQ(player.currentFrame(), 4);
    for (int block = 0; block < 5; ++block) {
        EXPECT_EQ(heardAt(out, 0.2 * block + 0.02), 1000 * (block + 1)) << block;
        EXPECT_EQ(heardAt(out, 0.2 * block + 0.18), 1000 * (block + 1)) << block;
    }
}

TEST(StreamSync, TimelineSkipsFramesToCatchUpWithTheSound)
{
    Player player;
    ASSERT_TRUE(player.loadData(streamMovie(20, 1102)));
    player.setAudioMode(AudioMode::Offline);
    player.play();
    std::vector<std::int16_t> out(44100 * 2);
    // Half a second of sound goes out while the timeline stalls; one tick then runs the
    // five frames the sound has passed.
    player.renderAudio(out.data(), 22050);
    EXPECT_EQ(player.advance(10), 5);
    EXPECT_EQ(player.currentFrame(), 5);
    // No sound went out meanwhile: the timeline waits however much time passes.
    EXPECT_EQ(player.advance(1000), 0);
    EXPECT_EQ(player.currentFrame(), 5);
    // The sound itself was never skipped.
    EXPECT_EQ(heardAt(out, 0.05), 1000);
    EXPECT_EQ(heardAt(out, 0.35), 4000);
}

TEST(StreamSync, SilentModeRunsTheSoundClockByWallTime)
{
    Player player;
    ASSERT_TRUE(player.loadData(streamMovie(20, 1102)));
    player.play();
    EXPECT_EQ(player.advance(300), 3);
    EXPECT_EQ(player.currentFrame(), 3);
}

TEST(StreamSync, GotoFrameRestartsTheStreamAtThatBlock)
{
    Player player;
    ASSERT_TRUE(player.loadData(streamMovie(20, 1102)));
    player.setAudioMode(AudioMode::Offline);
    player.play();
    std::vector<std::int16_t> out(4410 * 2);
    player.renderAudio(out.data(), 4410);
    player.gotoFrame(12);
    player.renderAudio(out.data(), 4410);
    EXPECT_EQ(heardAt(out, 0.01), 13000);
    EXPECT_EQ(player.advance(10), 1);
    EXPECT_EQ(player.currentFrame(), 13);
}

TEST(StreamSync, StopAndUnloadSilenceAtOnce)
{
    Player player;
    ASSERT_TRUE(player.loadData(streamMovie(20, 1102)));
    player.setAudioMode(AudioMode::Offline);
    std::vector<std::int16_t> out(441 * 2);
    player.renderAudio(out.data(), 441);
    EXPECT_EQ(out[100], 1000);
    player.stop();
    player.renderAudio(out.data(), 441);
    EXPECT_EQ(out[100], 0);
    player.play();
    player.gotoFrame(3);
    player.renderAudio(out.data(), 441);
    EXPECT_EQ(out[100], 4000);
    player.unload();
    player.renderAudio(out.data(), 441);
    EXPECT_EQ(out[100], 0);
}

TEST(EventSounds, FrameSoundsStartWithTheirFrames)
{
    // Frame 0 defines a 1 kHz tone and starts it; frame 2 starts it again with the stop flag.
    SwfWriter w(10);
    std::vector<std::uint8_t> def;
    le16(def, 7);
    def.push_back(soundFlags(3, 3, true, false));
    for (int i = 0; i < 4; ++i)
        def.push_back(i == 1 ? 0xAC : (i == 0 ? 0x44 : 0)); // sample count 44100
    const auto samples = pcmBytes(tone(1000, 44100, 44100));
    def.insert(def.end(), samples.begin(), samples.end());
    w.tag(14, def);
    w.tag(15, {7, 0, 0});
    w.showFrame();
    w.showFrame();
    w.tag(15, {7, 0, 0x20});
    w.showFrame();
    w.showFrame();
    Player player;
    ASSERT_TRUE(player.loadData(toBytes(w.bytes())));
    const auto out = renderMovieAudio(player, 4);
    ASSERT_EQ(out.size(), 4u * 4410 * 2);
    EXPECT_NEAR(frequency(channel(out, 2, 0, 0, 8820), 44100), 1000, 10);
    EXPECT_NEAR(level(channel(out, 2, 1, 0, 8820)), 0.5 / std::sqrt(2.0), 0.01);
    EXPECT_EQ(level(channel(out, 2, 0, 8820 + 10, 4 * 4410)), 0);
}

// Every real movie of the corpus renders its sound off-line. The one whose timeline starts
// its sound is heard; the game and the logo start theirs from scripts (attached sounds).
TEST(Corpus, RealMoviesRenderTheirSound)
{
    const QDir dir(qmtest::corpusDir() + QStringLiteral("/real"));
    const QStringList files = dir.entryList({QStringLiteral("*.swf")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty()) << "no corpus at " << dir.path().toStdString();
    QStringList heard;
    for (const QString& name : files) {
        Player player;
        ASSERT_TRUE(player.load(dir.filePath(name))) << name.toStdString();
        const int frames = std::min(player.totalFrames() + 10, 400);
        const auto out = renderMovieAudio(player, frames);
        EXPECT_GE(out.size(), static_cast<std::size_t>(frames * (44100 / player.frameRate()) * 2 - 4))
            << name.toStdString();
        const bool anySound = std::any_of(out.begin(), out.end(), [](std::int16_t s) { return s != 0; });
        if (anySound)
            heard << name;
    }
    EXPECT_TRUE(heard.contains(QStringLiteral("shumway__sound2.swf"))) << heard.join(' ').toStdString();
}

} // namespace

namespace {

// Device mode plays through the default device where there is one (at volume 0 here, so
// the test is never heard) and silently where there is none, as on build machines: either
// way the movie runs and the player closes at once.
TEST(DeviceMode, MovieRunsWithOrWithoutADevice)
{
    const std::uint32_t saved = audio::applicationVolume();
    audio::setApplicationVolume(0);
    {
        Player player;
        player.setAudioMode(AudioMode::Device);
        ASSERT_TRUE(player.load(qmtest::corpusDir() + QStringLiteral("/real/shumway__sound2.swf")));
        player.play();
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0;
        while (clock.elapsed() < 800) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(20);
            const qint64 now = clock.elapsed();
            player.advance(static_cast<int>(now - last));
            last = now;
        }
        EXPECT_GT(player.currentFrame(), 2);
        EXPECT_TRUE(player.mixer().everStarted());
        // The sound clock ran, pulled by the device or mixed and dropped.
        EXPECT_GT(player.mixer().renderedFrames(), 0u);
    }
    audio::setApplicationVolume(saved);
}

} // namespace

namespace {

// A button's four sounds, by the change of its mouse state.
TEST(ButtonSounds, EachTransitionPlaysItsSound)
{
    Movie movie;
    movie.headerValid = true;
    DefineButtonSound sounds;
    sounds.buttonId = 5;
    for (std::uint16_t i = 0; i < 4; ++i)
        sounds.sounds[i].soundId = static_cast<std::uint16_t>(10 + i);
    Tag tag;
    tag.body = sounds;
    movie.tags.push_back(tag);
    std::map<std::uint16_t, DefineSound> defs;
    for (std::uint16_t id = 10; id < 14; ++id) {
        DefineSound d;
        d.id = id;
        d.params.format = SoundFormat::UncompressedLittleEndian;
        d.params.rate = 3;
        d.params.is16Bit = true;
        d.data = pcmBytes(tone(500, 44100, 4410));
        defs[id] = d;
    }
    using S = player::ButtonState;
    struct Case {
        S from, to;
        int sound; // 0: none
    };
    const Case cases[] = {
        {S::OverUp, S::Idle, 10},     {S::Idle, S::OverUp, 11},  {S::OverUp, S::OverDown, 12},
        {S::OverDown, S::OverUp, 13}, {S::OverDown, S::OutDown, 0}, {S::OutDown, S::Idle, 0},
    };
    for (const Case& c : cases) {
        audio::Mixer mixer;
        mixer.setSoundSource([&defs](std::uint16_t id) { return &defs.at(id); });
        player::StageAudio stageAudio(movie, mixer);
        stageAudio.buttonStateChanged(5, c.from, c.to);
        stageAudio.buttonStateChanged(6, c.from, c.to); // a button without sounds
        for (std::uint16_t id = 10; id < 14; ++id)
            EXPECT_EQ(mixer.isSoundPlaying(id), id == c.sound) << int(c.from) << "->" << int(c.to) << " " << id;
    }
}

} // namespace
