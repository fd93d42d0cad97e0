// qmtool build: a screensaver or movie program from a project file, without windows.
#include "Command.h"

#include "app/MediaBuilder.h"
#include "app/ProjectFile.h"
#include "app/WebAlbum.h"
#include "shared/Errors.h"

#include <QDir>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// The web album goes straight into the folder: files of the same names are replaced.
int buildAlbum(const TMediaProject& media, const QString& folder, const QString& webPlayer, QTextStream& out,
               QTextStream& err)
{
    if (!QDir().mkpath(folder)) {
        err << "qmtool build: " << folder << ": the folder cannot be made\n";
        return 1;
    }
    QElapsedTimer clock;
    clock.start();
    TWebAlbumBuild album(media);
    album.WebPlayerFolder = webPlayer;
    try {
        album.Build(folder);
    } catch (const EQuillmoorError& e) {
        err << "qmtool build: " << e.message() << '\n';
        return 1;
    }
    const bool player = QFileInfo(QDir(folder).filePath(QStringLiteral("webplayer/ruffle.js"))).isFile();
    out << QDir(folder).filePath(QStringLiteral("Index.htm")) << '\t' << media.Count() << " movies\t"
        << (player ? "with" : "without") << " web player\t" << clock.elapsed() << " ms\n";
    return 0;
}

int runBuild(const QStringList& args, QTextStream& out, QTextStream& err)
{
    const auto usage = [&err] {
        err << "usage: qmtool build PROJECT.qmp --kind scr|exe|web --out PATH [--webplayer DIR]\n";
        return 2;
    };
    QString project, kind, target, webPlayer = InstalledWebPlayer();
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--kind") && i + 1 < args.size())
            kind = args[++i];
        else if (args[i] == QLatin1String("--webplayer") && i + 1 < args.size())
            webPlayer = args[++i];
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
    else if (kind == QLatin1String("web"))
        buildKind = TBuildKind::WebPage;
    else
        return usage();

    if (!QFileInfo(project).isFile()) {
        err << "qmtool build: " << project << ": no such project file\n";
        return 1;
    }
    TMediaProject media;
    if (!media.LoadProjectFile(project) || media.Count() == 0) {
        err << "qmtool build: " << project << ": the project lists no movies\n";
        return 1;
    }
    if (buildKind == TBuildKind::WebPage)
        return buildAlbum(media, target, webPlayer, out, err);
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
    const bool built = build.Prepare(error) && build.AppendPayload(error)
        && CopyBuiltFile(build.StubFileName, target, error);
    build.Cleanup();
    if (!built) {
        err << "qmtool build: " << error << '\n';
        return 1;
    }
    out << target << '\t' << media.Count() << " movies\t" << QFileInfo(target).size() << " bytes\t"
        << clock.elapsed() << " ms\n";
    return 0;
}

QmCommandRegistration reg({ "build", "PROJECT.qmp --kind scr|exe|web --out PATH [--webplayer DIR]",
                            "build a screensaver (scr), movie program (exe) or web album folder (web) from a project file",
                            &runBuild });

} // namespace
