/*
 * Mixes one-shot sounds and streamed sounds into 16-bit stereo. The engine side calls startSound,
 * stopSound, startStream and the like; these prepare voices and post Commands under queueMutex_.
 * render takes the queue only when the lock is free, applies the commands, mixes the voices into
 * an int32 accumulator chunk by chunk, then scales and clamps the result. Event sounds are decoded
 * whole and cached by id. Streams decode their blocks lazily from a StreamTrack as playback
 * reaches them and report progress through a shared StreamClock. The engine judges whether a sound
 * is playing from predicted end times compared with the rendered_ frame count, without reading the
 * voices.
 */
#include "swf/audio/Mixer.h"

#include <algorithm>
#include <cmath>

namespace swf::audio {

namespace {

// Holds the left level in the low 16 bits and the right in the high 16, each 0..65535. All bits
// set is full volume on both sides.
std::atomic<std::uint32_t> gApplicationVolume{0xFFFFFFFFu};

// render mixes at most this many frames at a time, which bounds the size of acc_.
constexpr std::size_t kChunkFrames = 1024;
// Stream data copied out of a movie at most (a movie file is smaller than this anyway).
constexpr std::size_t kMaxStreamBytes = 512u << 20;

// Source frames to advance per output frame, in 32.32 fixed point. A source at half kOutputRate
// gives 2^31, half a frame per output frame. A rate of 0 or less counts as 1.
std::uint64_t stepFor(int sourceRate)
{
    return (static_cast<std::uint64_t>(std::max(sourceRate, 1)) << 32) / Mixer::kOutputRate;
}

// Interpolates between a and b using the top 16 bits of pos's fractional part. Example: a fraction
// of 0x80000000 gives 0x8000, so a = 100 and b = 200 yield 150.
std::int32_t lerp(std::int32_t a, std::int32_t b, std::uint64_t pos)
{
    const std::int64_t frac = static_cast<std::int64_t>((pos & 0xFFFFFFFFu) >> 16);
    return a + static_cast<std::int32_t>(((static_cast<std::int64_t>(b) - a) * frac) >> 16);
}

} // namespace

std::uint32_t applicationVolume()
{
    return gApplicationVolume.load();
}

void setApplicationVolume(std::uint32_t volume)
{
    gApplicationVolume.store(volume);
}

// ---------------------------------------------------------------------------------------

std::optional<std::size_t> StreamTrack::blockOf(int frame) const
{
    // Blocks are stored in rising frame order with at most one per frame, so a binary search finds
    // the block of exactly this frame. A frame without a block gives nullopt.
    const auto it = std::lower_bound(blocks.begin(), blocks.end(), frame,
                                     [](const Block& b, int f) { return b.frame < f; });
    if (it == blocks.end() || it->frame != frame)
        return std::nullopt;
    return static_cast<std::size_t>(it - blocks.begin());
}

int StreamTrack::frameAt(std::uint64_t position) const
{
    if (blocks.empty())
        return 0;
    // Finds the last block that starts at or before position, in source frames. Earlier positions
    // map to the first block's frame. Example: with starts 0, 1470 and 2940, position 2000 gives
    // the second block's frame.
    auto it = std::upper_bound(blocks.begin(), blocks.end(), position,
                               [](std::uint64_t p, const Block& b) { return p < b.start; });
    if (it != blocks.begin())
        --it;
    return it->frame;
}

std::shared_ptr<const StreamTrack> buildStreamTrack(const std::vector<Tag>& tags)
{
    // Only the first SoundStreamHead counts; without one there is no stream.
    const SoundStreamHead* head = nullptr;
    for (const Tag& tag : tags) {
        if ((head = std::get_if<SoundStreamHead>(&tag.body)))
            break;
    }
    if (!head)
        return nullptr;
    auto track = std::make_shared<StreamTrack>();
    track->params = head->stream;
    track->samplesPerBlock = head->samplesPerBlock;
    int frame = 0;
    std::uint64_t position = 0;
    // This pass walks every tag from the start and counts ShowFrame tags to learn each block's
    // frame. Blocks are copied into one byte array, and each records its offset, its size and its
    // start on the stream timeline.
    for (const Tag& tag : tags) {
        if (std::holds_alternative<ShowFrame>(tag.body)) {
            ++frame;
            continue;
        }
        const auto* block = std::get_if<SoundStreamBlock>(&tag.body);
        if (!block || block->data.empty())
            continue;
        if (!track->blocks.empty() && track->blocks.back().frame == frame)
            continue; // one block a frame; a second one is not part of the stream
        // Copying stops for good at the byte cap, so the track keeps a playable prefix.
        if (track->bytes.size() + block->data.size() > kMaxStreamBytes)
            break;
        StreamTrack::Block b;
        b.frame = frame;
        b.offset = track->bytes.size();
        b.size = block->data.size();
        b.start = position;
        track->bytes.insert(track->bytes.end(), block->data.begin(), block->data.end());
        // The next block starts where the frame counts of all earlier blocks add up to. A block
        // whose count is unknown (0) adds no time.
        position += StreamDecoder::blockFrames(track->params, block->data, track->samplesPerBlock);
        track->blocks.push_back(b);
    }
    // A head with no non-empty blocks gives no track, just as a missing head does.
    if (track->blocks.empty())
        return nullptr;
    return track;
}

// ---------------------------------------------------------------------------------------

struct Mixer::Voice {
    // Once posted, a Voice is owned and changed only inside render.
    std::uint16_t id = 0;
    std::shared_ptr<const Pcm> pcm;
    std::vector<SoundEnvelopePoint> envelope;
    std::uint64_t pos = 0; // source frames, 32.32
    std::uint64_t step = 0;
    // Both are source frames. end is exclusive and never past the Pcm's frame count.
    std::uint64_t begin = 0, end = 0;
    // Total passes to play; 1 means no repeat.
    std::uint32_t loopsLeft = 1;
    std::uint64_t produced = 0; // output frames so far, for the envelope
    bool done = false;

