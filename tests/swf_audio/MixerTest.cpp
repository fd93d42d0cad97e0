// The mixer: event sounds with their sound info, resampling to 44.1 kHz stereo, transforms,
// the application volume and stopping.
#include "AudioTestSupport.h"

#include "swf/audio/Mixer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

using namespace swf;
using namespace swf::audio;
using namespace audiotest;

namespace {

class MixerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedVolume = applicationVolume();
        setApplicationVolume(0xFFFFFFFFu);
        // Sound 1: one second of 440 Hz at 22.05 kHz, mono. Sound 2: 0.1 s of 1 kHz at 44.1 kHz, stereo.
        add(1, 2, false, tone(440, 22050, 22050));
        add(2, 3, true, tone(1000, 44100, 4410, 2));
        mixer.setSoundSource([this](std::uint16_t id) -> const DefineSound* {
            const auto it = sounds.find(id);
            return it == sounds.end() ? nullptr : &it->second;
        });
    }
    void TearDown() override { setApplicationVolume(savedVolume); }

    void add(std::uint16_t id, int rateIndex, bool stereo, const std::vector<std::int16_t>& samples)
    {
        DefineSound s;
        s.id = id;
        s.params.format = SoundFormat::UncompressedLittleEndian;
        s.params.rate = static_cast<std::uint8_t>(rateIndex);
        s.params.is16Bit = true;
        s.params.stereo = stereo;
        s.data = pcmBytes(samples);
        sounds[id] = std::move(s);
    }

    std::vector<std::int16_t> render(std::size_t frames)
    {
        std::vector<std::int16_t> out(frames * 2);
        mixer.render(out.data(), frames);
        return out;
    }

    // Level of one output channel over frames [from, to) of `out`.
    static double levelOf(const std::vector<std::int16_t>& out, int c, std::size_t from, std::size_t to)
    {
        return level(channel(out, 2, c, from, to));
    }

    std::uint32_t savedVolume = 0;
    std::map<std::uint16_t, DefineSound> sounds;
    Mixer mixer;
};

const double kToneLevel = 0.5 / std::sqrt(2.0);

TEST_F(MixerTest, EventSoundIsResampledTo44kStereo)
{
    ASSERT_TRUE(mixer.startSound(1));
    const auto out = render(44100 + 4410);
    for (int c = 0; c < 2; ++c) {
        const auto x = channel(out, 2, c, 0, 44100);
        EXPECT_NEAR(frequency(x, 44100), 440, 2) << c;
        EXPECT_NEAR(level(x), kToneLevel, 0.01) << c;
    }
    // One second of source is one second of output; then silence.
    EXPECT_EQ(levelOf(out, 0, 44100 + 10, 44100 + 4410), 0);
    EXPECT_EQ(mixer.renderedFrames(), 44100u + 4410u);
}

TEST_F(MixerTest, UnknownOrEmptySoundsDoNotStart)
{
    EXPECT_DOUBLE_EQ(mixer.soundSeconds(1), 1.0);
    EXPECT_DOUBLE_EQ(mixer.soundSeconds(99), 0.0);
    EXPECT_FALSE(mixer.startSound(99));
    add(3, 3, false, {});
    EXPECT_FALSE(mixer.startSound(3));
    EXPECT_FALSE(mixer.everStarted());
}

