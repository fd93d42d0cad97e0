/*
 * Turns the sound bodies movies carry into interleaved 16-bit PCM held in a Pcm. decodeSound
 * decodes a whole sound at once, choosing decodePcm, decodeAdpcm or a one-off Mp3Decoder by
 * format. StreamDecoder keeps state across the blocks of one streamed sound: a byte order guessed
 * once for native-endian data, and one Mp3Decoder whose libmpg123 handle carries partial frames
 * from block to block. Every decoder appends to the given Pcm and stops at a frame cap.
 * adpcmFrameCount and blockFrames count frames without decoding, so the mixer can place stream
 * blocks on a timeline.
 */
#include "swf/audio/Decoders.h"

#include <mpg123.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <mutex>

namespace swf::audio {

namespace {

// Reads bits most significant first; reading past the end yields nothing more.
class Bits {
public:
    // Only a view of the bytes is kept, so they must outlive the reader.
    explicit Bits(std::span<const std::uint8_t> data) : data_(data) {}
    // Counts unread bits, since pos_ is a bit offset; 3 bytes with 5 bits read leave 19.
    std::size_t remaining() const { return data_.size() * 8 - pos_; }
    // Shifts each bit in at the bottom, so read(2) over a first byte of 0b10xxxxxx returns 2. With
    // a count above 32, earlier bits are shifted out.
    std::uint32_t read(unsigned count)
    {
        std::uint32_t v = 0;
        for (unsigned i = 0; i < count; ++i) {
            const std::size_t byte = pos_ >> 3;
            // Bit 7 of each byte comes first: pos_ 0 takes bit 7, pos_ 7 takes bit 0, and pos_ 8
            // moves on to the next byte.
            const unsigned bit = 7 - static_cast<unsigned>(pos_ & 7);
            v = (v << 1) | ((data_[byte] >> bit) & 1u);
            ++pos_;
        }
        return v;
    }

private:
    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0;
};

// Step sizes indexed by AdpcmChannel::index, which is clamped to 0..88 so it stays inside the 89
// entries.
constexpr std::array<int, 89> kStepTable = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

// Index changes by code magnitude, for 2 to 5 bits per code.
constexpr int kIndex2[] = {-1, 2};
constexpr int kIndex3[] = {-1, -1, 2, 4};
constexpr int kIndex4[] = {-1, -1, -1, -1, 2, 4, 6, 8};
constexpr int kIndex5[] = {-1, -1, -1, -1, -1, -1, -1, -1, 1, 2, 4, 6, 8, 10, 13, 16};
// Indexed by bits - 2, so 4-bit codes use kIndex4. Each table has one entry per magnitude, which
// is half the code range because the top bit is the sign.
constexpr const int* kIndexTables[] = {kIndex2, kIndex3, kIndex4, kIndex5};

// A packet is one raw header frame plus up to 4095 coded frames. adpcmFrameCount and decodeAdpcm
// both rely on this count.
constexpr unsigned kAdpcmPacketFrames = 4096;

// Predictor state for one channel: the last output sample and the current index into kStepTable.
// Both are reloaded from each packet header.
struct AdpcmChannel {
    int sample = 0;
    int index = 0;

