/*
 * Tests the TFrmPreviewFlash player window. The factory lambda in makeWindow gives the window a
 * real TMyFlash widget for layout and focus, while FakeMovie is the MovieControl the window's
 * playback uses. SetUp writes three identical 300-frame headers and IsPlayOrder 0. The playlist is
 * filled after construction, and first show starts playback. Tests cover tooltips and menus,
 * first-show state, settings fallback, unplayable files, focus, eliding, order box and menu sync,
 * full screen, edge panels, closing and list editing. The last test drives the real engine on
 * corpus movies.
 */
#include "app/PreviewFlashUnit.h"
#include "control/KvFullPicture.h"
#include "control/MyFlash.h"
#include "control/cmpGFXListBox.h"
#include "control/kvImgBtn.h"
#include "shared/Share.h"
#include "tests/support/TestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class FakeMovie : public MovieControl {
public:
    void setMovie(const QString& path) override { loaded << path; }
    // Before any setMovie, the control reports a movie as loaded. Afterwards, loading fails only
    // when the last loaded path is listed in unloadable.
    bool movieLoaded() override { return loaded.isEmpty() || !unloadable.contains(loaded.last()); }
    void play() override { playing = true; }
    void stop() override { playing = false; }
    void zoom(int) override { ++zooms; }
    void gotoFrame(int frame) override { frameNow = frame; }
    int currentFrame() override { return frameNow; }
    int totalFrames() override { return frames; }

    QStringList loaded;
    QStringList unloadable;
    bool playing = false;
    int zooms = 0;
    int frameNow = 0;
    int frames = 300;
    // Receives every colour passed to the setBackgroundColor hook set in makeWindow.
    QList<quint32> backgrounds;
};

QByteArray movieHeader(quint16 frameCount)
{
    // The rate is fixed at 12 (fraction byte 0x00, integer byte 0x0C), and the frame count is
    // written low byte first, as in the session test's helper.
    QByteArray b("FWS\x06\x20\x00\x00\x00", 8);
    b += QByteArray("\x78\x00\x05\x5F\x00\x00\x0F\xA0\x00", 9);
    b += QByteArray("\x00\x0C", 2);
    b += char(frameCount & 0xFF);
    b += char(frameCount >> 8);
    return b;
}

class PlayerWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetConfigPathForTesting(dir.filePath("config.ini"));
        // The three files share one header, so tests tell them apart only by path.
        WriteConfig("Preview", "IsPlayOrder", "0");
        for (const char* name : { "a.swf", "b.swf", "c.swf" }) {
            qmtest::writeFile(dir.filePath(name), movieHeader(300));
            files << dir.filePath(name);
        }
    }
    void TearDown() override { SetConfigPathForTesting({}); }

    // The factory receives the window's parent for the TMyFlash widget. It wires control and
    // colour to the fixture's movie, which outlives every window made here. The list is filled
    // before show, so the first show plays files[0].
    std::unique_ptr<TFrmPreviewFlash> makeWindow(QWidget* toolbar = nullptr)
    {
        auto form = std::make_unique<TFrmPreviewFlash>(
            [this](QWidget* parent) {
                PlayerMovie m;
                m.widget = new TMyFlash(TMyFlashHost::PreviewFlash, parent);
                m.control = &movie;
                m.setBackgroundColor = [this](quint32 bgr) { movie.backgrounds << bgr; };
                return m;
            },
            toolbar);
        form->playlist().Fill(files);
        return form;
    }

    QTemporaryDir dir;
    QStringList files;
    FakeMovie movie;
};

// Writes separators as "-", so menu layouts compare as one list.
QStringList captions(const QMenu* menu)
{
    QStringList list;
    for (const QAction* a : menu->actions())
        list << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return list;
}

