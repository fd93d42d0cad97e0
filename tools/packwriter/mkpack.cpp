// mkpack OUT FILE...: writes a pack archive at build time (the web album's image pack). A
// program of its own because qmtool links the program's resources, which hold the pack.
#include "shared/Errors.h"
#include "tools/packwriter/PackWriter.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2) {
        std::fputs("usage: mkpack OUT FILE...\n", stderr);
        return 2;
    }
    try {
        WritePack(args.first(), args.mid(1));
    } catch (const EQuillmoorError& e) {
        std::fprintf(stderr, "mkpack: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
