/*
 * Bridges the player's volume controls to the mixer's application volume. TVolume keeps the volume
 * it finds at construction and restores it on unmute, and the slider helpers map a bar position to
 * the packed two-channel value and back.
 */
#include "app/unitVolume.h"

#include "swf/audio/Mixer.h"

#include <QSlider>

#include <algorithm>

std::uint32_t GetOutputVolume()
{
    return swf::audio::applicationVolume();
}

void SetOutputVolume(std::uint32_t volume)
{
    swf::audio::setApplicationVolume(volume);
}

TVolume::TVolume() : FSavedVolume(GetOutputVolume()) {}

void TVolume::SetMute(bool mute)
{
    FMuted = mute;
    SetOutputVolume(mute ? 0u : FSavedVolume);
}

int VolumeLevel(std::uint32_t volume)
{
    // For 0x80004000 the two bytes are 0x40 and 0x80, so the level is 128.
    return static_cast<int>(std::max((volume >> 8) & 0xFFu, (volume >> 24) & 0xFFu));
}

void InitVolumeTrackBar(QSlider* bar)
{
    const int level = VolumeLevel(GetOutputVolume());
    bar->setMaximum(255);
    bar->setMinimum(1);
    bar->setValue(level == 0 ? 1 : level);
}

void ApplyTrackBarVolume(QSlider* bar)
{
    const std::uint32_t p = static_cast<std::uint32_t>(std::clamp(bar->value(), 0, 255));
    SetOutputVolume((p << 8) | (p << 24));
}
