/*
 * Turns timeline and button events into mixer calls. The constructor indexes button sound tags by
 * button id, and exported or class names by sound id, once per movie; startSound and
 * buttonStateChanged start event sounds through those maps. Streamed sound is kept per timeline
 * id: frameEntered builds a stream track (cached per tag list), lets the stream run on while
 * frames follow in order, and restarts it at the frame's block after a jump. afterTick and the
 * destructor stop streams in the mixer, and rootStreamFrame turns the root stream's played-sample
 * count back into a frame number.
 */
#include "swf/player/StageAudio.h"

#include "swf/player/MovieStage.h"

namespace swf::player {

StageAudio::StageAudio(const Movie& movie, audio::Mixer& mixer) : mixer_(mixer)
{
    // buttonSounds_ keeps pointers into movie.tags, so the movie has to outlive this object.
    for (const Tag& tag : movie.tags) {
        if (const auto* sounds = std::get_if<DefineButtonSound>(&tag.body)) {
            buttonSounds_.emplace(sounds->buttonId, sounds);
        } else if (const auto* exports = std::get_if<ExportAssets>(&tag.body)) {
            // emplace never overwrites, so when ExportAssets and SymbolClass name the same string,
            // the first tag seen keeps it.
            for (const SymbolName& s : exports->symbols)
                exportedSounds_.emplace(s.name, s.id);
        } else if (const auto* symbols = std::get_if<SymbolClass>(&tag.body)) {
            for (const SymbolName& s : symbols->symbols)
                exportedSounds_.emplace(s.name, s.id);
        }
    }
}

StageAudio::~StageAudio()
{
    for (const auto& [id, active] : streams_)
        mixer_.stopStream(id);
}

void StageAudio::startSound(const StartSound& tag)
{
    std::uint16_t id = tag.soundId;
    // A tag that names a class plays the exported sound of that name; a name not in the map plays
    // nothing.
    if (!tag.className.empty()) {
        const auto it = exportedSounds_.find(tag.className);
        if (it == exportedSounds_.end())
            return;
        id = it->second;
    }
    mixer_.startSound(id, tag.info);
}

void StageAudio::buttonStateChanged(std::uint16_t buttonId, ButtonState from, ButtonState to)
{
    const auto it = buttonSounds_.find(buttonId);
    if (it == buttonSounds_.end())
        return;
    // The four sounds: over-up to idle, idle to over-up, over-up to over-down, over-down
    // to over-up.
    int slot = -1;
    // OverDown reached from Idle also uses slot 2; transitions into or out of OutDown play no
    // sound.
    if (to == ButtonState::Idle && from == ButtonState::OverUp)
        slot = 0;
    else if (to == ButtonState::OverUp && from == ButtonState::Idle)
        slot = 1;
    else if (to == ButtonState::OverDown && (from == ButtonState::OverUp || from == ButtonState::Idle))
        slot = 2;
    else if (to == ButtonState::OverUp && from == ButtonState::OverDown)
        slot = 3;
    if (slot < 0)
        return;
    const ButtonSound& sound = it->second->sounds[static_cast<std::size_t>(slot)];
    // A sound id of 0 means this slot has no sound.
    if (sound.soundId)
        mixer_.startSound(sound.soundId, sound.info);
}

std::shared_ptr<const audio::StreamTrack> StageAudio::trackOf(const std::vector<Tag>& tags)
{
    // Keyed by the address of the tag list, so every instance of one sprite definition shares one
    // track. A null result (no stream in these tags) is cached too.
    const auto it = tracks_.find(&tags);
    if (it != tracks_.end())
        return it->second;
    auto track = audio::buildStreamTrack(tags);
    tracks_.emplace(&tags, track);
    return track;
}

void StageAudio::frameEntered(const Timeline& timeline, const std::vector<Tag>& tags, int frame, int previous)
{
    const auto track = trackOf(tags);
    if (!track)
        return;
    const auto it = streams_.find(timeline.id());
    if (it != streams_.end()) {
        Active& active = it->second;
        // The stream runs on only for the next frame after the one it last saw, with its clock
        // unfinished. For example, lastFrame 4 and previous 4 going to 5 continues, while a jump
        // from 4 to 9 or a loop back to 0 restarts it.
        if (frame == previous + 1 && previous == active.lastFrame && !active.clock->finished) {
            active.lastFrame = frame; // the sound plays on; it was already decoded ahead
            return;
        }
        // The old stream is stopped first, so a timeline never has two streams in the mixer.
        mixer_.stopStream(timeline.id());
        streams_.erase(it);
    }
    const auto block = track->blockOf(frame);
    if (!block)
        return; // the stream starts at the next frame that has a block
    Active active;
    active.track = track;
    active.firstBlock = *block;
    active.lastFrame = frame;
    active.root = timeline.nesting() == 0;
    // startStream can return no clock; then nothing is recorded, and the next frame entered tries
    // again.
    active.clock = mixer_.startStream(timeline.id(), track, *block);
    if (active.clock)
        streams_.emplace(timeline.id(), std::move(active));
}

void StageAudio::afterTick(const MovieStage& stage)
{
    for (auto it = streams_.begin(); it != streams_.end();) {
        const Timeline* t = stage.timeline(it->first);
        // A stream ends when its timeline is gone, no longer plays, or its clock has finished.
        if (!t || !t->isPlaying() || it->second.clock->finished) {
            mixer_.stopStream(it->first);
            it = streams_.erase(it);
        } else {
            ++it;
        }
    }
}

void StageAudio::stopAll()
{
    // The map is cleared without per-stream stops because mixer_.stopAll() silences everything.
    streams_.clear();
    mixer_.stopAll();
}

std::optional<int> StageAudio::rootStreamFrame() const
{
    for (const auto& [id, active] : streams_) {
        // Only a root timeline's stream counts; the first unfinished one found gives the answer.
        if (!active.root || active.clock->finished)
            continue;
        const auto& track = *active.track;
        const std::uint64_t played = active.clock->played.load();
        // The device still holds what it was handed last; count only what was heard.
        const std::uint64_t latency = mixer_.outputLatency() * static_cast<std::uint64_t>(track.sampleRate())
            / audio::Mixer::kOutputRate;
        const std::uint64_t heard = played > latency ? played - latency : 0;
        // The sample position is the start of the block the stream began at plus what was heard,
        // mapped back to a frame of the track.
        return track.frameAt(track.blocks[active.firstBlock].start + heard);
    }
    return std::nullopt;
}

} // namespace swf::player