    // Mono data returns its only channel for both channel 0 and channel 1.
    std::int32_t sample(std::uint64_t frame, int channel) const
    {
        const std::size_t ch = static_cast<std::size_t>(pcm->channels);
        return pcm->samples[static_cast<std::size_t>(frame) * ch + (ch == 2 ? static_cast<std::size_t>(channel) : 0)];
    }

    // Envelope levels (0..32768) at output frame `at`.
    std::pair<float, float> envelopeAt(std::uint64_t at) const
    {
        if (envelope.empty())
            return {1.0f, 1.0f};
        // Levels above 32768 are capped at 1.0.
        const auto level = [](std::uint16_t v) { return std::min(v, std::uint16_t(32768)) / 32768.0f; };
        if (at <= envelope.front().pos44)
            return {level(envelope.front().leftLevel), level(envelope.front().rightLevel)};
        for (std::size_t i = 1; i < envelope.size(); ++i) {
            const SoundEnvelopePoint& a = envelope[i - 1];
            const SoundEnvelopePoint& b = envelope[i];
            // Finds the first segment that ends after at and interpolates linearly within it.
            // Segments whose second point is not after the first are skipped. Past the last point,
            // the last levels hold.
            if (at < b.pos44 && b.pos44 > a.pos44) {
                const float t = static_cast<float>(at - a.pos44) / static_cast<float>(b.pos44 - a.pos44);
                return {level(a.leftLevel) + (level(b.leftLevel) - level(a.leftLevel)) * t,
                        level(a.rightLevel) + (level(b.rightLevel) - level(a.rightLevel)) * t};
            }
        }
        return {level(envelope.back().leftLevel), level(envelope.back().rightLevel)};
    }
};

// Audio-side state of one streamed sound: a growing buffer decoded from the track, starting at
// firstBlock.
struct Mixer::StreamVoice {
    std::uint64_t key = 0;
    std::shared_ptr<const StreamTrack> track;
    std::unique_ptr<StreamDecoder> decoder;
    std::size_t firstBlock = 0, nextBlock = 0;
    Pcm buffer;
    std::uint64_t pos = 0;  // in the buffer, 32.32
    std::uint64_t step = 0; // 0 until the rate is known
    std::uint64_t consumed = 0; // frames dropped from the front of the buffer
    std::shared_ptr<StreamClock> clock;
    bool done = false;