TEST_F(MixerTest, SoundInfoFlags)
{
    struct Case {
        const char* name;
        SoundInfo info;
        double seconds; // how long sound 2 (0.1 s) is heard
    };
    SoundInfo loops;
    loops.loopCount = 3;
    SoundInfo zeroLoops;
    zeroLoops.loopCount = 0;
    SoundInfo inOut; // 44 kHz units: from 0.02 s to 0.07 s
    inOut.inPoint = 882;
    inOut.outPoint = 3087;
    SoundInfo loopedPart = inOut;
    loopedPart.loopCount = 2;
    SoundInfo emptyPart;
    emptyPart.inPoint = 3000;
    emptyPart.outPoint = 1000;
    const Case cases[] = {
        {"plain", {}, 0.1}, {"three loops", loops, 0.3}, {"zero loops play once", zeroLoops, 0.1},
        {"in and out points", inOut, 0.05}, {"part looped", loopedPart, 0.1}, {"empty part", emptyPart, 0},
    };
    for (const Case& c : cases) {
        Mixer m;
        m.setSoundSource([this](std::uint16_t id) -> const DefineSound* { return &sounds.at(id); });
        EXPECT_EQ(m.startSound(2, c.info), c.seconds > 0) << c.name;
        std::vector<std::int16_t> out(44100 * 2);
        m.render(out.data(), 44100);
        std::size_t lastHeard = 0;
        for (std::size_t i = 0; i < 44100; ++i) {
            if (out[2 * i] != 0 || out[2 * i + 1] != 0)
                lastHeard = i + 1;
        }
        EXPECT_NEAR(lastHeard / 44100.0, c.seconds, 0.002) << c.name;
    }
}

TEST_F(MixerTest, StopFlagAndNoMultiple)
{
    ASSERT_TRUE(mixer.startSound(1));
    const double single = levelOf(render(4410), 0, 0, 4410);
    EXPECT_TRUE(mixer.isSoundPlaying(1));
    SoundInfo noMultiple;
    noMultiple.syncNoMultiple = true;
    EXPECT_FALSE(mixer.startSound(1, noMultiple)); // one is playing
    EXPECT_NEAR(levelOf(render(4410), 0, 0, 4410), single, 0.01);
    EXPECT_TRUE(mixer.startSound(1)); // a second instance, in step: twice as loud
    EXPECT_NEAR(levelOf(render(4410), 0, 0, 4410), 2 * single, 0.03);
    SoundInfo stop;
    stop.syncStop = true;
    EXPECT_FALSE(mixer.startSound(1, stop));
    EXPECT_FALSE(mixer.isSoundPlaying(1));
    EXPECT_EQ(levelOf(render(4410), 0, 0, 4410), 0);
    // Once it has played out, no-multiple starts it again.
    EXPECT_TRUE(mixer.startSound(2));
    render(44100);
    EXPECT_TRUE(mixer.startSound(2, noMultiple));
}

TEST_F(MixerTest, EnvelopeShapesEachChannel)
{
    SoundInfo info;
    info.envelope = {{0, 0, 32768}, {22050, 32768, 0}}; // left fades in, right fades out over 0.5 s
    ASSERT_TRUE(mixer.startSound(1, info));
    const auto out = render(44100);
    EXPECT_LT(levelOf(out, 0, 0, 1102), 0.05 * kToneLevel);
    EXPECT_GT(levelOf(out, 1, 0, 2205), 0.9 * kToneLevel);
    EXPECT_LT(levelOf(out, 1, 22050, 44100), 0.01);
    EXPECT_NEAR(levelOf(out, 0, 22050, 44100), kToneLevel, 0.01);
}

TEST_F(MixerTest, TransformsAndApplicationVolume)
{
    SoundTransform half;
    half.volume = 0.5f;
    mixer.setSoundTransform(1, half);
    ASSERT_TRUE(mixer.startSound(1));
    auto out = render(4410);
    EXPECT_NEAR(levelOf(out, 0, 0, 4410), kToneLevel / 2, 0.01);
    // All to the right.
    SoundTransform right; // a pan all to the right: the left side is silent
    right.leftToLeft = 0;
    mixer.setSoundTransform(1, right);
    out = render(4410);
    EXPECT_EQ(levelOf(out, 0, 0, 4410), 0);
    EXPECT_NEAR(levelOf(out, 1, 0, 4410), kToneLevel, 0.01);
    mixer.setSoundTransform(1, {});
    // Left at a quarter, right silent: the application volume's two levels.
    setApplicationVolume(0x00004000u);
    out = render(4410);
    EXPECT_NEAR(levelOf(out, 0, 0, 4410), kToneLevel / 4, 0.01);
    EXPECT_EQ(levelOf(out, 1, 0, 4410), 0);
    setApplicationVolume(0xFFFFFFFFu);
    SoundTransform quiet;
    quiet.volume = 0.25f;
    mixer.setGlobalTransform(quiet);
    out = render(4410);
    EXPECT_NEAR(levelOf(out, 1, 0, 4410), kToneLevel / 4, 0.01);
}

