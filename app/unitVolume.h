#pragma once
// The player's loudness. It works on the application volume that every engine mixer
// applies (the left level in the low 16 bits, the right level in the high 16 bits, 0
// silent and 0xFFFF loudest). TVolume remembers the volume found when the player window
// was created and puts it back when the window goes; the two procedures tie the volume
// bar (levels 1 to 255, level p meaning p × 256 on both channels) to that volume.
#include <cstdint>

class QSlider;

// The program's output volume (read, and set), as the platform layer of the player sees it.
std::uint32_t GetOutputVolume();
void SetOutputVolume(std::uint32_t volume);

class TVolume {
public:
    // Saves the current volume; the sound starts on.
    TVolume();
    // Mute: the volume becomes 0 on both channels. Unmute: the volume saved at creation.
    void SetMute(bool mute);
    bool Muted() const { return FMuted; }
    std::uint32_t SavedVolume() const { return FSavedVolume; }

private:
    std::uint32_t FSavedVolume = 0;
    bool FMuted = false;
};

// The bar's level of a volume: the larger of the two channels' high bytes.
int VolumeLevel(std::uint32_t volume);
// Range 1..255 and the level of the current volume (1 for a silent one). The position
// changes go through the bar's change signal like any other.
void InitVolumeTrackBar(QSlider* bar);
// The volume from the bar's position p: p × 256 on the left and on the right channel.
void ApplyTrackBarVolume(QSlider* bar);
