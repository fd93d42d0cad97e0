// qmtool build: a screensaver or movie program from a project file, without windows.
#include "Command.h"

#include "app/MediaBuilder.h"
#include "app/ProjectFile.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// Runs the build in a fixed order: read the options, map the kind, load the project, build in a
// temporary folder, then copy the result to the target. It returns 2 for a usage error, 1 for a
// failure and 0 on success.
int runBuild(const QStringList& args, QTextStream& out, QTextStream& err)
{
    // Returning 2 lets every call site end with "return usage()".
    const auto usage = [&err] {
        err << "usage: qmtool build PROJECT.qmp --kind scr|exe|web --out PATH\n";
        return 2;
    };
    QString project, kind, target;
    // "--kind" and "--out" take the next argument. The first bare argument is the project. A
    // second bare argument, any other option, or an option with no value after it is a usage
    // error.
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--kind") && i + 1 < args.size())
            kind = args[++i];
        else if (args[i] == QLatin1String("--out") && i + 1 < args.size())
            target = args[++i];
        else if (project.isEmpty() && !args[i].startsWith(QLatin1String("--")))
            project = args[i];
        else
            return usage();
    }
    if (project.isEmpty() || target.isEmpty() || kind.isEmpty())
        return usage();
    TBuildKind buildKind;
    if (kind == QLatin1String("scr"))
        buildKind = TBuildKind::Screensaver;
    else if (kind == QLatin1String("exe"))
        buildKind = TBuildKind::Program;
    else if (kind == QLatin1String("web")) {
        err << "qmtool build: web albums cannot be built yet\n";
        return 1;
    } else
        return usage();

    if (!QFileInfo(project).isFile()) {
        err << "qmtool build: " << project << ": no such project file\n";
        return 1;
    }
    TMediaProject media;
    // A project that cannot be loaded and one with no movies give the same message.
    if (!media.LoadProjectFile(project) || media.Count() == 0) {
        err << "qmtool build: " << project << ": the project lists no movies\n";
        return 1;
    }
    // A folder of its own, so that a build in the program's window is never disturbed.
    QTemporaryDir folder;
    if (!folder.isValid()) {
        err << "qmtool build: no temporary folder\n";
        return 1;
    }
    QElapsedTimer clock;
    clock.start();
    TPayloadBuild build(media, buildKind, folder.path());
    QString error;
    // The && chain stops at the first failing step, which leaves its message in error. The later
    // steps are then skipped.
    const bool built = build.Prepare(error) && build.AppendPayload(error)
        && CopyBuiltFile(build.StubFileName, target, error);
    // Cleanup runs whether or not the build succeeded.
    build.Cleanup();
    if (!built) {
        err << "qmtool build: " << error << '\n';
        return 1;
    }
    // Prints one tab-separated line with the target, the movie count, the file size and the
    // elapsed milliseconds.
    out << target << '\t' << media.Count() << " movies\t" << QFileInfo(target).size() << " bytes\t"
        << clock.elapsed() << " ms\n";
    return 0;
}

QmCommandRegistration reg({ "build", "PROJECT.qmp --kind scr|exe --out PATH",
                            "build a screensaver (scr) or movie program (exe) from a project file", &runBuild });

} // namespace
