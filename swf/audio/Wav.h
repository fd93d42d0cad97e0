#pragma once
// A RIFF/WAVE file of 16-bit PCM samples.
#include <cstdint>
#include <span>
#include <vector>

namespace swf::audio {

// The whole file: header and interleaved samples, little-endian.
std::vector<std::uint8_t> wavBytes(std::span<const std::int16_t> samples, int sampleRate, int channels);

} // namespace swf::audio