    // Makes frame `index` of the buffer available if the stream has it.
    bool ensure(std::uint64_t index)
    {
        // Decodes whole blocks until the buffer holds frame index or the track runs out. A block
        // adds many frames, so most calls return without decoding.
        while (buffer.frames() <= index && nextBlock < track->blocks.size()) {
            const auto data = track->data(track->blocks[nextBlock]);
            // The seek applies only to the block playback starts at. Later MP3 blocks continue the
            // same decoder and are not trimmed.
            const std::size_t skip = nextBlock == firstBlock && track->params.format == SoundFormat::Mp3
                ? static_cast<std::size_t>(std::max(0, StreamDecoder::mp3SeekSamples(data)))
                : 0;
            decoder->decodeBlock(data, buffer, skip);
            ++nextBlock;
        }
        // The rate is known only once a block has produced frames; until then step stays 0.
        if (step == 0 && buffer.frames() > 0)
            step = stepFor(buffer.sampleRate);
        return buffer.frames() > index;
    }

    std::int32_t sample(std::uint64_t frame, int channel) const
    {
        const std::size_t ch = static_cast<std::size_t>(buffer.channels);
        return buffer.samples[static_cast<std::size_t>(frame) * ch + (ch == 2 ? static_cast<std::size_t>(channel) : 0)];
    }

