#pragma once
// What the timelines ask of the sound: event sounds of frames and buttons, and the
// streamed sound of each timeline, which plays on while its timeline moves on frame by
// frame and restarts at the right block when the timeline jumps. The stage holds one
// when the player gives it a mixer; without one the movie is silent.
#include "swf/audio/Mixer.h"
#include "swf/format/Movie.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace swf::player {

class MovieStage;
class Timeline;
enum class ButtonState;

class StageAudio {
public:
    StageAudio(const Movie& movie, audio::Mixer& mixer);
    ~StageAudio();
    StageAudio(const StageAudio&) = delete;
    StageAudio& operator=(const StageAudio&) = delete;

    audio::Mixer& mixer() { return mixer_; }

    // StartSound and StartSound2 (by exported name).
    void startSound(const StartSound& tag);
    // The sound a button plays on a change of its mouse state, if it has one.
    void buttonStateChanged(std::uint16_t buttonId, ButtonState from, ButtonState to);
    // A timeline showed `frame` after `previous`: its stream goes on when the frame
    // follows on, starts at the frame's block after a jump, and stops where no block is.
    void frameEntered(const Timeline& timeline, const std::vector<Tag>& tags, int frame, int previous);
    // After each tick: streams of timelines that stopped or went away stop too.
    void afterTick(const MovieStage& stage);
    // Silences everything at once.
    void stopAll();

    // The root frame that the root timeline's stream has reached, while it plays one.
    std::optional<int> rootStreamFrame() const;

private:
    struct Active {
        std::shared_ptr<const audio::StreamTrack> track;
        std::shared_ptr<audio::StreamClock> clock;
        std::size_t firstBlock = 0;
        int lastFrame = -1;
        bool root = false;
    };
    std::shared_ptr<const audio::StreamTrack> trackOf(const std::vector<Tag>& tags);

    audio::Mixer& mixer_;
    std::unordered_map<std::uint16_t, const DefineButtonSound*> buttonSounds_;
    std::unordered_map<std::string, std::uint16_t> exportedSounds_;
    std::unordered_map<const std::vector<Tag>*, std::shared_ptr<const audio::StreamTrack>> tracks_;
    std::unordered_map<std::uint64_t, Active> streams_; // by timeline id
};

} // namespace swf::player
