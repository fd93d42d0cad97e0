// quillmoor-scr: the screensaver stub. A built screensaver is this program with its movies
// appended (stubs/Payload.h). It plays the movies of its "config.dat" in order, looping,
// full screen on black.
//
//   (none), /s           run full screen; any key, click or real mouse movement ends it
//   /p ID                preview inside the window ID
//   /c                   a small box with the title, author, web site and copyright
//   -root, -window-id ID, XSCREENSAVER_WINDOW
//                        xscreensaver's ways: draw into its window (it ends us itself)
//   --payload-info       print the entries and options and exit (1: damaged payload)
#include "stubs/StubCommon.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>
#include <QTextStream>
#include <QTimer>
#include <QWindow>

#include <cstdio>

namespace {

enum class Mode { Run, Preview, Configure, Embedded, Info };

struct Options {
    Mode mode = Mode::Run;
    quintptr window = 0;
};

Options ParseOptions(const QStringList& args)
{
    Options o;
    for (int i = 1; i < args.size(); ++i) {
        const QString a = args[i];
        const QString lower = a.toLower();
        if (a == QLatin1String("--payload-info")) {
            o.mode = Mode::Info;
            return o;
        }
        if (lower.startsWith(QLatin1String("/c")) || lower.startsWith(QLatin1String("-c"))) {
            o.mode = Mode::Configure;
        } else if (lower.startsWith(QLatin1String("/p"))) {
            o.mode = Mode::Preview;
            const QString rest = a.mid(2).remove(QLatin1Char(':'));
            o.window = ParseWindowId(rest.isEmpty() && i + 1 < args.size() ? args[++i] : rest);
        } else if (lower == QLatin1String("-window-id") || lower == QLatin1String("--window-id")) {
            o.mode = Mode::Embedded;
            if (i + 1 < args.size())
                o.window = ParseWindowId(args[++i]);
        } else if (lower == QLatin1String("-root") || lower == QLatin1String("--root")) {
            if (o.mode == Mode::Run)
                o.mode = Mode::Embedded;
        }
    }
    // xscreensaver names its window in the environment.
    if ((o.mode == Mode::Run || o.mode == Mode::Embedded) && o.window == 0) {
        const quintptr env = ParseWindowId(qEnvironmentVariable("XSCREENSAVER_WINDOW"));
        if (env != 0) {
            o.mode = Mode::Embedded;
            o.window = env;
        } else if (o.mode == Mode::Embedded) {
            o.mode = Mode::Run; // -root without a window: the whole screen
        }
    }
    return o;
}

// Ends the screensaver on a key, a click or a mouse movement of more than a few pixels.
class TQuitOnInput : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::Wheel:
            QCoreApplication::quit();
            return true;
        case QEvent::MouseMove: {
            const QPoint pos = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            if (!FHaveStart) {
                FStart = pos;
                FHaveStart = true;
            } else if ((pos - FStart).manhattanLength() > 8) {
                QCoreApplication::quit();
            }
            break;
        }
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPoint FStart;
    bool FHaveStart = false;
};

// Plays the movies one after the other, round and round.
class TSaverLoop : public QObject {
public:
    TSaverLoop(TStubPayload& payload, TStubMovieView& view)
        : FPayload(payload)
        , FView(view)
    {
        QObject::connect(&view, &TStubMovieView::MovieFinished, this, [this] { Next(); });
    }
    void Start() { Next(); }

private:
    void Next()
    {
        const int count = int(FPayload.Movies().size());
        // A round in which no movie plays leaves the screen black instead of spinning.
        for (int tries = 0; tries < count; ++tries) {
            FCurrent = (FCurrent + 1) % count;
            if (FView.Play(FPayload.MovieBytes(FCurrent)))
                return;
        }
        FView.Unload();
    }

    TStubPayload& FPayload;
    TStubMovieView& FView;
    int FCurrent = -1;
};

void ShowAbout(const TStubPayload& payload)
{
    const payload::Config& c = payload.Config();
    QMessageBox box;
    box.setWindowTitle(c.title.isEmpty() ? QStringLiteral("Screensaver") : c.title);
    box.setIcon(QMessageBox::Information);
    box.setTextFormat(Qt::PlainText);
    box.setText(c.title);
    box.setInformativeText(QStringLiteral("Author: %1\nWeb site: %2\n%3\n\nThis screensaver has no settings.")
                               .arg(c.author, c.webSite, c.copyright));
    box.exec();
}

// Puts `widget` inside the foreign window `id` and keeps it at that window's size.
bool EmbedInto(QWidget& widget, quintptr id)
{
    QWindow* foreign = QWindow::fromWinId(WId(id));
    if (!foreign)
        return false;
    widget.setAttribute(Qt::WA_NativeWindow);
    widget.winId();
    widget.windowHandle()->setParent(foreign);
    const auto fit = [&widget, foreign] {
        // A window whose size cannot be learnt (the root window) is taken as the screen.
        QSize size = foreign->size();
        if (size.isEmpty() && QGuiApplication::primaryScreen())
            size = QGuiApplication::primaryScreen()->size();
        if (!size.isEmpty() && size != widget.size())
            widget.setGeometry(QRect(QPoint(0, 0), size));
    };
    fit();
    auto* timer = new QTimer(&widget);
    QObject::connect(timer, &QTimer::timeout, &widget, fit);
    timer->start(500);
    widget.show();
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // --payload-info needs no display.
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "--payload-info") == 0 && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const Options options = ParseOptions(QCoreApplication::arguments());

    TStubPayload payload;
    const bool ok = payload.Open(QCoreApplication::applicationFilePath(), false);

    if (options.mode == Mode::Info) {
        QTextStream out(stdout);
        if (!ok) {
            QTextStream(stderr) << DamagedPayloadMessage(payload.Error()) << '\n';
            return 1;
        }
        payload.WriteInfo(out);
        return 0;
    }
    if (options.mode == Mode::Configure) {
        if (!ok) {
            QMessageBox::critical(nullptr, QStringLiteral("Screensaver"), DamagedPayloadMessage(payload.Error()));
            return 1;
        }
        ShowAbout(payload);
        return 0;
    }

    TStubMovieView view;
    view.setWindowTitle(ok ? payload.Config().title : QStringLiteral("Screensaver"));
    TSaverLoop loop(payload, view);
    TQuitOnInput quitOnInput;

    if (options.mode == Mode::Preview || options.mode == Mode::Embedded) {
        if (options.window == 0 || !EmbedInto(view, options.window)) {
            QTextStream(stderr) << "quillmoor-scr: no window to draw into\n";
            return 2;
        }
    } else {
        if (!ok) {
            QMessageBox::critical(nullptr, QStringLiteral("Screensaver"), DamagedPayloadMessage(payload.Error()));
            return 1;
        }
        app.installEventFilter(&quitOnInput);
        view.setCursor(Qt::BlankCursor);
        // The whole screen even where no window manager carries out "full screen".
        view.setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        if (QScreen* screen = QGuiApplication::primaryScreen())
            view.setGeometry(screen->geometry());
        view.showFullScreen();
        view.activateWindow();
        view.grabKeyboard();
        view.grabMouse();
    }
    if (!ok) {
        // Inside another program's window a box would be in the way: say it on the screen.
        QTextStream(stderr) << DamagedPayloadMessage(payload.Error()) << '\n';
        view.SetNote(DamagedPayloadMessage(payload.Error()));
    } else if (payload.Movies().isEmpty()) {
        view.SetNote(QStringLiteral("This screensaver has no movies."));
    } else {
        loop.Start();
    }
    return app.exec();
}