    // Decodes one code into the next sample. The difference starts at step >> (bits - 1) and adds
    // the step, halved for each lower bit, for every magnitude bit that is set. Example with bits
    // 4, index 0 (step 7) and code 0b0101: the sign is clear and the magnitude is 5, so diff = 0 +
    // 7 + 1 = 8. The sample rises by 8 and index moves by kIndex4[5] = 4.
    std::int16_t step(unsigned code, unsigned bits)
    {
        const unsigned signMask = 1u << (bits - 1);
        const unsigned magnitude = code & (signMask - 1);
        const int stepSize = kStepTable[static_cast<std::size_t>(index)];
        int diff = stepSize >> (bits - 1);
        int part = stepSize;
        for (unsigned mask = signMask >> 1; mask; mask >>= 1, part >>= 1) {
            if (magnitude & mask)
                diff += part;
        }
        sample = (code & signMask) ? sample - diff : sample + diff;
        // Clamping keeps the predictor within 16 bits so the cast below cannot wrap. The index is
        // clamped the same way to stay inside kStepTable.
        sample = std::clamp(sample, -32768, 32767);
        index = std::clamp(index + kIndexTables[bits - 2][magnitude], 0, 88);
        return static_cast<std::int16_t>(sample);
    }
};

// Reads the low 16 bits as two's complement: 0xFFFF gives -1 and 0x8000 gives -32768.
std::int16_t signed16(std::uint32_t v)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
}

// Rewrites interleaved samples in place for a new channel count. Mono to stereo duplicates each
// sample. The other case, stereo to mono, averages each pair in int so the sum cannot wrap, and
// drops a trailing unpaired sample.
void convertChannels(std::vector<std::int16_t>& samples, int from, int to)
{
    if (from == to)
        return;
    std::vector<std::int16_t> converted;
    if (from == 1 && to == 2) {
        converted.reserve(samples.size() * 2);
        for (std::int16_t s : samples) {
            converted.push_back(s);
            converted.push_back(s);
        }
    } else {
        converted.reserve(samples.size() / 2);
        for (std::size_t i = 0; i + 1 < samples.size(); i += 2)
            converted.push_back(static_cast<std::int16_t>((samples[i] + samples[i + 1]) / 2));
    }
    samples.swap(converted);
}

} // namespace

int sampleRateOf(const SoundParams& params)
{
    return params.sampleRateHz();
}

// Scores both readings by summing the absolute difference between each sample and the sample one
// frame earlier, over at most 4096 frames. Going step bytes back means stereo compares like
// channels. The smaller total wins and ties go to Little, so empty or one-frame input gives
// Little.
ByteOrder guessByteOrder(std::span<const std::uint8_t> data, bool stereo)
{
    const std::size_t step = stereo ? 4 : 2;
    const std::size_t limit = std::min<std::size_t>(data.size(), 4096 * step);
    std::uint64_t roughLittle = 0, roughBig = 0;
    // Starting at step leaves room for a previous frame, and advancing by 2 visits every 16-bit
    // sample of every channel.
    for (std::size_t i = step; i + 1 < limit; i += 2) {
        const int little = signed16(data[i] | (data[i + 1] << 8));
        const int big = signed16((data[i] << 8) | data[i + 1]);
        const int prevLittle = signed16(data[i - step] | (data[i - step + 1] << 8));
        const int prevBig = signed16((data[i - step] << 8) | data[i - step + 1]);
        roughLittle += static_cast<std::uint64_t>(std::abs(little - prevLittle));
        roughBig += static_cast<std::uint64_t>(std::abs(big - prevBig));
    }
    return roughBig < roughLittle ? ByteOrder::Big : ByteOrder::Little;
}

// Appends at most maxFrames whole frames and ignores a trailing partial frame. The rate and
// channel count of out are overwritten from params even when out already holds samples.
void decodePcm(const SoundParams& params, std::span<const std::uint8_t> data, ByteOrder order, std::size_t maxFrames,
               Pcm& out)
{
    const int channels = params.stereo ? 2 : 1;
    out.sampleRate = sampleRateOf(params);
    out.channels = channels;
    const std::size_t bytesPerSample = params.is16Bit ? 2 : 1;
    const std::size_t frameBytes = bytesPerSample * static_cast<std::size_t>(channels);
    const std::size_t frames = std::min(data.size() / frameBytes, maxFrames);
    const std::size_t count = frames * static_cast<std::size_t>(channels);
    out.samples.reserve(out.samples.size() + count);
    for (std::size_t i = 0; i < count; ++i) {
        if (params.is16Bit) {
            const std::uint8_t a = data[2 * i], b = data[2 * i + 1];
            out.samples.push_back(order == ByteOrder::Little ? signed16(a | (b << 8)) : signed16((a << 8) | b));
        } else {
            // 8-bit data is unsigned with 128 as silence: 0 maps to -32768, 128 to 0 and 255 to
            // 32512.
            out.samples.push_back(static_cast<std::int16_t>((static_cast<int>(data[i]) - 128) << 8));
        }
    }
}

