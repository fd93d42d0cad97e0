// qmtool trace: plays a movie headless for N frames and prints its trace() lines.
#include "Command.h"
#include "PlayerOptions.h"

#include "swf/player/Player.h"

namespace {

int runTrace(const QStringList& args, QTextStream& out, QTextStream& err)
{
    QmPlayerOptions o;
    if (!parsePlayerOptions(args, {"--frames"}, o, err)) {
        err << "usage: qmtool trace FILE [--frames N]\n";
        return 2;
    }
    swf::Player player;
    player.setTraceSink([&](const QString& line) {
        out << line << '\n';
        out.flush();
    });
    // Engine messages (get-URL requests, stopped scripts) are not trace output.
    player.setLogSink([&](const QString& line) { err << "qmtool trace: " << line << '\n'; });
    if (!player.load(o.file)) {
        err << "qmtool trace: " << o.file << ": not a readable movie\n";
        return 1;
    }
    // Frame 1 ran when the movie loaded.
    for (int i = 1; i < o.frames; ++i)
        player.advanceFrame();
    return 0;
}

QmCommandRegistration reg({"trace", "FILE [--frames N]",
                           "play a movie headless for N frames (1 by default) and print every trace() line",
                           &runTrace});

} // namespace
