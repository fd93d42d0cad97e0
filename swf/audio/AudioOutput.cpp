/*
 * Plays the mixer's output on the default audio device from a thread of its own. The constructor
 * moves a Worker to a thread named "audio" and queues open() there. open() sets up a stereo 16-bit
 * sink that pulls samples through MixerDevice, which renders exactly as many whole frames as the
 * sink asks for. Two shared atomic flags report back: settled turns true once open has finished,
 * whatever the outcome, and active is true while the sink plays. The destructor runs close() on
 * the worker thread, waits for it, then stops the thread.
 */
#include "swf/audio/AudioOutput.h"

#include "swf/audio/Mixer.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QCoreApplication>
#include <QIODevice>
#include <QMediaDevices>
#include <QMetaObject>
#include <QThread>

namespace swf::audio {

namespace {

// Hands the device whatever it asks for, straight from the mixer.
class MixerDevice : public QIODevice {
public:
    explicit MixerDevice(Mixer& mixer) : mixer_(mixer) {}
    bool isSequential() const override { return true; }
    // The mixer can always produce more, so a fixed large amount is reported as available.
    qint64 bytesAvailable() const override { return 1 << 16; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        // A frame is 4 bytes: two 16-bit channels. A request of 4410 bytes renders 1102 frames and
        // returns 4408 bytes. A negative size is treated as 0.
        const std::size_t frames = static_cast<std::size_t>(std::max<qint64>(maxSize, 0)) / 4;
        mixer_.render(reinterpret_cast<std::int16_t*>(data), frames);
        return static_cast<qint64>(frames * 4);
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    Mixer& mixer_;
};

// A tenth of a second of buffer: short enough that pictures follow sound closely.
constexpr qsizetype kBufferBytes = 44100 / 10 * 4;

} // namespace

class AudioOutput::Worker : public QObject {
public:
    Worker(Mixer& mixer, std::shared_ptr<std::atomic<bool>> active, std::shared_ptr<std::atomic<bool>> settled)
        : mixer_(mixer), active_(std::move(active)), settled_(std::move(settled))
    {
    }

    void open()
    {
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        // Without a device the output only settles; active stays false.
        if (device.isNull()) {
            settled_->store(true);
            return;
        }
        QAudioFormat format;
        format.setSampleRate(Mixer::kOutputRate);
        format.setChannelCount(2);
        format.setSampleFormat(QAudioFormat::Int16);
        if (!device.isFormatSupported(format)) {
            settled_->store(true);
            return;
        }
        source_ = std::make_unique<MixerDevice>(mixer_);
        source_->open(QIODevice::ReadOnly);
        sink_ = std::make_unique<QAudioSink>(device, format);
        sink_->setBufferSize(kBufferBytes);
        // A device that fails later (unplugged, server gone) hands the sound back to the
        // engine, which mixes it silently so that the movie goes on.
        QObject::connect(sink_.get(), &QAudioSink::stateChanged, this, [this](QAudio::State state) {
            // Only a stop that carries an error counts as a failure.
            if (state == QAudio::StoppedState && sink_ && sink_->error() != QAudio::NoError)
                active_->store(false);
        });
        sink_->start(source_.get());
        if (sink_->error() == QAudio::NoError) {
            // The buffer size is read back from the sink, since it may differ from what was
            // requested. Dividing it by 4 turns it into frames of latency.
            mixer_.setOutputLatency(static_cast<std::size_t>(sink_->bufferSize() / 4));
            active_->store(true);
        } else {
            sink_.reset();
        }
        // Stored after active, so a thread that sees settled also sees the final value of active.
        settled_->store(true);
    }

    void close()
    {
        active_->store(false);
        if (sink_) {
            // Disconnected first, so stopping the sink does not reach the failure handler.
            QObject::disconnect(sink_.get(), nullptr, this, nullptr);
            sink_->stop();
        }
        sink_.reset();
        // The sink is dropped before the source it reads from.
        source_.reset();
    }

private:
    Mixer& mixer_;
    std::shared_ptr<std::atomic<bool>> active_;
    std::shared_ptr<std::atomic<bool>> settled_;
    std::unique_ptr<MixerDevice> source_;
    std::unique_ptr<QAudioSink> sink_;
};

AudioOutput::AudioOutput(Mixer& mixer)
{
    // Without an application there is no thread, and the destructor returns at once.
    if (!QCoreApplication::instance()) {
        settled_->store(true); // no event loops without an application: stay silent
        return;
    }
    thread_ = std::make_unique<QThread>();
    thread_->setObjectName(QStringLiteral("audio"));
    worker_ = new Worker(mixer, active_, settled_);
    worker_->moveToThread(thread_.get());
    QObject::connect(thread_.get(), &QThread::finished, worker_, &QObject::deleteLater);
    thread_->start();
    // Queued to run on the audio thread; the constructor does not wait, and settled tells when
    // open() is done.
    QMetaObject::invokeMethod(worker_, [w = worker_] { w->open(); }, Qt::QueuedConnection);
}

AudioOutput::~AudioOutput()
{
    if (!thread_)
        return;
    // Blocks until close() has run, so the sink no longer reads the mixer once the destructor
    // returns.
    QMetaObject::invokeMethod(worker_, [w = worker_] { w->close(); }, Qt::BlockingQueuedConnection);
    thread_->quit();
    thread_->wait();
}

} // namespace swf::audio