    // Once at least 65536 whole frames lie behind pos, drops them from the front so a long stream
    // keeps a bounded buffer. consumed and pos shift together, so consumed + (pos >> 32) stays the
    // same.
    void compact()
    {
        const std::uint64_t whole = pos >> 32;
        if (whole < 65536)
            return;
        const std::size_t ch = static_cast<std::size_t>(buffer.channels);
        buffer.samples.erase(buffer.samples.begin(),
                             buffer.samples.begin() + static_cast<std::ptrdiff_t>(whole * ch));
        consumed += whole;
        pos -= whole << 32;
    }
};

// One engine request. Only the fields its kind needs are set; voice and stream carry ownership of
// a prepared voice to render.
struct Mixer::Command {
    enum class Kind { Start, Stop, StopAll, Transform, Global, StartStream, StopStream } kind = Kind::StopAll;
    std::uint16_t id = 0;
    std::uint64_t key = 0;
    SoundTransform transform;
    std::unique_ptr<Voice> voice;
    std::unique_ptr<StreamVoice> stream;
};

Mixer::Mixer() = default;
Mixer::~Mixer() = default;

void Mixer::post(Command command)
{
    // The lock is held only for the push, so render's try_lock rarely finds it taken.
    std::lock_guard lock(queueMutex_);
    queue_.push_back(std::move(command));
}

void Mixer::setSoundSource(std::function<const DefineSound*(std::uint16_t)> source)
{
    source_ = std::move(source);
    // A new source makes every cached decode stale, and the decode budget starts over.
    cache_.clear();
    cacheBytes_ = 0;
}

// Returns the cached PCM for id and decodes it on first use. When the budget is spent, nullptr is
// cached, so that id stays silent until setSoundSource clears the cache.
std::shared_ptr<const Pcm> Mixer::decoded(std::uint16_t id)
{
    if (const auto it = cache_.find(id); it != cache_.end())
        return it->second;
    const DefineSound* def = source_ ? source_(id) : nullptr;
    if (!def)
        return nullptr;
    std::shared_ptr<const Pcm> pcm;
    if (cacheBytes_ < kDecodedBudget) {
        // Frames that fit in the rest of the budget, counting 4 bytes per frame, so even a stereo
        // result fits.
        std::size_t limit = std::min((kDecodedBudget - cacheBytes_) / (2 * sizeof(std::int16_t)), kMaxDecodedFrames);
        // ADPCM ends on a whole byte; the sample count says where the sound really ends.
        if (def->params.format == SoundFormat::Adpcm)
            limit = std::min<std::size_t>(limit, def->sampleCount);
        auto decodedPcm = std::make_shared<Pcm>(decodeSound(def->params, def->data, limit));
        cacheBytes_ += decodedPcm->samples.size() * sizeof(std::int16_t);
        pcm = std::move(decodedPcm);
    }
    cache_.emplace(id, pcm);
    return pcm;
}

// Prepares the Voice fully, records its predicted end and posts it. Returns false for a stop
// request, a refused duplicate, an empty or undecodable sound, or an empty in/out range.
bool Mixer::startSound(std::uint16_t id, const SoundInfo& info)
{
    if (info.syncStop) {
        stopSound(id);
        return false;
    }
    if (info.syncNoMultiple && isSoundPlaying(id))
        return false;
    auto pcm = decoded(id);
    if (!pcm || pcm->frames() == 0)
        return false;
    auto voice = std::make_unique<Voice>();
    const std::uint64_t rate = static_cast<std::uint64_t>(std::max(pcm->sampleRate, 1));
    voice->id = id;
    voice->step = stepFor(pcm->sampleRate);
    voice->end = pcm->frames();
    // inPoint and outPoint count output-rate frames and are scaled to source frames. An outPoint
    // of kOutputRate (one second) on a 22050 Hz source becomes frame 22050.
    if (info.outPoint)
        voice->end = std::min<std::uint64_t>(voice->end, *info.outPoint * rate / kOutputRate);
    if (info.inPoint)
        voice->begin = *info.inPoint * rate / kOutputRate;
    if (voice->begin >= voice->end)
        return false;
    voice->pos = voice->begin << 32;
    // A loop count of 0 still plays once.
    voice->loopsLeft = info.loopCount ? std::max<std::uint32_t>(*info.loopCount, 1) : 1;
    voice->envelope = info.envelope;
    voice->pcm = std::move(pcm);
    // Output frames the voice plays across all loops. Example: 11025 frames at 11025 Hz with 2
    // loops give 2 * kOutputRate, two seconds.
    const std::uint64_t length = (voice->end - voice->begin) * voice->loopsLeft * kOutputRate / rate;
    // The predicted end counts from the frames already rendered plus latency_, so isSoundPlaying
    // can compare it with rendered_ alone.
    ends_[id].push_back(rendered_.load() + latency_.load() + length);
    everStarted_ = true;
    Command c;
    c.kind = Command::Kind::Start;
    c.id = id;
    c.voice = std::move(voice);
    post(std::move(c));
    return true;
}

void Mixer::stopSound(std::uint16_t id)
{
    // Dropping the predicted ends at once makes isSoundPlaying false right away, before render
    // applies the Stop.
    ends_.erase(id);
    Command c;
    c.kind = Command::Kind::Stop;
    c.id = id;
    post(std::move(c));
}

void Mixer::stopAll()
{
    ends_.clear();
    Command c;
    c.kind = Command::Kind::StopAll;
    post(std::move(c));
}

void Mixer::setSoundTransform(std::uint16_t id, const SoundTransform& transform)
{
    Command c;
    c.kind = Command::Kind::Transform;
    c.id = id;
    c.transform = transform;
    post(std::move(c));
}

void Mixer::setGlobalTransform(const SoundTransform& transform)
{
    Command c;
    c.kind = Command::Kind::Global;
    c.transform = transform;
    post(std::move(c));
}

double Mixer::soundSeconds(std::uint16_t id)
{
    const auto pcm = decoded(id);
    return pcm ? pcm->seconds() : 0.0;
}

bool Mixer::isSoundPlaying(std::uint16_t id) const
{
    const auto it = ends_.find(id);
    if (it == ends_.end())
        return false;
    const std::uint64_t now = rendered_.load();
    // A sound counts as playing while any started instance has a predicted end past the frames
    // rendered so far.
    return std::any_of(it->second.begin(), it->second.end(), [now](std::uint64_t end) { return end > now; });
}

std::shared_ptr<StreamClock> Mixer::startStream(std::uint64_t key, std::shared_ptr<const StreamTrack> track,
                                                std::size_t firstBlock)
{
    // Returns the clock render updates for this stream, or nullptr when there is no track or
    // firstBlock is past its end. If a stream with the same key exists, it is replaced when the
    // command is applied.
    if (!track || firstBlock >= track->blocks.size())
        return nullptr;
    auto voice = std::make_unique<StreamVoice>();
    voice->key = key;
    voice->decoder = std::make_unique<StreamDecoder>(track->params);
    voice->firstBlock = voice->nextBlock = firstBlock;
    voice->track = std::move(track);
    voice->clock = std::make_shared<StreamClock>();
    auto clock = voice->clock;
    everStarted_ = true;
    Command c;
    c.kind = Command::Kind::StartStream;
    c.key = key;
    c.stream = std::move(voice);
    post(std::move(c));
    return clock;
}

void Mixer::stopStream(std::uint64_t key)
{
    Command c;
    c.kind = Command::Kind::StopStream;
    c.key = key;
    post(std::move(c));
}

// ---------------------------------------------------------------------------------------

void Mixer::applyCommands()
{
    std::vector<Command> commands;
    {
        // try_to_lock keeps render from waiting on the engine. Commands that are not taken stay
        // queued in order.
        std::unique_lock lock(queueMutex_, std::try_to_lock);
        if (!lock.owns_lock())
            return; // the engine is posting; take them next time
        commands.swap(queue_);
    }
    // Commands apply in posting order, so a Stop posted after a Start removes that voice in the
    // same pass.
    for (Command& c : commands) {
        switch (c.kind) {
        case Command::Kind::Start: voices_.push_back(std::move(c.voice)); break;
        case Command::Kind::Stop:
            std::erase_if(voices_, [&](const auto& v) { return v->id == c.id; });
            break;
        case Command::Kind::StopAll:
            voices_.clear();
            // Clocks are marked finished before the streams are destroyed, so anyone holding a
            // clock sees the end.
            for (auto& s : streams_)
                s->clock->finished = true;
            streams_.clear();
            break;
        case Command::Kind::Transform: transforms_[c.id] = c.transform; break;
        case Command::Kind::Global: global_ = c.transform; break;
        case Command::Kind::StartStream:
            // An existing stream under the same key is finished and removed first, so each key has
            // at most one stream.
            for (auto& s : streams_) {
                if (s->key == c.key)
                    s->clock->finished = true;
            }
            std::erase_if(streams_, [&](const auto& s) { return s->key == c.key; });
            streams_.push_back(std::move(c.stream));
            break;
        case Command::Kind::StopStream:
            for (auto& s : streams_) {
                if (s->key == c.key)
                    s->clock->finished = true;
            }
            std::erase_if(streams_, [&](const auto& s) { return s->key == c.key; });
            break;
        }
    }
}

// Adds each voice's output to acc as interleaved left/right int32 pairs, so many voices can sum
// past 16 bits before render clamps.
void Mixer::mix(std::int32_t* acc, std::size_t frames)
{
    static const SoundTransform identity;
    for (auto& voice : voices_) {
        const auto t = transforms_.find(voice->id);
        const SoundTransform& tr = t == transforms_.end() ? identity : t->second;
        // The identity transform with no envelope skips the float channel mixing.
        const bool plain = tr == identity && voice->envelope.empty();
        for (std::size_t f = 0; f < frames; ++f) {
            std::uint64_t whole = voice->pos >> 32;
            // At end, another pass restarts at begin. Otherwise the voice is marked done and
            // removed after this chunk.
            if (whole >= voice->end) {
                if (voice->loopsLeft > 1) {
                    --voice->loopsLeft;
                    voice->pos = voice->begin << 32;
                    whole = voice->begin;
                } else {
                    voice->done = true;
                    break;
                }
            }
            // The last frame before end interpolates with itself, so no sample at or past end is
            // read.
            const std::uint64_t next = whole + 1 < voice->end ? whole + 1 : whole;
            std::int32_t l = lerp(voice->sample(whole, 0), voice->sample(next, 0), voice->pos);
            std::int32_t r = lerp(voice->sample(whole, 1), voice->sample(next, 1), voice->pos);
            if (!plain) {
                // produced counts output frames across all loops, so the envelope spans the whole
                // playback rather than each pass.
                const auto [el, er] = voice->envelopeAt(voice->produced);
                const float fl = static_cast<float>(l), fr = static_cast<float>(r);
                // The transform cross-mixes the channels, then its volume and the envelope scale
                // each side.
                l = static_cast<std::int32_t>((fl * tr.leftToLeft + fr * tr.rightToLeft) * tr.volume * el);
                r = static_cast<std::int32_t>((fl * tr.leftToRight + fr * tr.rightToRight) * tr.volume * er);
            }
            acc[2 * f] += l;
            acc[2 * f + 1] += r;
            voice->pos += voice->step;
            ++voice->produced;
        }
    }
    std::erase_if(voices_, [](const auto& v) { return v->done; });

    for (auto& s : streams_) {
        for (std::size_t f = 0; f < frames; ++f) {
            const std::uint64_t whole = s->pos >> 32;
            // The next frame is wanted for interpolation. If only the current frame exists it is
            // played alone; if neither exists, including before any rate is known, the stream
            // ends.
            if (!s->ensure(whole + 1) && !s->ensure(whole)) {
                s->done = true;
                break;
            }
            const std::uint64_t next = s->buffer.frames() > whole + 1 ? whole + 1 : whole;
            acc[2 * f] += lerp(s->sample(whole, 0), s->sample(next, 0), s->pos);
            acc[2 * f + 1] += lerp(s->sample(whole, 1), s->sample(next, 1), s->pos);
            s->pos += s->step;
        }
        s->compact();
        // played is the stream's position in source frames since the start of firstBlock's trimmed
        // output; the engine reads it through the clock.
        s->clock->played.store(s->consumed + (s->pos >> 32));
        if (s->done)
            s->clock->finished = true;
    }
    std::erase_if(streams_, [](const auto& s) { return s->done; });
}

void Mixer::render(std::int16_t* out, std::size_t frames)
{
    // If another render is running, this call writes silence and does not advance rendered_.
    std::unique_lock consumer(consumerMutex_, std::try_to_lock);
    if (!consumer.owns_lock()) {
        std::fill(out, out + frames * 2, std::int16_t(0));
        return;
    }
    applyCommands();
    const std::uint32_t volume = applicationVolume();
    // 0xFFFF in either half gives 1.0.
    const float left = static_cast<float>(volume & 0xFFFFu) / 65535.0f;
    const float right = static_cast<float>(volume >> 16) / 65535.0f;
    // Per chunk, the global transform and the application volume are applied to each side, then
    // the result is rounded and clamped to 16 bits.
    acc_.resize(kChunkFrames * 2); // allocates once; later calls keep the buffer
    std::size_t done = 0;
    while (done < frames) {
        const std::size_t n = std::min(kChunkFrames, frames - done);
        std::int16_t* dst = out + done * 2;
        // With nothing playing, silence is written directly.
        if (voices_.empty() && streams_.empty()) {
            std::fill(dst, dst + n * 2, std::int16_t(0));
        } else {
            std::fill(acc_.begin(), acc_.begin() + static_cast<std::ptrdiff_t>(n * 2), 0);
            mix(acc_.data(), n);
            const SoundTransform& g = global_;
            for (std::size_t f = 0; f < n; ++f) {
                const float l = static_cast<float>(acc_[2 * f]), r = static_cast<float>(acc_[2 * f + 1]);
                const float ol = (l * g.leftToLeft + r * g.rightToLeft) * g.volume * left;
                const float orr = (l * g.leftToRight + r * g.rightToRight) * g.volume * right;
                dst[2 * f] = static_cast<std::int16_t>(std::clamp(std::lround(ol), -32768l, 32767l));
                dst[2 * f + 1] = static_cast<std::int16_t>(std::clamp(std::lround(orr), -32768l, 32767l));
            }
        }
        done += n;
    }
    // Counts every frame produced, silent or not; isSoundPlaying compares predicted ends against
    // it.
    rendered_.fetch_add(frames);
}

// Advances playback without output by rendering into a one-chunk scratch buffer. Voices, stream
// clocks and rendered_ move just as in render.
void Mixer::renderSilently(std::size_t frames)
{
    std::vector<std::int16_t> scratch(std::min(frames, kChunkFrames) * 2);
    while (frames > 0) {
        const std::size_t n = std::min(kChunkFrames, frames);
        render(scratch.data(), n);
        frames -= n;
    }
}

} // namespace swf::audio
