/*
 * Renders a loaded movie's sound with no device: each frame advances the player by whole
 * milliseconds, then mixes exactly the stereo samples due by that frame's end, so the sound stays
 * in step with the frames.
 */
#include "swf/player/OfflineAudio.h"

#include "swf/audio/Mixer.h"

#include <cmath>

namespace swf {

std::vector<std::int16_t> renderMovieAudio(Player& player, int frames)
{
    std::vector<std::int16_t> out;
    if (!player.isLoaded() || frames <= 0)
        return out;
    player.setAudioMode(AudioMode::Offline);
    const double rate = player.frameRate();
    double soundDue = 0; // sample frames due by the end of the current frame
    double timeDue = 0;  // milliseconds likewise
    std::size_t written = 0;
    int advancedMs = 0;
    for (int frame = 0; frame < frames; ++frame) {
        // Frame 0 is the one already shown after loading, so it is not advanced.
        if (frame > 0) {
            timeDue += 1000.0 / rate;
            // The rounded running total keeps rounding errors from adding up: at 30 fps the steps
            // are 33, 34, 33 ms.
            const int ms = static_cast<int>(std::lround(timeDue)) - advancedMs;
            advancedMs += ms;
            player.advance(ms);
        }
        soundDue += audio::Mixer::kOutputRate / rate;
        const auto target = static_cast<std::size_t>(soundDue);
        // Two samples per sample frame, since the output is stereo interleaved.
        out.resize(target * 2);
        player.renderAudio(out.data() + written * 2, target - written);
        written = target;
    }
    return out;
}

} // namespace swf