// The hints array pairs each control with its exact tooltip. Both popup menus must keep their item
// order, because later tests trigger actions by index.
TEST_F(PlayerWindowTest, LayoutHintsAndMenus)
{
    auto form = makeWindow();
    EXPECT_EQ(form->windowTitle(), "Preview Flash");
    EXPECT_EQ(form->minimumSize(), QSize(610, 480));
    const struct {
        QWidget* control;
        const char* hint;
    } hints[] = { { form->BlkColor, "Flash background Color" }, { form->BtnLast, "Play Last" },
                  { form->BtnNext, "Play Next" }, { form->BtnPause, "Pause" }, { form->Btnplay, "Play" },
                  { form->BtnPre, "Play Previous" }, { form->BtnSoundClose, "Sound Mute" },
                  { form->BtnSoundOpen, "Sound Open" }, { form->BtnStop, "Stop" }, { form->BtnTop, "Play Top" },
                  { form->RzTrackBarSound, "Volume Control" } };
    for (const auto& h : hints)
        EXPECT_EQ(h.control->toolTip(), h.hint);
    EXPECT_EQ(captions(form->PopupMenuFlash),
              (QStringList { "Full in Screen", "-", "Play Next...", "Play Previous...", "Play Top", "Play Last", "-",
                             "Capture Screen to Image", "Capture Screen To Wallpaper", "-", "Exit the Full Screen",
                             "Close" }));
    EXPECT_EQ(captions(form->PopupMenuList),
              (QStringList { "Play the select file", "Edit", "-", "Remove the select file", "Remove All Files", "-",
                             "Add any swf files", "Load the swf files from Folder", "-", "Play order Sequential...",
                             "Play order Random...", "Loop Play a flash file", "-", "Properties" }));
    EXPECT_EQ(form->ComBoxOrder->count(), 3);
    EXPECT_EQ(form->ComBoxOrder->itemText(1), "Play order random");
}

// ImageIndex 1 marks the playing row and 0 the others. The file label carries the same ten-space
// prefix as the session's caption.
TEST_F(PlayerWindowTest, FirstShowingPlaysTheFirstEntryAndCountsTheList)
{
    auto form = makeWindow();
    form->show();
    ASSERT_EQ(movie.loaded, QStringList { files[0] });
    EXPECT_TRUE(movie.playing);
    EXPECT_EQ(form->LblProperties->text(), "Play Flash Files:  3");
    EXPECT_EQ(form->Lbltitle->text(), "Quillmoor");
    EXPECT_EQ(form->kvListBox1->count(), 3);
    EXPECT_EQ(form->kvListBox1->ImageIndex(0), 1);
    EXPECT_EQ(form->kvListBox1->ImageIndex(1), 0);
    EXPECT_EQ(form->kvListBox1->currentRow(), 0);
    EXPECT_TRUE(form->playback().PollRunning());
    EXPECT_EQ(form->LblFileName->text(), "          " + files[0]);
    EXPECT_FALSE(form->Btnplay->isVisible());
    EXPECT_EQ(form->ComBoxOrder->currentIndex(), 0);
}

// Covers no settings file, an empty value, a value that is not a number and an out-of-range 9.
// Each must fall back to sequential order, with no prompt and with the box and menu showing that
// order.
TEST_F(PlayerWindowTest, FreshSettingsPlayTheFirstEntryWithoutAnError)
{
    for (const char* order : std::initializer_list<const char*> { nullptr, "", "abc", "9" }) {
        SCOPED_TRACE(order ? order : "no settings file");
        // The file is removed first, so a value written in the previous round cannot leak into
        // this one.
        QFile::remove(dir.filePath("other.ini"));
        SetConfigPathForTesting(dir.filePath("other.ini"));
        if (order)
            WriteConfig("Preview", "IsPlayOrder", order);
        qmtest::ScriptedPrompts prompts;
        movie.loaded.clear();
        auto form = makeWindow();
        form->show();
        EXPECT_TRUE(prompts.messages.empty());
        EXPECT_EQ(movie.loaded, QStringList { files[0] });
        EXPECT_TRUE(form->playback().PollRunning());
        EXPECT_EQ(form->LblProperties->text(), "Play Flash Files:  3");
        EXPECT_EQ(form->Lbltitle->text(), "Quillmoor");
        EXPECT_EQ(form->ComBoxOrder->currentIndex(), 0) << "the order that is used shows";
        EXPECT_TRUE(form->PlayorderisSequential1->isChecked());
    }
}

// The unreadable file is prepended, so it is the entry that first show tries. The message label
// covers the whole movie panel, the position text is empty, and both the label and Play hide once
// the skip timer moves on.
TEST_F(PlayerWindowTest, FileThatCannotBePlayedShowsItsReasonOnTheStage)
{
    const QString text = dir.filePath("readme.swf");
    qmtest::writeFile(text, "This is a text file with a movie's name.");
    files.prepend(text);
    movie.unloadable = { text };
    auto form = makeWindow();
    form->show();
    EXPECT_TRUE(form->LblStageMessage->isVisible());
    EXPECT_EQ(form->LblStageMessage->text(), "Not a Flash movie: readme.swf");
    EXPECT_EQ(form->LblStageMessage->geometry(), form->PnlFlash->rect());
    EXPECT_EQ(form->PnlPostion->text(), "");
    EXPECT_TRUE(form->Btnplay->isVisible());
    EXPECT_TRUE(qmtest::waitFor([&] { return movie.loaded.size() >= 2; }, 5000)) << "the list moves on";
    EXPECT_EQ(movie.loaded[1], files[1]);
    EXPECT_FALSE(form->LblStageMessage->isVisible());
    EXPECT_FALSE(form->Btnplay->isVisible());
}

