/*
 * Makes test audio and measures it: tone() makes interleaved 16-bit sines, channel() pulls one
 * channel out as doubles, and frequency() and level() measure that channel's pitch and loudness.
 * encodeAdpcm() packs samples with an MSB-first BitWriter, choosing each code by running the
 * decoder's own step rule. pcmBytes(), soundFlags() and SwfWriter build the sound tag bodies and
 * an uncompressed movie around them.
 */
#pragma once
// Tones, their measurement, an ADPCM encoder and a tiny movie writer for the sound tests.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace audiotest {

// A sine of `hz` at `amplitude` (of full scale) on each channel; channel c gets hz * (1 + c/2).
inline std::vector<std::int16_t> tone(double hz, int rate, int frames, int channels = 1, double amplitude = 0.5)
{
    std::vector<std::int16_t> s;
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            // For 1000 Hz, channel 0 gets 1000 Hz and channel 1 gets 1500 Hz, so a swapped channel
            // shows up as a pitch change.
            const double f = hz * (1.0 + c / 2.0);
            s.push_back(static_cast<std::int16_t>(std::lround(32767 * amplitude * std::sin(2 * M_PI * f * i / rate))));
        }
    }
    return s;
}

// One channel of interleaved samples, frames [from, to).
inline std::vector<double> channel(std::span<const std::int16_t> s, int channels, int c, std::size_t from = 0,
                                   std::size_t to = SIZE_MAX)
{
    std::vector<double> out;
    // Trailing samples that do not fill a whole frame are ignored; if `from` is past the end, the
    // result is empty.
    const std::size_t frames = s.size() / static_cast<std::size_t>(channels);
    for (std::size_t i = from; i < std::min(frames, to); ++i)
        out.push_back(s[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)]);
    return out;
}

// Frequency from the rising zero crossings (interpolated between samples).
inline double frequency(const std::vector<double>& x, int rate)
{
    double first = -1, last = -1;
    int crossings = 0;
    for (std::size_t i = 1; i < x.size(); ++i) {
        // The crossing point is found by linear interpolation: between -10 and 30 it lies 0.25 of
        // a sample after i-1.
        if (x[i - 1] < 0 && x[i] >= 0) {
            const double at = static_cast<double>(i - 1) + (-x[i - 1]) / (x[i] - x[i - 1]);
            // The first crossing only starts the span, and each later one closes a whole period.
            if (first < 0)
                first = at;
            else
                ++crossings;
            last = at;
        }
    }
    // For 1000 Hz at 44100 Hz, 10 periods span 441 samples, giving 10 * 44100 / 441 = 1000; fewer
    // than two crossings give 0.
    return crossings > 0 ? crossings * rate / (last - first) : 0;
}

// Root mean square as a fraction of full scale.
inline double level(const std::vector<double>& x)
{
    double sum = 0;
    for (double v : x)
        sum += v * v;
    // A full-scale square gives 1, and a sine at amplitude 0.5 gives about 0.354.
    return x.empty() ? 0 : std::sqrt(sum / static_cast<double>(x.size())) / 32767.0;
}

// Bits written most significant first.
class BitWriter {
public:
    void put(std::uint32_t value, unsigned bits)
    {
        for (unsigned i = bits; i-- > 0;) {
            // fill_ counts the bits already used in the last byte; 0 means a new byte is needed.
            if (fill_ == 0)
                bytes.push_back(0);
            if ((value >> i) & 1u)
                bytes.back() |= static_cast<std::uint8_t>(0x80u >> fill_);
            fill_ = (fill_ + 1) & 7;
        }
    }
    std::vector<std::uint8_t> bytes;

private:
    unsigned fill_ = 0;
};