TEST_F(MixerTest, StopSoundAndStopAll)
{
    ASSERT_TRUE(mixer.startSound(1));
    ASSERT_TRUE(mixer.startSound(2));
    mixer.stopSound(1);
    auto out = render(4410);
    EXPECT_NEAR(frequency(channel(out, 2, 0), 44100), 1000, 10); // only sound 2 is left
    mixer.stopAll();
    out = render(4410);
    EXPECT_EQ(levelOf(out, 0, 0, 4410) + levelOf(out, 1, 0, 4410), 0);
}

TEST_F(MixerTest, LoudSoundsClipInsteadOfWrapping)
{
    add(4, 3, false, std::vector<std::int16_t>(4410, 30000));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(mixer.startSound(4));
    const auto out = render(100);
    EXPECT_EQ(out[50], 32767);
}

TEST(StreamTrack, BlocksByFrameAndPositions)
{
    std::vector<Tag> tags;
    auto add = [&tags](TagBody body) {
        Tag t;
        t.body = std::move(body);
        tags.push_back(std::move(t));
    };
    SoundStreamHead head;
    head.stream.format = SoundFormat::UncompressedLittleEndian;
    head.stream.rate = 1;
    head.stream.is16Bit = true;
    head.samplesPerBlock = 100;
    add(head);
    add(ShowFrame{}); // frame 0 has no block
    add(SoundStreamBlock{std::vector<std::uint8_t>(200, 0)}); // frame 1: 100 samples
    add(ShowFrame{});
    add(SoundStreamBlock{std::vector<std::uint8_t>(400, 0)}); // frame 2: 200 samples
    add(SoundStreamBlock{std::vector<std::uint8_t>(400, 0)}); // a second block of frame 2 is ignored
    add(ShowFrame{});
    add(ShowFrame{}); // frame 3 has none
    add(SoundStreamBlock{std::vector<std::uint8_t>(2, 0)}); // frame 4
    const auto track = buildStreamTrack(tags);
    ASSERT_TRUE(track);
    ASSERT_EQ(track->blocks.size(), 3u);
    EXPECT_FALSE(track->blockOf(0));
    EXPECT_EQ(track->blockOf(2), 1u);
    EXPECT_FALSE(track->blockOf(3));
    EXPECT_EQ(track->blocks[2].start, 300u);
    EXPECT_EQ(track->frameAt(0), 1);
    EXPECT_EQ(track->frameAt(99), 1);
    EXPECT_EQ(track->frameAt(100), 2);
    EXPECT_EQ(track->frameAt(299), 2);
    EXPECT_EQ(track->frameAt(5000), 4);
    EXPECT_FALSE(buildStreamTrack({}));
}

} // namespace

namespace {

// The engine starts and stops sounds while two consumers pull at once (an audio thread
// and the engine around the moment a device opens): nothing breaks, nobody waits.
TEST_F(MixerTest, EngineAndConsumersOnSeveralThreads)
{
    std::atomic<bool> stop{false};
    auto pull = [&] {
        std::vector<std::int16_t> out(512 * 2);
        while (!stop)
            mixer.render(out.data(), 512);
    };
    std::thread a(pull), b(pull);
    for (int i = 0; i < 2000; ++i) {
        mixer.startSound(i % 2 ? 1 : 2);
        if (i % 7 == 0)
            mixer.stopSound(1);
        if (i % 50 == 0)
            mixer.stopAll();
        mixer.renderSilently(64);
    }
    stop = true;
    a.join();
    b.join();
    mixer.stopAll();
    const auto out = render(100);
    EXPECT_EQ(levelOf(out, 0, 0, 100), 0);
}

} // namespace
