#pragma once
// What everything that runs during a tick reaches: the stage, the script machine, the
// sound mixer, the log and the loader of local files. One per loaded movie, owned by its
// MovieStage; services a player lacks stay null.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace swf::player {

class MovieStage;
class ActionRunner;

// The part of the sound mixer that scripts drive (the Sound object, stopAllSounds).
class SoundControl {
public:
    virtual ~SoundControl();
    // Starts the event sound defined with `soundId`; `loops` repeats (1: once), from
    // `offsetSeconds` into it, at `volume` percent (0..100) and `pan` (-100 left .. 100 right).
    virtual void startSound(std::uint16_t soundId, int loops, double offsetSeconds, int volume, int pan) = 0;
    // Stops every instance of one sound.
    virtual void stopSound(std::uint16_t soundId) = 0;
    virtual void stopAllSounds() = 0;
};

struct Context {
    MovieStage* stage = nullptr;
    ActionRunner* vm = nullptr;
    SoundControl* audio = nullptr; // null: no mixer, sounds are silent
    // Engine messages (not trace output): get-URL requests, stopped scripts.
    std::function<void(const QString&)> log;
    // Reads a file named by a movie (loadMovie, LoadVars, XML) relative to the movie's
    // folder; nullopt when there is no such local file or loading is not allowed.
    std::function<std::optional<QByteArray>(const QString& url)> loadLocalFile;
};

} // namespace swf::player
