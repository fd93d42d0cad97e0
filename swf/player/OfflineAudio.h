#pragma once
// A movie's mixed sound rendered off-line, frame by frame, with no device.
#include "swf/player/Player.h"

#include <cstdint>
#include <vector>

namespace swf {

// Plays `frames` frames of the loaded movie (frame 1 is the one shown after loading) and
// returns their sound, 44.1 kHz stereo interleaved. Puts the player in Offline mode.
std::vector<std::int16_t> renderMovieAudio(Player& player, int frames);

} // namespace swf
