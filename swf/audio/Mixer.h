#pragma once
// The sound of one player: event sounds started by id, the streamed sounds of timelines,
// mixed into 44.1 kHz stereo. The engine (one thread) starts and stops sounds; whoever
// consumes the sound (the audio thread, the engine itself when there is no device, or an
// off-line renderer) calls render(). The two sides meet only in a command queue that
// render() takes without waiting and in a few atomic counters, so the audio thread never
// waits for the engine.
#include "swf/audio/Decoders.h"
#include "swf/format/Movie.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace swf::audio {

// The volume of the whole program: the left level in the low 16 bits, the right level
// in the high 16 bits, each 0 (silent) to 0xFFFF (loudest). Every mixer applies it.
std::uint32_t applicationVolume();
void setApplicationVolume(std::uint32_t volume);

// Volume and pan of a sound as a script sets them: how much of each source channel goes
// to each output channel, and an overall volume; 1 is full.
struct SoundTransform {
    float volume = 1.0f;
    float leftToLeft = 1.0f, leftToRight = 0.0f, rightToLeft = 0.0f, rightToRight = 1.0f;
    bool operator==(const SoundTransform&) const = default;
};

// The streamed sound of one tag list: its format and its blocks by frame, copied out of
// the movie so that the audio thread never depends on the movie.
struct StreamTrack {
    struct Block {
        int frame = 0;
        std::size_t offset = 0, size = 0; // in bytes
        std::uint64_t start = 0;          // sample frames of the stream before this block
    };
    SoundParams params;
    std::uint16_t samplesPerBlock = 0;
    std::vector<Block> blocks;
    std::vector<std::uint8_t> bytes;

    std::span<const std::uint8_t> data(const Block& b) const { return {bytes.data() + b.offset, b.size}; }
    // The block of `frame`, if that frame has one.
    std::optional<std::size_t> blockOf(int frame) const;
    // The frame whose block is playing when `position` sample frames of the stream have
    // played (counted from the stream's first block).
    int frameAt(std::uint64_t position) const;
    int sampleRate() const { return params.sampleRateHz(); }
};

// The stream of a tag list (a movie's or a sprite's), or null when it has none.
std::shared_ptr<const StreamTrack> buildStreamTrack(const std::vector<Tag>& tags);

// How far a started stream has played, published by the consumer.
struct StreamClock {
    std::atomic<std::uint64_t> played{0}; // sample frames of the stream consumed
    std::atomic<bool> finished{false};    // the last block has played out
};

class Mixer {
public:
    static constexpr int kOutputRate = 44100;
    // Bytes of decoded event sounds a mixer keeps; sounds beyond it stay silent.
    static constexpr std::size_t kDecodedBudget = 256u << 20;

    Mixer();
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // ---- engine side -------------------------------------------------------------------
    // Where sound definitions are found by id (the movie's dictionary). Replacing it
    // forgets every decoded sound.
    void setSoundSource(std::function<const DefineSound*(std::uint16_t)> source);
    // Starts sound `id` with its sound info (stop flag, no-multiple, in and out points,
    // loops, envelope). Returns false when nothing started.
    bool startSound(std::uint16_t id, const SoundInfo& info = {});
    void stopSound(std::uint16_t id);
    // Stops every sound and stream at once.
    void stopAll();
    // Volume and pan of every instance of `id`, playing or to come.
    void setSoundTransform(std::uint16_t id, const SoundTransform& transform);
    // Volume and pan of the whole movie.
    void setGlobalTransform(const SoundTransform& transform);
    // Length of sound `id` in seconds (decoding it if needed), 0 when it has no sound.
    double soundSeconds(std::uint16_t id);
    // Whether an instance of `id` is still playing, as far as the engine can tell.
    bool isSoundPlaying(std::uint16_t id) const;
    // Whether anything was ever started (a movie without sound never opens a device).
    bool everStarted() const { return everStarted_; }

    std::shared_ptr<StreamClock> startStream(std::uint64_t key, std::shared_ptr<const StreamTrack> track,
                                             std::size_t firstBlock);
    void stopStream(std::uint64_t key);

    // Sample frames the consumer holds before they are heard (a device's buffer).
    void setOutputLatency(std::size_t frames) { latency_.store(frames); }
    std::size_t outputLatency() const { return latency_.load(); }
    // Sample frames rendered so far.
    std::uint64_t renderedFrames() const { return rendered_.load(); }

    // ---- consumer side ------------------------------------------------------------------
    // Mixes the next `frames` sample frames, 44.1 kHz stereo interleaved, into `out`. One
    // consumer mixes at a time; a second one that comes meanwhile (the engine handing over
    // to a device that has just opened) gets silence instead of waiting.
    void render(std::int16_t* out, std::size_t frames);
    // Mixes and drops them (the clock goes on while nothing listens).
    void renderSilently(std::size_t frames);

private:
    struct Voice;
    struct StreamVoice;
    struct Command;
    void post(Command command);
    void applyCommands();
    void mix(std::int32_t* acc, std::size_t frames);
    std::shared_ptr<const Pcm> decoded(std::uint16_t id);

    // engine side
    std::function<const DefineSound*(std::uint16_t)> source_;
    std::unordered_map<std::uint16_t, std::shared_ptr<const Pcm>> cache_;
    std::size_t cacheBytes_ = 0;
    std::unordered_map<std::uint16_t, std::vector<std::uint64_t>> ends_; // expected end, rendered frames
    bool everStarted_ = false;

    // shared
    std::mutex queueMutex_;
    std::vector<Command> queue_;
    std::atomic<std::uint64_t> rendered_{0};
    std::atomic<std::size_t> latency_{0};

    // consumer side
    std::mutex consumerMutex_;
    std::vector<std::unique_ptr<Voice>> voices_;
    std::vector<std::unique_ptr<StreamVoice>> streams_;
    std::unordered_map<std::uint16_t, SoundTransform> transforms_;
    SoundTransform global_;
    std::vector<std::int32_t> acc_;
};

} // namespace swf::audio
