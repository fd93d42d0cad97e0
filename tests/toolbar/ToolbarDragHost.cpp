// The toolbar alone on a real X display, for the drag test: it shows the toolbar at the
// place stored in the settings file given as the first argument and writes "pos X Y" each
// time the toolbar's place on the screen changes. The test ends it.
#include "app/UnitMain.h"
#include "shared/Share.h"

#include <QApplication>
#include <QTimer>

#include <climits>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: ToolbarDragHost CONFIG.INI\n");
        return 2;
    }
    SetConfigPathForTesting(QString::fromLocal8Bit(argv[1]));
    TFrmMain toolbar(QStringList {});
    toolbar.show();
    QPoint last(INT_MIN, INT_MIN);
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const QPoint now = toolbar.frameGeometry().topLeft();
        if (now == last || !toolbar.isVisible())
            return;
        last = now;
        std::printf("pos %d %d\n", now.x(), now.y());
        std::fflush(stdout);
    });
    watch.start(20);
    return app.exec();
}