// ADPCM as the format defines it, encoded by trying every code against the decoder's
// rule (public tables of the format).
inline std::vector<std::uint8_t> encodeAdpcm(std::span<const std::int16_t> s, int channels, unsigned bits)
{
    // The step sizes are indexed 0..88, and the clamp in decodeStep keeps the index in that range.
    static const int steps[89] = {
        7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
        31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
        130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
        544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
        2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
        9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
    // There is one row per code size, from 2 to 5 bits; each row is indexed by the magnitude bits.
    static const std::vector<std::vector<int>> index = {
        {-1, 2}, {-1, -1, 2, 4}, {-1, -1, -1, -1, 2, 4, 6, 8}, {-1, -1, -1, -1, -1, -1, -1, -1, 1, 2, 4, 6, 8, 10, 13, 16}};
    auto decodeStep = [&](int& sample, int& idx, unsigned code) {
        const unsigned sign = 1u << (bits - 1);
        const unsigned mag = code & (sign - 1);
        const int step = steps[idx];
        // The difference is built from step/2^(bits-1) plus step, step/2, and so on, one term for
        // each magnitude bit set; for 4 bits and magnitude 5 it is step/8 + step + step/4.
        int diff = step >> (bits - 1);
        int part = step;
        for (unsigned m = sign >> 1; m; m >>= 1, part >>= 1)
            if (mag & m)
                diff += part;
        // The top code bit is the sign: the difference is subtracted when it is set, and the
        // sample is clamped to 16 bits.
        sample = std::clamp((code & sign) ? sample - diff : sample + diff, -32768, 32767);
        idx = std::clamp(idx + index[bits - 2][mag], 0, 88);
    };
    BitWriter w;
    // The stream starts with a 2-bit code size, stored as bits - 2.
    w.put(bits - 2, 2);
    const std::size_t frames = s.size() / static_cast<std::size_t>(channels);
    // State for two channels only, so channels must be 1 or 2.
    int sample[2] = {0, 0}, idx[2] = {0, 0};
    for (std::size_t i = 0; i < frames; ++i) {
        // Every 4096 frames a packet starts, and each channel resynchronises there.
        const bool packetStart = i % 4096 == 0;
        for (int c = 0; c < channels; ++c) {
            const int target = s[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)];
            if (packetStart) {
                // A packet opens with the raw 16-bit sample and a 6-bit step index, here always
                // 20, and no code for that frame.
                sample[c] = target;
                idx[c] = 20;
                w.put(static_cast<std::uint16_t>(target), 16);
                w.put(static_cast<std::uint32_t>(idx[c]), 6);
                continue;
            }
            unsigned best = 0;
            int bestError = INT32_MAX;
            // All 2^bits codes are tried on copies of the state, and the one that decodes closest
            // to the target wins; ties keep the lower code.
            for (unsigned code = 0; code < (1u << bits); ++code) {
                int sm = sample[c], ix = idx[c];
                decodeStep(sm, ix, code);
                if (std::abs(sm - target) < bestError) {
                    bestError = std::abs(sm - target);
                    best = code;
                }
            }
            // The chosen code is applied with the same rule, so the encoder's state stays in step
            // with what a decoder will compute.
            decodeStep(sample[c], idx[c], best);
            w.put(best, bits);
        }
    }
    return w.bytes;
}

inline void le16(std::vector<std::uint8_t>& b, int v)
{
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
    b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

inline std::vector<std::uint8_t> pcmBytes(std::span<const std::int16_t> s, bool bigEndian = false)
{
    std::vector<std::uint8_t> b;
    for (std::int16_t v : s) {
        const auto u = static_cast<std::uint16_t>(v);
        // Big-endian writes the high byte first; the default little-endian goes through le16.
        if (bigEndian) {
            b.push_back(static_cast<std::uint8_t>(u >> 8));
            b.push_back(static_cast<std::uint8_t>(u & 0xFF));
        } else {
            le16(b, u);
        }
    }
    return b;
}

// The sound-format byte: format, rate index, 16-bit, stereo.
inline std::uint8_t soundFlags(int format, int rateIndex, bool is16, bool stereo)
{
    // Format 3, rate index 3, 16-bit stereo gives 0x30 | 0x0C | 2 | 1 = 0x3F.
    return static_cast<std::uint8_t>((format << 4) | (rateIndex << 2) | (is16 ? 2 : 0) | (stereo ? 1 : 0));
}

// An uncompressed movie, 200 x 150 pixels, of the given tags (each code and body).
class SwfWriter {
public:
    explicit SwfWriter(double fps) : fps_(fps) {}
    void tag(int code, const std::vector<std::uint8_t>& body)
    {
        // Bodies under 63 bytes fit the length into the low 6 bits of the code word; an empty
        // show-frame tag gives 64. Longer bodies put 63 there, followed by a 32-bit length.
        if (body.size() < 63) {
            le16(tags_, (code << 6) | static_cast<int>(body.size()));
        } else {
            le16(tags_, (code << 6) | 63);
            const auto n = static_cast<std::uint32_t>(body.size());
            for (int i = 0; i < 4; ++i)
                tags_.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
        }
        tags_.insert(tags_.end(), body.begin(), body.end());
        // Only show-frame tags are counted, and that count goes into the header's frame count.
        if (code == 1)
            ++frames_;
    }
    void showFrame() { tag(1, {}); }
    std::vector<std::uint8_t> bytes() const
    {
        // The four bytes after the signature and version are a length placeholder, filled in once
        // the size is known.
        std::vector<std::uint8_t> b = {'F', 'W', 'S', 6, 0, 0, 0, 0};
        BitWriter rect;
        // The 5-bit field width is 15, enough for 4000 twips, which is 200 pixels at 20 twips
        // each.
        rect.put(15, 5);
        rect.put(0, 15);
        rect.put(4000, 15);
        rect.put(0, 15);
        rect.put(3000, 15);
        b.insert(b.end(), rect.bytes.begin(), rect.bytes.end());
        // The frame rate is 8.8 fixed point, so 24 fps is written as 6144.
        le16(b, static_cast<int>(std::lround(fps_ * 256)));
        le16(b, frames_);
        b.insert(b.end(), tags_.begin(), tags_.end());
        // The two zero bytes form the end tag.
        b.push_back(0);
        b.push_back(0);
        // The patched length covers the whole file, header included, stored little-endian.
        const auto n = static_cast<std::uint32_t>(b.size());
        for (int i = 0; i < 4; ++i)
            b[4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(n >> (8 * i));
        return b;
    }

private:
    double fps_;
    int frames_ = 0;
    std::vector<std::uint8_t> tags_;
};

} // namespace audiotest