// Walks the bits as decodeAdpcm does, without producing samples. Each packet costs a 22-bit header
// per channel (a 16-bit sample plus a 6-bit index), then codeBits per channel for each further
// frame. Example: 100 bytes of mono 4-bit data leave 798 bits after the size field. The header
// leaves 776, which hold 194 codes, for 195 frames.
std::size_t adpcmFrameCount(const SoundParams& params, std::span<const std::uint8_t> data)
{
    if (data.empty())
        return 0;
    const std::size_t channels = params.stereo ? 2 : 1;
    Bits bits(data);
    // The 2-bit field gives 2 to 5 bits per code.
    const unsigned codeBits = bits.read(2) + 2;
    std::size_t remaining = bits.remaining();
    const std::size_t header = 22 * channels;
    const std::size_t perFrame = codeBits * channels;
    std::size_t frames = 0;
    while (remaining >= header) {
        remaining -= header;
        const std::size_t codes = std::min<std::size_t>(kAdpcmPacketFrames - 1, remaining / perFrame);
        frames += 1 + codes;
        remaining -= codes * perFrame;
        // A packet with fewer than 4095 codes ran out of data, so it is the last one.
        if (codes < kAdpcmPacketFrames - 1)
            break;
    }
    return frames;
}

// Appends at most maxFrames frames. Each packet's header sample per channel is emitted directly.
// Codes follow, interleaved by channel, until 4095 have been read, the cap is met or too few bits
// remain for a whole frame.
void decodeAdpcm(const SoundParams& params, std::span<const std::uint8_t> data, std::size_t maxFrames, Pcm& out)
{
    const int channels = params.stereo ? 2 : 1;
    out.sampleRate = sampleRateOf(params);
    out.channels = channels;
    if (data.empty())
        return;
    Bits bits(data);
    const unsigned codeBits = bits.read(2) + 2;
    const std::size_t header = 22 * static_cast<std::size_t>(channels);
    const std::size_t perFrame = codeBits * static_cast<std::size_t>(channels);
    std::size_t produced = 0;
    std::array<AdpcmChannel, 2> state{};
    // A new packet starts only if a full header's worth of bits remains, so a short tail after the
    // last code adds nothing.
    while (produced < maxFrames && bits.remaining() >= header) {
        for (int c = 0; c < channels; ++c) {
            state[c].sample = signed16(bits.read(16));
            state[c].index = static_cast<int>(bits.read(6));
            state[c].index = std::min(state[c].index, 88);
            out.samples.push_back(static_cast<std::int16_t>(state[c].sample));
        }
        ++produced;
        for (unsigned n = 1; n < kAdpcmPacketFrames && produced < maxFrames && bits.remaining() >= perFrame; ++n) {
            for (int c = 0; c < channels; ++c)
                out.samples.push_back(state[c].step(bits.read(codeBits), codeBits));
            ++produced;
        }
    }
}

// ---------------------------------------------------------------------------------------

struct Mp3Decoder::Impl {
    // Null when libmpg123 setup failed; each method checks it before use.
    mpg123_handle* handle = nullptr;
};

