#pragma once
// Plays a mixer on the default audio device. The device is opened and fed on an audio
// thread of its own, which pulls from the mixer; nothing here ever waits for the engine,
// and the engine never waits for the device. Without a device the output stays inactive
// and says so; that is not an error.
#include <atomic>
#include <memory>

class QThread;

namespace swf::audio {

class Mixer;

class AudioOutput {
public:
    // Starts the audio thread, which opens the device. `mixer` must outlive the output.
    explicit AudioOutput(Mixer& mixer);
    // Stops the device and ends the thread.
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // True while a device pulls the mixer's sound.
    bool active() const { return active_->load(); }
    // True once the audio thread has tried the device (whether or not there was one).
    bool settled() const { return settled_->load(); }

private:
    class Worker;
    std::shared_ptr<std::atomic<bool>> active_ = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> settled_ = std::make_shared<std::atomic<bool>>(false);
    std::unique_ptr<QThread> thread_;
    Worker* worker_ = nullptr; // lives on the audio thread
};

} // namespace swf::audio
