// quillmoor-exe: the movie-program stub. A built program is this program with its movies and
// their thumbnails appended (stubs/Payload.h). It shows the four option texts and the movies
// with their thumbnails, and plays the chosen one with play/pause, previous/next and full
// screen.
//
//   --payload-info   print the entries and options and exit (1: damaged payload)
#include "stubs/StubCommon.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTextStream>
#include <QVBoxLayout>

namespace {

// The main window shows header texts from the payload's options, the movie list with thumbnails
// beside the movie view, and a button row. Every control plays a movie by changing the list's
// current row.
class TMovieProgram : public QWidget {
public:
    // Keeps a reference to the payload, so the payload must outlive the window. main declares the
    // payload first, so it is destroyed after the window.
    explicit TMovieProgram(TStubPayload& payload)
        : FPayload(payload)
    {
        const payload::Config& c = payload.Config();
        // An empty title in the options gives the caption "Movies". The header label still shows
        // the empty title.
        setWindowTitle(c.title.isEmpty() ? QStringLiteral("Movies") : c.title);
        resize(900, 600);

        auto* layout = new QVBoxLayout(this);
        FHeader = new QWidget(this);
        auto* header = new QVBoxLayout(FHeader);
        header->setContentsMargins(0, 0, 0, 0);
        auto* title = new QLabel(c.title, FHeader);
        title->setObjectName(QStringLiteral("LblTitle"));
        QFont big = title->font();
        big.setPointSize(big.pointSize() + 6);
        big.setBold(true);
        title->setFont(big);
        // Plain text, so markup in the payload's option texts shows literally.
        title->setTextFormat(Qt::PlainText);
        header->addWidget(title);
        auto* author = new QLabel(QStringLiteral("Author: ") + c.author, FHeader);
        author->setTextFormat(Qt::PlainText);
        header->addWidget(author);
        auto* web = new QLabel(FHeader);
        // This is the only rich-text label, so the site is HTML-escaped before it goes into the
        // link markup.
        const QString site = c.webSite.toHtmlEscaped();
        web->setText(QStringLiteral("Web site: <a href=\"%1\">%1</a>").arg(site));
        web->setTextFormat(Qt::RichText);
        // A click hands the link to the desktop's browser instead of emitting a signal.
        web->setOpenExternalLinks(true);
        header->addWidget(web);
        auto* copyright = new QLabel(c.copyright, FHeader);
        copyright->setTextFormat(Qt::PlainText);
        header->addWidget(copyright);
        layout->addWidget(FHeader);

        auto* split = new QSplitter(this);
        FList = new QListWidget(split);
        FList->setObjectName(QStringLiteral("LstMovies"));
        FList->setIconSize(QSize(64, 48));
        FList->setMinimumWidth(200);
        for (int i = 0; i < payload.Movies().size(); ++i) {
            QImage thumb;
            // Thumbnails are decoded as BMP. Bytes that fail to decode leave a null image and an
            // empty icon, and the row still shows its label.
            thumb.loadFromData(payload.ThumbnailBytes(i), "BMP");
            auto* item = new QListWidgetItem(QIcon(QPixmap::fromImage(thumb)), payload.Movies()[i].label, FList);
            // Width 0 leaves the width to the list. A height of 54 fits the 48-pixel icon with
            // some room to spare.
            item->setSizeHint(QSize(0, 54));
        }
        FView = new TStubMovieView(split);
        FView->setMinimumSize(320, 240);
        FView->SetInteractive(true);
        split->addWidget(FList);
        split->addWidget(FView);
        // Only the view grows when the window is resized.
        split->setStretchFactor(1, 1);
        layout->addWidget(split, 1);

        FButtons = new QWidget(this);
        auto* buttons = new QHBoxLayout(FButtons);
        buttons->setContentsMargins(0, 0, 0, 0);
        auto* prev = new QPushButton(QStringLiteral("&Previous"), FButtons);
        // Starts as Pause because selecting the first row starts playback at once.
        FPlay = new QPushButton(QStringLiteral("P&ause"), FButtons);
        auto* next = new QPushButton(QStringLiteral("&Next"), FButtons);
        auto* full = new QPushButton(QStringLiteral("&Full screen"), FButtons);
        buttons->addWidget(prev);
        buttons->addWidget(FPlay);
        buttons->addWidget(next);
        buttons->addStretch(1);
        buttons->addWidget(full);
        layout->addWidget(FButtons);

        // Each row change plays immediately. Step and the initial setCurrentRow both reach
        // PlayMovie through this signal.
        connect(FList, &QListWidget::currentRowChanged, this, [this](int row) { PlayMovie(row); });
        connect(prev, &QPushButton::clicked, this, [this] { Step(-1); });
        connect(next, &QPushButton::clicked, this, [this] { Step(+1); });
        connect(FPlay, &QPushButton::clicked, this, [this] { TogglePause(); });
        connect(full, &QPushButton::clicked, this, [this] { SetFullScreen(true); });
        // A shortcut on the window fires whichever child has focus, so Escape always leaves full
        // screen.
        auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
        connect(esc, &QShortcut::activated, this, [this] { SetFullScreen(false); });

        // Selecting row 0 emits currentRowChanged, which starts the first movie before the window
        // is shown.
        if (!payload.Movies().isEmpty())
            FList->setCurrentRow(0);
        else
            FView->SetNote(QStringLiteral("This program has no movies."));
    }

private:
    void PlayMovie(int row)
    {
        // The list reports -1 when it has no current row.
        if (row < 0)
            return;
        FView->setFocus();
        // A movie that will not play leaves a note that names it.
        if (!FView->Play(FPayload.MovieBytes(row)))
            FView->SetNote(QStringLiteral("%1 cannot be played.").arg(FPayload.Movies()[row].label));
        // A new movie starts unpaused, so the button goes back to Pause whatever it showed before.
        FPlay->setText(QStringLiteral("P&ause"));
    }
    void Step(int delta)
    {
        const int count = FList->count();
        if (count == 0)
            return;
        // Adding count before the modulo wraps in both directions. With 5 rows, Previous on row 0
        // gives (0 - 1 + 5) % 5 = 4, and Next on row 4 gives 0.
        FList->setCurrentRow((FList->currentRow() + delta + count) % count);
    }
    void TogglePause()
    {
        FView->SetPaused(!FView->Paused());
        // The label follows the state read back from the view after the change, not the requested
        // state.
        FPlay->setText(FView->Paused() ? QStringLiteral("Pl&ay") : QStringLiteral("P&ause"));
    }
    void SetFullScreen(bool on)
    {
        FHeader->setVisible(!on);
        FList->setVisible(!on);
        FButtons->setVisible(!on);
        // Full screen drops the margins so the view fills the screen. Leaving it restores 9 pixels
        // on each side.
        layout()->setContentsMargins(on ? QMargins() : QMargins(9, 9, 9, 9));
        if (on)
            showFullScreen();
        else
            showNormal();
    }