Mp3Decoder::Mp3Decoder() : d(std::make_unique<Impl>())
{
    static std::once_flag initialised;
    // call_once makes sure mpg123_init runs once per process, even when decoders are built on
    // several threads.
    std::call_once(initialised, [] { mpg123_init(); });
    int error = MPG123_OK;
    d->handle = mpg123_new(nullptr, &error);
    if (!d->handle)
        return;
    mpg123_param(d->handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    // Always 16-bit samples, at whatever rate and channel count the frames have.
    mpg123_format_none(d->handle);
    const long* rates = nullptr;
    std::size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (std::size_t i = 0; i < rateCount; ++i)
        mpg123_format(d->handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    // Feed mode lets decode() push bytes piece by piece. If it cannot be opened, the handle is
    // freed and ok() reports false.
    if (mpg123_open_feed(d->handle) != MPG123_OK) {
        mpg123_delete(d->handle);
        d->handle = nullptr;
    }
}

Mp3Decoder::~Mp3Decoder()
{
    if (d->handle) {
        mpg123_close(d->handle);
        mpg123_delete(d->handle);
    }
}

bool Mp3Decoder::ok() const
{
    return d->handle != nullptr;
}

// Feeds data and drains every frame it completes. While out holds no samples, the first format the
// handle reports sets out's rate and channel count. Later pieces are converted to that channel
// count but keep their rate. At most maxFrames frames, counted from out's size at entry, are
// appended; the rest is dropped and the call returns.
void Mp3Decoder::decode(std::span<const std::uint8_t> data, std::size_t maxFrames, Pcm& out)
{
    if (!d->handle)
        return;
    if (!data.empty() && mpg123_feed(d->handle, data.data(), data.size()) != MPG123_OK)
        return;
    std::array<std::uint8_t, 16384> buffer;
    int channels = 0;
    const std::size_t startFrames = out.frames();
    // A Pcm that already holds samples keeps its format, so the blocks of one stream share one
    // channel count.
    bool haveFormat = !out.samples.empty();
    // Each round decodes at least one frame or stops; the bound only guards a library
    // that would keep saying "new format".
    for (int round = 0; round < 1 << 20; ++round) {
        std::size_t done = 0;
        const int result = mpg123_read(d->handle, buffer.data(), buffer.size(), &done);
        // A format notice carries no samples, so it is recorded and the read repeats.
        if (result == MPG123_NEW_FORMAT) {
            long rate = 0;
            int encoding = 0;
            mpg123_getformat(d->handle, &rate, &channels, &encoding);
            if (!haveFormat) {
                out.sampleRate = static_cast<int>(rate);
                out.channels = std::clamp(channels, 1, 2);
                haveFormat = true;
            }
            continue;
        }
        if (done > 0) {
            // channels starts at 0 on every call, and the format notice may have come in an
            // earlier call, so the format is fetched from the handle here.
            if (channels == 0) {
                long rate = 0;
                int encoding = 0;
                mpg123_getformat(d->handle, &rate, &channels, &encoding);
                if (!haveFormat) {
                    out.sampleRate = static_cast<int>(rate);
                    out.channels = std::clamp(channels, 1, 2);
                    haveFormat = true;
                }
            }
            const int have = std::clamp(channels, 1, 2);
            std::vector<std::int16_t> piece(done / 2);
            // Bytes are copied into int16 storage unchanged, since the handle was set to signed
            // 16-bit output.
            std::copy_n(buffer.data(), piece.size() * 2, reinterpret_cast<std::uint8_t*>(piece.data()));
            convertChannels(piece, have, out.channels);
            // Frames still allowed in this call, times the channel count. Example: with maxFrames
            // 1000, 900 frames already appended and stereo output, room is 200 samples.
            const std::size_t room = (maxFrames > out.frames() - startFrames ? maxFrames - (out.frames() - startFrames) : 0)
                * static_cast<std::size_t>(out.channels);
            out.samples.insert(out.samples.end(), piece.begin(),
                               piece.begin() + static_cast<std::ptrdiff_t>(std::min(room, piece.size())));
            if (piece.size() > room)
                return;
        }
        // The handle keeps any partial frame, so the next decode() call carries on from where this
        // one stopped.
        if (result != MPG123_OK)
            return; // needs more data, or the data is broken
    }
}

// ---------------------------------------------------------------------------------------

Pcm decodeSound(const SoundParams& params, std::span<const std::uint8_t> data, std::size_t maxFrames)
{
    // Rate and channels come from params first, so a sound that decodes to nothing still reports
    // them.
    Pcm out;
    out.sampleRate = sampleRateOf(params);
    out.channels = params.stereo ? 2 : 1;
    switch (params.format) {
    case SoundFormat::UncompressedNativeEndian:
        // Only 16-bit data has a byte order to guess, since 8-bit samples are single bytes.
        decodePcm(params, data, params.is16Bit ? guessByteOrder(data, params.stereo) : ByteOrder::Little, maxFrames,
                  out);
        break;
    case SoundFormat::UncompressedLittleEndian: decodePcm(params, data, ByteOrder::Little, maxFrames, out); break;
    case SoundFormat::Adpcm: decodeAdpcm(params, data, maxFrames, out); break;
    case SoundFormat::Mp3: {
        if (data.size() < 2)
            break;
        // The first two bytes are a signed little-endian count of frames to skip. A negative value
        // means no skip.
        const int seek = signed16(data[0] | (data[1] << 8));
        Mp3Decoder decoder;
        const std::size_t skip = seek > 0 ? static_cast<std::size_t>(seek) : 0;
        // Decoding skip extra frames and then erasing them keeps up to maxFrames frames of real
        // sound. Example: a seek of 1105 in stereo decodes up to maxFrames + 1105 frames, then
        // erases the first 2210 samples.
        decoder.decode(data.subspan(2), maxFrames + skip, out);
        const std::size_t drop = std::min(skip, out.frames()) * static_cast<std::size_t>(out.channels);
        out.samples.erase(out.samples.begin(), out.samples.begin() + static_cast<std::ptrdiff_t>(drop));
        break;
    }
    default: break; // Nellymoser and Speex are not decoded: the sound stays silent
    }
    return out;
}

// Only MP3 needs a decoder that lives across blocks; the other formats are decoded block by block
// from params_.
StreamDecoder::StreamDecoder(const SoundParams& stream) : params_(stream)
{
    if (params_.format == SoundFormat::Mp3)
        mp3_ = std::make_unique<Mp3Decoder>();
}

int StreamDecoder::mp3SeekSamples(std::span<const std::uint8_t> block)
{
    if (block.size() < 4)
        return 0;
    return signed16(block[2] | (block[3] << 8));
}

// Gives a block's length in frames so streamed blocks can be placed on a timeline. Uncompressed
// blocks divide by the frame size and ADPCM is counted by walking its packets. MP3 blocks store
// the count in their first two bytes. Other formats fall back to samplesPerBlock.
std::size_t StreamDecoder::blockFrames(const SoundParams& stream, std::span<const std::uint8_t> block,
                                       std::uint16_t samplesPerBlock)
{
    const std::size_t channels = stream.stereo ? 2 : 1;
    switch (stream.format) {
    case SoundFormat::UncompressedNativeEndian:
    case SoundFormat::UncompressedLittleEndian: return block.size() / ((stream.is16Bit ? 2 : 1) * channels);
    case SoundFormat::Adpcm: return adpcmFrameCount(stream, block);
    case SoundFormat::Mp3: return block.size() >= 2 ? static_cast<std::size_t>(block[0] | (block[1] << 8)) : 0;
    default: return samplesPerBlock;
    }
}

void StreamDecoder::decodeBlock(std::span<const std::uint8_t> block, Pcm& out, std::size_t skip)
{
    // Marks where this block's samples begin, so skip trims only this block.
    const std::size_t before = out.samples.size();
    switch (params_.format) {
    case SoundFormat::UncompressedNativeEndian:
        // The order is guessed from the first non-empty block and then kept, so every block of the
        // stream is read the same way.
        if (!orderKnown_ && params_.is16Bit && !block.empty()) {
            order_ = guessByteOrder(block, params_.stereo);
            orderKnown_ = true;
        }
        decodePcm(params_, block, order_, kMaxDecodedFrames, out);
        break;
    case SoundFormat::UncompressedLittleEndian: decodePcm(params_, block, ByteOrder::Little, kMaxDecodedFrames, out); break;
    case SoundFormat::Adpcm: decodeAdpcm(params_, block, kMaxDecodedFrames, out); break;
    case SoundFormat::Mp3:
        // The four-byte prefix holding the sample count and seek is stripped before feeding.
        if (mp3_ && block.size() > 4)
            mp3_->decode(block.subspan(4), kMaxDecodedFrames, out);
        break;
    default: break;
    }
    if (skip > 0 && out.channels > 0) {
        // The drop is capped at what this block produced, so a skip larger than the block removes
        // only the block's own samples.
        const std::size_t drop = std::min(skip * static_cast<std::size_t>(out.channels), out.samples.size() - before);
        out.samples.erase(out.samples.begin() + static_cast<std::ptrdiff_t>(before),
                          out.samples.begin() + static_cast<std::ptrdiff_t>(before + drop));
    }
}

} // namespace swf::audio
