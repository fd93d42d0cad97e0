#pragma once
// Decoding of the sound formats movies carry into 16-bit PCM: uncompressed samples in
// either byte order, ADPCM of 2 to 5 bits, and MP3 through libmpg123. Every length comes
// from the data itself and is checked; output is capped so that a small file never
// becomes gigabytes of samples.
#include "swf/format/Sounds.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace swf::audio {

// Interleaved 16-bit samples at their own rate.
struct Pcm {
    int sampleRate = 44100;
    int channels = 1;
    std::vector<std::int16_t> samples;

    std::size_t frames() const { return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0; }
    double seconds() const { return sampleRate > 0 ? static_cast<double>(frames()) / sampleRate : 0; }
};

// The most sample frames one sound decodes to (20 minutes at 44.1 kHz).
inline constexpr std::size_t kMaxDecodedFrames = 44100u * 60u * 20u;

// The real rate of a rate index (5512.5 Hz rounds to 5512).
int sampleRateOf(const SoundParams& params);

enum class ByteOrder { Little, Big };

// Format 0 says "the byte order of the machine that wrote the movie". Nearly all such
// movies come from little-endian machines, but some come from big-endian Macs; of the
// two readings the right one is the smoother signal.
ByteOrder guessByteOrder(std::span<const std::uint8_t> data, bool stereo);

// Appends uncompressed samples (8-bit unsigned or 16-bit signed) to `out`.
void decodePcm(const SoundParams& params, std::span<const std::uint8_t> data, ByteOrder order, std::size_t maxFrames,
               Pcm& out);
// Appends ADPCM samples (a 2-bit code-size field, then packets of 4096 samples each
// starting with a full sample and step index per channel). A packet cut short ends the
// sound where its data ends.
void decodeAdpcm(const SoundParams& params, std::span<const std::uint8_t> data, std::size_t maxFrames, Pcm& out);
// The number of samples an ADPCM body holds, counted without decoding.
std::size_t adpcmFrameCount(const SoundParams& params, std::span<const std::uint8_t> data);

// An MP3 decoder that keeps its state between the pieces fed to it (the blocks of a
// streamed sound continue one another).
class Mp3Decoder {
public:
    Mp3Decoder();
    ~Mp3Decoder();
    Mp3Decoder(const Mp3Decoder&) = delete;
    Mp3Decoder& operator=(const Mp3Decoder&) = delete;

    // False when libmpg123 could not be set up; decode() then produces nothing.
    bool ok() const;
    // Feeds MP3 frames and appends whatever samples they complete to `out` (the rate and
    // channel count of `out` are set from the first frame decoded).
    void decode(std::span<const std::uint8_t> data, std::size_t maxFrames, Pcm& out);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// A whole DefineSound body as PCM. MP3 bodies start with the number of samples to skip
// (the encoder's delay). Formats this program cannot decode give an empty result.
Pcm decodeSound(const SoundParams& params, std::span<const std::uint8_t> data,
                std::size_t maxFrames = kMaxDecodedFrames);

// Decodes the blocks of one streamed sound in order. MP3 blocks start with their sample
// count and seek samples; other formats' blocks are whole on their own.
class StreamDecoder {
public:
    explicit StreamDecoder(const SoundParams& stream);
    // Appends the samples of one block to `out`. `skip` samples are dropped from the
    // start of the block's output (the seek of the block the stream starts at).
    void decodeBlock(std::span<const std::uint8_t> block, Pcm& out, std::size_t skip = 0);
    // Seek samples an MP3 block carries (0 for other formats or short blocks).
    static int mp3SeekSamples(std::span<const std::uint8_t> block);
    // Sample frames a block holds, counted without decoding (0 when not known).
    static std::size_t blockFrames(const SoundParams& stream, std::span<const std::uint8_t> block,
                                   std::uint16_t samplesPerBlock);

private:
    SoundParams params_;
    std::unique_ptr<Mp3Decoder> mp3_;
    ByteOrder order_ = ByteOrder::Little;
    bool orderKnown_ = false;
};

} // namespace swf::audio