    TStubPayload& FPayload;
    QWidget* FHeader = nullptr;
    QWidget* FButtons = nullptr;
    QListWidget* FList = nullptr;
    TStubMovieView* FView = nullptr;
    QPushButton* FPlay = nullptr;
};

} // namespace

int main(int argc, char** argv)
{
    bool info = false;
    for (int i = 1; i < argc; ++i)
        info = info || qstrcmp(argv[i], "--payload-info") == 0;
    // Info mode needs no display. The offscreen platform is chosen unless one is already set, and
    // this must happen before QApplication is created.
    if (info && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    TStubPayload payload;
    // The payload is read from this program's own executable file.
    const bool ok = payload.Open(QCoreApplication::applicationFilePath(), true);
    if (info) {
        if (!ok) {
            // In info mode, a damaged payload is reported on stderr with exit code 1 instead of in
            // a box.
            QTextStream(stderr) << DamagedPayloadMessage(payload.Error()) << '\n';
            return 1;
        }
        QTextStream out(stdout);
        payload.WriteInfo(out);
        return 0;
    }
    if (!ok) {
        // With no readable payload there is nothing to show, so a critical box appears and the
        // exit code is 1.
        QMessageBox::critical(nullptr, QStringLiteral("Movies"), DamagedPayloadMessage(payload.Error()));
        return 1;
    }
    TMovieProgram window(payload);
    window.show();
    return app.exec();
}