// Focus must come back to FFlash after a movie starts, after a resize and after leaving full
// screen, even when another widget took it in between.
TEST_F(PlayerWindowTest, TheMovieHasTheKeyboardFocus)
{
    auto form = makeWindow();
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    EXPECT_TRUE(qmtest::waitFor([&] { return form->FFlash->hasFocus(); })) << "when a movie starts";
    form->kvListBox1->setFocus();
    form->resize(700, 520);
    EXPECT_TRUE(qmtest::waitFor([&] { return form->FFlash->hasFocus(); })) << "after a resize";
    form->SetFullScreen(true);
    form->kvListBox1->setFocus();
    form->SetFullScreen(false);
    EXPECT_TRUE(qmtest::waitFor([&] { return form->FFlash->hasFocus(); })) << "after full screen";
}

// The 60-character folder and 80-character name make a path far wider than the 610-pixel window.
// The label keeps the full text and tooltip but shows an ellipsis in the middle. The list item's
// tooltip is the file name only.
TEST_F(PlayerWindowTest, LongNamesAreCutInTheMiddleWithTheWholeTextAsTooltip)
{
    const QString folder = dir.filePath(QString(60, 'f'));
    QDir().mkpath(folder);
    const QString longName = QString(80, 'n') + "_the_end.swf";
    const QString path = folder + "/" + longName;
    qmtest::writeFile(path, movieHeader(300));
    files = QStringList { path };
    auto form = makeWindow();
    form->show();
    EXPECT_EQ(form->width(), 610) << "a long path never widens the window";
    EXPECT_EQ(form->LblFileName->text(), "          " + path);
    EXPECT_EQ(form->LblFileName->toolTip(), path);
    const QString shown = form->LblFileName->shownText();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("_the_end.swf")) << "the end of the name stays";
    EXPECT_EQ(form->kvListBox1->textElideMode(), Qt::ElideMiddle);
    EXPECT_EQ(form->kvListBox1->item(0)->toolTip(), longName);
}

// At 14 pt, adjustSize must widen the box past every item's text. A default window keeps at least
// 144 pixels and at least its size hint.
TEST_F(PlayerWindowTest, OrderBoxShowsItsWholeText)
{
    auto form = makeWindow();
    QFont big = form->font();
    big.setPointSize(14);
    form->ComBoxOrder->setFont(big);
    form->ComBoxOrder->adjustSize();
    const QFontMetrics metrics(big);
    for (int i = 0; i < form->ComBoxOrder->count(); ++i)
        EXPECT_GT(form->ComBoxOrder->width(), metrics.horizontalAdvance(form->ComBoxOrder->itemText(i)));
    auto plain = makeWindow();
    EXPECT_GE(plain->ComBoxOrder->width(), 144);
    EXPECT_GE(plain->ComBoxOrder->width(), plain->ComBoxOrder->sizeHint().width());
}

// Pause first, so a visible Play button can show the click restarting playback. A click at three
// quarters of the 300-frame bar targets about frame 225. The 180 to 270 bounds allow for the
// slider's margins.
TEST_F(PlayerWindowTest, ClickOnTheSeekBarTrackSeeksThere)
{
    auto form = makeWindow();
    form->show();
    form->BtnPause->OnClick();
    ASSERT_TRUE(form->Btnplay->isVisible());
    form->playback().UpdatePosition(); // the bar takes the movie's 300 frames
    ASSERT_EQ(form->RzTrackBarSwf->maximum(), 300);
    QSlider* bar = form->RzTrackBarSwf;
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() * 3 / 4, bar->height() / 2));
    EXPECT_GT(movie.frameNow, 180);
    EXPECT_LT(movie.frameNow, 270);
    EXPECT_TRUE(movie.playing);
    EXPECT_FALSE(form->Btnplay->isVisible()) << "the button shows the movie plays";
}

