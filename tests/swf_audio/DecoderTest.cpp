// Known tones through every codec: the decoded sound keeps its frequency and level.
#include "AudioTestSupport.h"

#include "swf/audio/Decoders.h"

#include <QFile>
#include <gtest/gtest.h>

#include <random>

using namespace swf;
using namespace swf::audio;
using namespace audiotest;

namespace {

// Reads a test file from QM_TEST_DATA_DIR into bytes. If the file does not open, the test records
// a failure but keeps going, and the empty read gives an empty vector.
std::vector<std::uint8_t> fixture(const char* name)
{
    QFile f(QStringLiteral(QM_TEST_DATA_DIR "/") + QString::fromLatin1(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    const QByteArray b = f.readAll();
    return {b.begin(), b.end()};
}

// A DefineSound body of an MP3 file: the seek samples, then the frames.
std::vector<std::uint8_t> mp3Sound(const std::vector<std::uint8_t>& file, int seek = 0)
{
    // le16 writes the seek count as two little-endian bytes, and the MP3 file bytes follow. So
    // with seek 1000 the body starts 0xE8 0x03.
    std::vector<std::uint8_t> body;
    le16(body, seek);
    body.insert(body.end(), file.begin(), file.end());
    return body;
}

// rateIndex is a table index, not a frequency; sampleRateHz turns it into hertz. The MP3 tests
// below expect index 2 to give 22050 and index 3 to give 44100.
SoundParams params(SoundFormat format, int rateIndex, bool is16, bool stereo)
{
    SoundParams p;
    p.format = format;
    p.rate = static_cast<std::uint8_t>(rateIndex);
    p.is16Bit = is16;
    p.stereo = stereo;
    return p;
}

// One row of the codec table. adpcmBits is read only for ADPCM cases and bigEndian only for 16-bit
// PCM cases. levelTolerance is a fraction of the expected level, so 0.25 allows a quarter either
// way.
struct CodecCase {
    const char* name;
    SoundFormat format;
    int rateIndex;
    bool stereo;
    bool is16 = true;
    unsigned adpcmBits = 0;
    bool bigEndian = false;
    double levelTolerance = 0.01; // of the level, relative
};

class CodecTone : public ::testing::TestWithParam<CodecCase> {};

TEST_P(CodecTone, DecodesFrequencyAndLevel)
{
    const CodecCase& c = GetParam();
    const SoundParams p = params(c.format, c.rateIndex, c.is16, c.stereo);
    const int rate = p.sampleRateHz();
    const int channels = c.stereo ? 2 : 1;
    // Using the rate as the frame count gives exactly one second at any rate index.
    const int frames = rate; // one second
    const auto input = tone(440, rate, frames, channels);
    std::vector<std::uint8_t> data;
    if (c.format == SoundFormat::Adpcm) {
        data = encodeAdpcm(input, channels, c.adpcmBits);
    } else if (!c.is16) {
        // Turns each signed 16-bit sample into unsigned 8-bit by keeping the high byte and adding
        // 128. For example 0 becomes 128, −32768 becomes 0 and 32767 becomes 255.
        for (std::int16_t s : input)
            data.push_back(static_cast<std::uint8_t>((s >> 8) + 128));
    } else {
        data = pcmBytes(input, c.bigEndian);
    }
    // ADPCM ends on a byte: the movie's sample count cuts off the padding.
    const Pcm out = decodeSound(p, data, static_cast<std::size_t>(frames));
    ASSERT_EQ(out.channels, channels);
    EXPECT_EQ(out.sampleRate, rate);
    EXPECT_EQ(out.frames(), static_cast<std::size_t>(frames));
    for (int ch = 0; ch < channels; ++ch) {
        // Channel 0 is expected at 440 Hz and channel 1 at 440 × 1.5 = 660 Hz.
        const double hz = 440 * (1.0 + ch / 2.0);
        // Measures from rate/10 onward, skipping the first tenth of a second (2205 frames at 22050
        // Hz).
        const auto x = channel(out.samples, channels, ch, static_cast<std::size_t>(rate / 10));
        EXPECT_NEAR(frequency(x, rate), hz, hz * 0.01) << c.name << " channel " << ch;
        EXPECT_NEAR(level(x), 0.5 / std::sqrt(2.0), 0.5 / std::sqrt(2.0) * c.levelTolerance)
            << c.name << " channel " << ch;
    }
}

// Positional fields follow CodecCase's order. The lambda makes each case's name the test suffix.
// ADPCM tolerances narrow as bits grow: 25% at 2 bits, 3% at 5 bits at 44 kHz.
INSTANTIATE_TEST_SUITE_P(
    Codecs, CodecTone,
    ::testing::Values(
        CodecCase{"pcm_le_mono_22k", SoundFormat::UncompressedLittleEndian, 2, false},
        CodecCase{"pcm_le_stereo_44k", SoundFormat::UncompressedLittleEndian, 3, true},
        CodecCase{"pcm_native_little_11k", SoundFormat::UncompressedNativeEndian, 1, false},
        CodecCase{"pcm_native_big_stereo_22k", SoundFormat::UncompressedNativeEndian, 2, true, true, 0, true},
        CodecCase{"pcm_8bit_5k", SoundFormat::UncompressedLittleEndian, 0, false, false, 0, false, 0.02},
        CodecCase{"adpcm2_mono_22k", SoundFormat::Adpcm, 2, false, true, 2, false, 0.25},
        CodecCase{"adpcm3_mono_22k", SoundFormat::Adpcm, 2, false, true, 3, false, 0.1},
        CodecCase{"adpcm4_mono_11k", SoundFormat::Adpcm, 1, false, true, 4, false, 0.05},
        CodecCase{"adpcm5_mono_44k", SoundFormat::Adpcm, 3, false, true, 5, false, 0.03},
        CodecCase{"adpcm2_stereo_44k", SoundFormat::Adpcm, 3, true, true, 2, false, 0.25},
        CodecCase{"adpcm4_stereo_22k", SoundFormat::Adpcm, 2, true, true, 4, false, 0.05},
        CodecCase{"adpcm5_stereo_5k", SoundFormat::Adpcm, 0, true, true, 5, false, 0.05}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Mp3, MonoToneFromLame)
{
    // The MP3 fixture is framed as a DefineSound body with a seek of 0.
    const Pcm out = decodeSound(params(SoundFormat::Mp3, 2, true, false), mp3Sound(fixture("tone440-22k-mono.mp3")));
    ASSERT_EQ(out.channels, 1);
    EXPECT_EQ(out.sampleRate, 22050);
    EXPECT_NEAR(out.seconds(), 2.0, 0.15);
    // Measures frames 4410 up to 35280, that is 0.2 s to 1.6 s at 22050 Hz.
    const auto x = channel(out.samples, 1, 0, 4410, 4410 * 8);
    EXPECT_NEAR(frequency(x, 22050), 440, 4.4);
    EXPECT_NEAR(level(x), 0.5 / std::sqrt(2.0), 0.04);
}

TEST(Mp3, StereoChannelsKeepTheirTones)
{
    const Pcm out =
        decodeSound(params(SoundFormat::Mp3, 3, true, true), mp3Sound(fixture("tone440-660-44k-stereo.mp3")));
    ASSERT_EQ(out.channels, 2);
    EXPECT_EQ(out.sampleRate, 44100);
    // The right channel is expected at 660 Hz and half the left's level. Each channel is measured
    // from 0.2 s to 0.8 s.
    const auto left = channel(out.samples, 2, 0, 8820, 8820 * 4);
    const auto right = channel(out.samples, 2, 1, 8820, 8820 * 4);
    EXPECT_NEAR(frequency(left, 44100), 440, 4.4);
    EXPECT_NEAR(frequency(right, 44100), 660, 6.6);
    EXPECT_NEAR(level(left), 0.5 / std::sqrt(2.0), 0.04);
    EXPECT_NEAR(level(right), 0.25 / std::sqrt(2.0), 0.03);
}

TEST(Mp3, SeekSamplesAreSkipped)
{
    const auto file = fixture("tone440-22k-mono.mp3");
    const Pcm whole = decodeSound(params(SoundFormat::Mp3, 2, true, false), mp3Sound(file));
    const Pcm skipped = decodeSound(params(SoundFormat::Mp3, 2, true, false), mp3Sound(file, 1000));
    // A seek of 1000 must remove exactly the first 1000 frames. The sound is mono, so frames and
    // samples line up, and the rest must match the whole decode sample for sample.
    ASSERT_EQ(whole.frames(), skipped.frames() + 1000);
    EXPECT_TRUE(std::equal(skipped.samples.begin(), skipped.samples.end(), whole.samples.begin() + 1000));
}

TEST(Mp3, StreamBlocksContinueOneAnother)
{
    // The blocks of a streamed sound: sample count and seek, then a piece of the frames.
    const auto file = fixture("tone440-22k-mono.mp3");
    const SoundParams p = params(SoundFormat::Mp3, 2, true, false);
    const Pcm whole = decodeSound(p, mp3Sound(file));
    StreamDecoder stream(p);
    Pcm pieces;
    // Cuts the file every 1000 bytes, wherever MP3 frames happen to fall. The last piece is
    // shorter because of std::min. Each block starts with two zero 16-bit fields.
    for (std::size_t at = 0; at < file.size(); at += 1000) {
        std::vector<std::uint8_t> block;
        le16(block, 0);
        le16(block, 0);
        block.insert(block.end(), file.begin() + static_cast<std::ptrdiff_t>(at),
                     file.begin() + static_cast<std::ptrdiff_t>(std::min(file.size(), at + 1000)));
        // A single StreamDecoder receives every block in order and appends to the same Pcm. Only
        // the joined result is compared with the one-shot decode.
        stream.decodeBlock(block, pieces);
    }
    EXPECT_EQ(pieces.samples, whole.samples);
}

TEST(Pcm, ByteOrderOfNativeSamplesIsRecognised)
{
    const auto input = tone(300, 22050, 2000);
    EXPECT_EQ(guessByteOrder(pcmBytes(input, false), false), ByteOrder::Little);
    EXPECT_EQ(guessByteOrder(pcmBytes(input, true), false), ByteOrder::Big);
    // An all-zero body and an empty body both give Little.
    EXPECT_EQ(guessByteOrder(std::vector<std::uint8_t>(100, 0), false), ByteOrder::Little);
    EXPECT_EQ(guessByteOrder({}, true), ByteOrder::Little);
}

TEST(Adpcm, FrameCountWithoutDecoding)
{
    for (int channels : {1, 2}) {
        for (unsigned bits : {2u, 5u}) {
            // Frame counts around 4096 test both sides of that boundary.
            for (int frames : {1, 4095, 4096, 4097, 10000}) {
                const auto data = encodeAdpcm(tone(200, 11025, frames, channels), channels, bits);
                const SoundParams p = params(SoundFormat::Adpcm, 1, true, channels == 2);
                // The last byte's padding may hold a few more codes.
                const std::size_t padding = 7 / (bits * static_cast<unsigned>(channels));
                const std::size_t counted = adpcmFrameCount(p, data);
                EXPECT_GE(counted, static_cast<std::size_t>(frames)) << channels << " " << bits << " " << frames;
                EXPECT_LE(counted, frames + padding) << channels << " " << bits << " " << frames;
                // Counting without decoding must match the frame count of a full decode.
                EXPECT_EQ(decodeSound(p, data).frames(), counted);
            }
        }
    }
}

TEST(Limits, OutputStopsAtTheCap)
{
    const auto pcm = pcmBytes(tone(440, 44100, 5000));
    // 5000 frames of input with a cap of 100 must give exactly 100, checked for PCM, ADPCM and MP3
    // in turn.
    EXPECT_EQ(decodeSound(params(SoundFormat::UncompressedLittleEndian, 3, true, false), pcm, 100).frames(), 100u);
    const auto adpcm = encodeAdpcm(tone(440, 44100, 5000), 1, 4);
    EXPECT_EQ(decodeSound(params(SoundFormat::Adpcm, 3, true, false), adpcm, 100).frames(), 100u);
    const Pcm mp3 = decodeSound(params(SoundFormat::Mp3, 2, true, false), mp3Sound(fixture("tone440-22k-mono.mp3")), 700);
    EXPECT_EQ(mp3.frames(), 700u);
}

// Cut and damaged bodies of every format decode to something or nothing, never past the
// data (the sanitizer build watches every read).
TEST(Limits, DamagedDataIsSafe)
{
    // Covers both PCM kinds, stereo ADPCM, MP3, Nellymoser filled with the byte 0x5A, and a format
    // value of 15.
    std::vector<std::pair<SoundParams, std::vector<std::uint8_t>>> bodies = {
        {params(SoundFormat::UncompressedLittleEndian, 3, true, true), pcmBytes(tone(440, 44100, 300, 2))},
        {params(SoundFormat::UncompressedNativeEndian, 3, true, false), pcmBytes(tone(440, 44100, 300))},
        {params(SoundFormat::Adpcm, 1, true, true), encodeAdpcm(tone(440, 11025, 5000, 2), 2, 3)},
        {params(SoundFormat::Mp3, 2, true, false), mp3Sound(fixture("tone440-22k-mono.mp3"))},
        {params(SoundFormat::Nellymoser, 2, true, false), std::vector<std::uint8_t>(64, 0x5A)},
        {params(static_cast<SoundFormat>(15), 2, true, false), std::vector<std::uint8_t>(64, 0x5A)},
    };
    // A fixed seed makes the damaged bodies the same on every run.
    std::mt19937 random(12);
    for (const auto& [p, body] : bodies) {
        // Tries prefixes of 0 to 5 bytes, a third of the body, and all but the last byte.
        for (std::size_t cut : {std::size_t(0), std::size_t(1), std::size_t(2), std::size_t(3), std::size_t(5),
                                body.size() / 3, body.size() - 1}) {
            // std::min keeps the cut inside the body when a cut is larger than the body.
            const std::vector<std::uint8_t> part(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(std::min(cut, body.size())));
            const Pcm out = decodeSound(p, part);
            EXPECT_LE(out.frames(), kMaxDecodedFrames);
            StreamDecoder stream(p);
            Pcm streamed;
            // Each prefix also goes through a new StreamDecoder. Only the decode running inside
            // the buffer is checked here, not what it produces.
            stream.decodeBlock(part, streamed, 50);
            EXPECT_LE(StreamDecoder::blockFrames(p, part, 1000), 70000u);
        }
        // Twenty rounds, each overwriting 16 random positions with random bytes; a position may be
        // hit twice. Only the cap on frame count is checked.
        for (int round = 0; round < 20; ++round) {
            std::vector<std::uint8_t> damaged = body;
            for (int k = 0; k < 16 && !damaged.empty(); ++k)
                damaged[random() % damaged.size()] = static_cast<std::uint8_t>(random());
            const Pcm out = decodeSound(p, damaged);
            EXPECT_LE(out.frames(), kMaxDecodedFrames);
        }
    }
}

} // namespace
