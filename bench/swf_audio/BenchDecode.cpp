// Sound decoding speed: seconds of sound decoded per second of work ("audio_s" per second),
// for MP3 (the committed test tones), ADPCM and PCM made here, and the mixer resampling
// a 22 kHz sound to 44.1 kHz stereo.
#include "swf/audio/Decoders.h"
#include "swf/audio/Mixer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <iterator>

using namespace swf;
using namespace swf::audio;

namespace {

std::vector<std::uint8_t> readFile(const char* name)
{
    std::ifstream in(std::string(QM_AUDIO_DATA_DIR "/") + name, std::ios::binary);
    // A missing file gives an empty vector, because the failed stream yields an empty range.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Samples are interleaved by channel, with amplitude 16000; channel c plays 440 × (1 + c) Hz, so
// stereo gives 440 Hz and 880 Hz.
std::vector<std::int16_t> sine(int rate, int frames, int channels)
{
    std::vector<std::int16_t> s;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            s.push_back(static_cast<std::int16_t>(16000 * std::sin(2 * M_PI * 440 * (1 + c) * i / rate)));
    return s;
}

// ADPCM of 4 bits, the common kind, from a PCM sound (a plain greedy encoder).
std::vector<std::uint8_t> adpcm4(const std::vector<std::int16_t>& s, int channels)
{
    static const int steps[89] = {
        7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
        31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
        130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
        544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
        2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
        9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
    static const int index[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
    std::vector<std::uint8_t> out;
    unsigned fill = 0;
    // Writes the low `bits` bits of v, most significant first, filling each byte from its top bit.
    // fill counts the bits already used in the last byte and wraps at 8, which starts a new byte.
    auto put = [&](std::uint32_t v, unsigned bits) {
        for (unsigned i = bits; i-- > 0;) {
            if (fill == 0)
                out.push_back(0);
            if ((v >> i) & 1u)
                out.back() |= static_cast<std::uint8_t>(0x80u >> fill);
            fill = (fill + 1) & 7;
        }
    };
    // A two-bit field with value 2 opens the stream, before any packet.
    put(2, 2);
    int pred[2] = {}, idx[2] = {};
    const std::size_t frames = s.size() / static_cast<std::size_t>(channels);
    for (std::size_t i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            const int x = s[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)];
            // Every 4096 frames a new packet starts for each channel: the raw 16-bit sample and
            // the 6-bit index 20. The predictor is reset to match, and no code is emitted for that
            // frame.
            if (i % 4096 == 0) {
                pred[c] = x;
                idx[c] = 20;
                put(static_cast<std::uint16_t>(x), 16);
                put(20, 6);
                continue;
            }
            const int step = steps[idx[c]];
            int diff = x - pred[c];
            unsigned code = diff < 0 ? 8 : 0;
            diff = std::abs(diff);
            int delta = step >> 3;
            // Worked example: with step 16 and diff +13, the 4 bit is not set; 13 ≥ 8 sets 2 and
            // leaves 5 with delta 10; 5 ≥ 4 sets 1 and gives delta 14. The code is 3, the
            // prediction rises by 14, and the index drops by 1.
            if (diff >= step) { code |= 4; diff -= step; delta += step; }
            if (diff >= step / 2) { code |= 2; diff -= step / 2; delta += step / 2; }
            if (diff >= step / 4) { code |= 1; delta += step / 4; }
            // The prediction is kept to the 16-bit range, and the index to 0..88, the bounds of
            // the step table.
            pred[c] = std::clamp((code & 8) ? pred[c] - delta : pred[c] + delta, -32768, 32767);
            idx[c] = std::clamp(idx[c] + index[code & 7], 0, 88);
            put(code, 4);
        }
    }
    return out;
}

SoundParams params(SoundFormat format, int rate, bool stereo)
{
    SoundParams p;
    p.format = format;
    // The rate is a code, not Hz: the callers pass 3 with 44.1 kHz data and 2 with 22 kHz data.
    p.rate = static_cast<std::uint8_t>(rate);
    p.is16Bit = true;
    p.stereo = stereo;
    return p;
}

void decodeBench(benchmark::State& state, const SoundParams& p, const std::vector<std::uint8_t>& body)
{
    double seconds = 0;
    for (auto _ : state) {
        const Pcm pcm = decodeSound(p, body);
        benchmark::DoNotOptimize(pcm.samples.data());
        seconds += pcm.seconds();
    }
    // kIsRate divides the decoded seconds by the elapsed time, giving seconds of sound per second
    // of work.
    state.counters["audio_s"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
}

void BM_DecodeMp3Stereo44k(benchmark::State& state)
{
    // Two zero bytes precede the file's bytes in the body given to decodeSound.
    std::vector<std::uint8_t> body = {0, 0};
    const auto file = readFile("tone440-660-44k-stereo.mp3");
    body.insert(body.end(), file.begin(), file.end());
    decodeBench(state, params(SoundFormat::Mp3, 3, true), body);
}
BENCHMARK(BM_DecodeMp3Stereo44k);

void BM_DecodeMp3Mono22k(benchmark::State& state)
{
    std::vector<std::uint8_t> body = {0, 0};
    const auto file = readFile("tone440-22k-mono.mp3");
    body.insert(body.end(), file.begin(), file.end());
    decodeBench(state, params(SoundFormat::Mp3, 2, false), body);
}
BENCHMARK(BM_DecodeMp3Mono22k);

void BM_DecodeAdpcm4Stereo44k(benchmark::State& state)
{
    decodeBench(state, params(SoundFormat::Adpcm, 3, true), adpcm4(sine(44100, 44100 * 5, 2), 2));
}
BENCHMARK(BM_DecodeAdpcm4Stereo44k);

void BM_DecodePcmStereo44k(benchmark::State& state)
{
    const auto s = sine(44100, 44100 * 5, 2);
    std::vector<std::uint8_t> body;
    for (std::int16_t v : s) {
        // The sound is stored little-endian, low byte first, to match the UncompressedLittleEndian
        // format.
        body.push_back(static_cast<std::uint8_t>(v & 0xFF));
        body.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
    }
    decodeBench(state, params(SoundFormat::UncompressedLittleEndian, 3, true), body);
}
BENCHMARK(BM_DecodePcmStereo44k);

// Mixing: eight 22 kHz sounds at once, resampled into 44.1 kHz stereo.
void BM_MixEightSounds(benchmark::State& state)
{
    DefineSound sound;
    sound.params = params(SoundFormat::UncompressedLittleEndian, 2, false);
    for (std::int16_t v : sine(22050, 22050 * 60, 1)) {
        sound.data.push_back(static_cast<std::uint8_t>(v & 0xFF));
        sound.data.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
    }
    Mixer mixer;
    // Every sound id resolves to this one sound, so the eight starts of id 1 all play it.
    mixer.setSoundSource([&sound](std::uint16_t) { return &sound; });
    SoundInfo looped;
    // With 65535 loops, the 60-second sound does not end during the run.
    looped.loopCount = 65535;
    for (int i = 0; i < 8; ++i)
        mixer.startSound(1, looped);
    // 4410 stereo frames make 0.1 s at 44.1 kHz, which is why each render adds 0.1 seconds.
    std::vector<std::int16_t> out(4410 * 2);
    double seconds = 0;
    for (auto _ : state) {
        mixer.render(out.data(), 4410);
        seconds += 0.1;
    }
    state.counters["audio_s"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MixEightSounds);

} // namespace

// Supplies main, which runs every registered benchmark.
BENCHMARK_MAIN();