// Changing order from either the box or the menu writes IsPlayOrder and updates the other control,
// so exactly one menu order stays checked.
TEST_F(PlayerWindowTest, OrderBoxAndMenuStayInStep)
{
    auto form = makeWindow();
    form->show();
    form->ComBoxOrderChange(1);
    EXPECT_EQ(ReadConfig("Preview", "IsPlayOrder"), "1");
    EXPECT_TRUE(form->PlayorderisRandom1->isChecked());
    EXPECT_FALSE(form->PlayorderisSequential1->isChecked());
    form->PlayorderisSequential1Click(2);
    EXPECT_EQ(ReadConfig("Preview", "IsPlayOrder"), "2");
    EXPECT_EQ(form->ComBoxOrder->currentIndex(), 2);
    EXPECT_TRUE(form->PlayLoop1->isChecked());
    EXPECT_FALSE(form->PlayorderisRandom1->isChecked());
}

// kColorNone never reaches the hook, so only the second colour is recorded.
TEST_F(PlayerWindowTest, BackgroundColourNoneLeavesTheMovieAlone)
{
    auto form = makeWindow();
    form->BlkColorChange(TFrmPreviewFlash::kColorNone);
    form->BlkColorChange(0x0000FF);
    EXPECT_EQ(movie.backgrounds, QList<quint32> { 0x0000FF });
}

// Full screen hides the three panels, swaps which menu item is enabled and starts TimerPnl. A
// double click only enters full screen. Escape restores the earlier geometry and does nothing
// outside full screen.
TEST_F(PlayerWindowTest, FullScreenOnAndOff)
{
    auto form = makeWindow();
    form->show();
    const QRect before = form->geometry();
    QTest::mouseDClick(form->FFlash, Qt::LeftButton);
    EXPECT_TRUE(form->FullScreen());
    EXPECT_FALSE(form->PnlBottom->isVisible());
    EXPECT_FALSE(form->PnlTop->isVisible());
    EXPECT_FALSE(form->PnlRight->isVisible());
    EXPECT_FALSE(form->FullInScreen1->isEnabled());
    EXPECT_TRUE(form->MenuExitFull->isEnabled());
    EXPECT_TRUE(form->TimerPnl.isActive());

    QTest::mouseDClick(form->FFlash, Qt::LeftButton); // nothing in full screen
    EXPECT_TRUE(form->FullScreen());

    QTest::keyClick(form.get(), Qt::Key_Escape);
    EXPECT_TRUE(qmtest::waitFor([&] { return !form->FullScreen() && form->PnlBottom->isVisible(); }));
    EXPECT_EQ(form->geometry(), before);
    EXPECT_TRUE(form->isVisible()) << "Esc never closes the player";
    QTest::keyClick(form.get(), Qt::Key_Escape); // not in full screen: nothing changes
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->FullScreen());
}

// The bottom panel shows within 109 pixels of the screen's bottom edge: 1080 - 971 on the first
// screen and 1024 - 915 on the second. The right panel shows within 184 pixels of its right edge:
// 1920 - 1736, and 3200 - 3016 on the second. Cursor positions are global, so the second screen's
// offset counts.
TEST_F(PlayerWindowTest, PanelsSlideInNearTheBottomAndRightEdges)
{
    auto form = makeWindow();
    form->show();
    form->SetFullScreen(true);
    const QRect first(0, 0, 1920, 1080);
    const QRect second(1920, 0, 1280, 1024); // a second monitor right of the first
    const struct {
        QRect screen;
        QPoint cursor;
        bool bottom, right;
    } cases[] = { { first, { 500, 500 }, false, false }, { first, { 500, 971 }, true, false },
                  { first, { 500, 970 }, false, false }, { first, { 1736, 100 }, false, true },
                  { first, { 1735, 100 }, false, false }, { first, { 1900, 1070 }, true, true },
                  { second, { 2500, 500 }, false, false }, { second, { 2500, 915 }, true, false },
                  { second, { 2500, 914 }, false, false }, { second, { 3016, 100 }, false, true },
                  { second, { 3015, 100 }, false, false }, { second, { 3190, 1000 }, true, true } };
    for (const auto& c : cases) {
        form->ShowPanelsForCursor(c.cursor, c.screen);
        EXPECT_EQ(form->PnlBottom->isVisible(), c.bottom) << c.cursor.x() << "," << c.cursor.y();
        EXPECT_EQ(form->PnlRight->isVisible(), c.right) << c.cursor.x() << "," << c.cursor.y();
    }
}

