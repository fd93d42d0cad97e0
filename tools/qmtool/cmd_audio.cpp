// qmtool audio: the mixed sound of a movie's first N frames, rendered off-line into a WAV file.
#include "Command.h"
#include "PlayerOptions.h"

#include "swf/audio/Mixer.h"
#include "swf/audio/Wav.h"
#include "swf/player/OfflineAudio.h"
#include "swf/player/Player.h"

#include <QSaveFile>

#include <algorithm>
#include <cstdlib>

namespace {

// Longer renders are refused rather than filling the disk (about 3 hours of sound).
constexpr double kMaxSeconds = 3 * 3600;

int runAudio(const QStringList& args, QTextStream& out, QTextStream& err)
{
    QmPlayerOptions o;
    const bool parsed = parsePlayerOptions(args, {"--frames", "-o"}, o, err);
    if (!parsed || o.output.isEmpty()) {
        if (parsed)
            err << "no output file given (-o OUT.wav)\n";
        err << "usage: qmtool audio FILE [--frames N] -o OUT.wav\n";
        return 2;
    }
    swf::Player player;
    if (!player.load(o.file)) {
        err << "qmtool audio: " << o.file << ": not a readable movie\n";
        return 1;
    }
    const double seconds = o.frames / player.frameRate();
    if (seconds > kMaxSeconds) {
        err << "qmtool audio: " << o.frames << " frames are " << qRound(seconds) << " seconds of sound; at most "
            << qRound(kMaxSeconds) << " are rendered\n";
        return 2;
    }
    const std::vector<std::int16_t> samples = swf::renderMovieAudio(player, o.frames);
    const std::vector<std::uint8_t> wav = swf::audio::wavBytes(samples, swf::audio::Mixer::kOutputRate, 2);
    // Written through a temporary file so that a failed write leaves no half file.
    QSaveFile file(o.output);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(reinterpret_cast<const char*>(wav.data()), static_cast<qint64>(wav.size()))
            != static_cast<qint64>(wav.size())
        || !file.commit()) {
        err << "qmtool audio: cannot write " << o.output << '\n';
        return 1;
    }
    int peak = 0;
    for (std::int16_t s : samples)
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    out << o.output << ": " << o.frames << " frames, " << QString::number(samples.size() / 2 / 44100.0, 'f', 2)
        << " s at 44100 Hz stereo, peak " << peak << (peak == 0 ? " (silent)" : "") << '\n';
    return 0;
}

QmCommandRegistration reg({"audio", "FILE [--frames N] -o OUT.wav",
                           "render the mixed sound of a movie's first N frames off-line into a WAV file",
                           &runAudio});

} // namespace