// A stored IsMax of 1 opens the window in full screen once it is shown.
TEST_F(PlayerWindowTest, StoredMaximumOpensInFullScreen)
{
    WriteConfig("Preview", "IsMax", "1");
    auto form = makeWindow();
    form->show();
    EXPECT_TRUE(qmtest::waitFor([&] { return form->isFullScreen(); }));
}

// Maximizing the window is turned into full screen.
TEST_F(PlayerWindowTest, MaximizeButtonEntersFullScreen)
{
    auto form = makeWindow();
    form->show();
    form->setWindowState(Qt::WindowMaximized);
    EXPECT_TRUE(qmtest::waitFor([&] { return form->FullScreen(); }));
}

// frameNow starts at 15, inside the last nine of 20 frames, so the first poll arms the end timer.
// The next entry then loads and its row takes the playing image.
TEST_F(PlayerWindowTest, EndOfMovieMovesToTheNextEntry)
{
    movie.frames = 20;
    movie.frameNow = 15;
    auto form = makeWindow();
    form->show();
    EXPECT_TRUE(qmtest::waitFor([&] { return movie.loaded.size() >= 2; }));
    EXPECT_EQ(movie.loaded[1], files[1]);
    EXPECT_EQ(form->kvListBox1->ImageIndex(1), 1);
    EXPECT_EQ(form->kvListBox1->ImageIndex(0), 0);
}

// The inner scope destroys the window before the checks. Closing must show the hidden toolbar
// again and delete temp.bmp from the temp directory.
TEST_F(PlayerWindowTest, ClosingShowsTheToolbarAndRemovesTheCapture)
{
    QWidget toolbar;
    qmtest::writeFile(GetTempDir() + "temp.bmp", "x");
    {
        auto form = makeWindow(&toolbar);
        form->show();
        toolbar.hide();
    }
    EXPECT_TRUE(toolbar.isVisible());
    EXPECT_FALSE(QFile::exists(GetTempDir() + "temp.bmp"));
}

// Checking row 1 in the list box reaches the playlist entry only after events run, hence the wait.
// Action 3 then removes the checked b.swf, so c.swf moves to row 1 and the count label drops to 2.
TEST_F(PlayerWindowTest, RemovingCheckedEntriesFromTheListMenu)
{
    auto form = makeWindow();
    form->show();
    form->kvListBox1->SetState(1, TkvListBox::StateChecked);
    EXPECT_TRUE(qmtest::waitFor([&] { return form->playlist().entry(1).check == Playlist::Checked; }));
    form->PopupMenuList->actions()[3]->trigger(); // "Remove the select file"
    EXPECT_EQ(form->kvListBox1->count(), 2);
    EXPECT_EQ(form->LblProperties->text(), "Play Flash Files:  2");
    EXPECT_EQ(form->kvListBox1->item(1)->text(), "c.swf");
}

} // namespace

// The real engine behind the window: a file the engine cannot play says so on the stage
// and the next entry plays; a short movie stays.
TEST(PlayerWindowEngine, UnplayableFileIsFollowedByTheNextEntry)
{
    // Uses the real engine from CreateFlashMovie on a picture file and two corpus movies. The
    // second movie has 3 frames, so after the skip it must stay current through the 400 ms wait.
    // The config path is reset only after the inner scope has destroyed the window.
    QTemporaryDir dir;
    SetConfigPathForTesting(dir.filePath("config.ini"));
    const QString notMovie = dir.filePath("picture.swf");
    qmtest::writeFile(notMovie, QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(64, '\0'));
    const QString visual = qmtest::corpusDir() + "/conformance/visual/";
    const QStringList movies { notMovie, visual + "from_gnash__misc-ming.all__shape_test/test.swf",
                               visual + "avm1__mcl_target_png/test.swf" };
    {
        TFrmPreviewFlash form(CreateFlashMovie);
        form.playlist().Fill(movies);
        form.show();
        EXPECT_EQ(form.LblStageMessage->text(), "Not a Flash movie: picture.swf");
        EXPECT_TRUE(qmtest::waitFor([&] { return form.playback().CurrentFile() == movies[1]; }, 5000));
        EXPECT_TRUE(form.LblStageMessage->isHidden());
        EXPECT_EQ(form.playback().FrameCount(), 3);
        EXPECT_EQ(form.kvListBox1->ImageIndex(1), 1);
        QTest::qWait(400);
        EXPECT_EQ(form.playback().CurrentFile(), movies[1]) << "a three-frame movie stays";
    }
    SetConfigPathForTesting({});
}
