// The toolbar window driven offscreen: its menus, hints and buttons, where it stands, what
// it plays from dialogs, drops, the command line and folders, and the commands that open
// other windows. The player is a recording hook here.
#include "app/Startup.h"
#include "app/SwfFiles.h"
#include "app/UnitMain.h"
#include "control/ImgList.h"
#include "control/KvSkinForm.h"
#include "control/kvImgBtn.h"
#include "shared/DesktopShell.h"
#include "shared/Errors.h"
#include "shared/IniFile.h"
#include "shared/Share.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

using qmtest::RecordingShell;

// Processes events until `done` holds (or a generous limit passes).
template <typename F>
bool waitUntil(F done)
{
    // Events are processed in 20 ms slices for at most 10 s. `done` is asked once more at the end,
    // so a condition met on the last pass still counts.
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Each test gets its own settings file and install record in a fresh temporary folder. The tests
// queue dialog answers in `prompts` and read the messages shown from it, and `shell` keeps what
// was opened.
class ToolbarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        configPath = dir.filePath("config.ini");
        SetConfigPathForTesting(configPath);
        SetInstallRecordPath(dir.filePath("no-install.ini"));
        // Clearing the hooks before and after each test keeps a player or dialog hook from one
        // test out of the next. Without hooks, the commands that need them stay disabled, as the
        // enabled-state test checks.
        FrmMainHooks() = {};
    }
    void TearDown() override
    {
        FrmMainHooks() = {};
        SetConfigPathForTesting(QString());
        SetInstallRecordPath(QString());
    }

    // A player that records what it was given and whether the toolbar was hidden meanwhile.
    void installPlayer()
    {
        FrmMainHooks().playFiles = [this](const QStringList& paths) {
            played.push_back(paths);
            // FrmMain points to the live toolbar, so this records whether the toolbar was hidden
            // while the player ran.
            toolbarHiddenWhilePlaying.push_back(FrmMain && !FrmMain->isVisible());
        };
    }

    QString makeFolder(const QString& name, const QStringList& files)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(QDir().mkpath(path));
        for (const QString& f : files)
            qmtest::writeFile(path + "/" + f, "FWS");
        return path;
    }

    QTemporaryDir dir;
    QString configPath;
    qmtest::ScriptedPrompts prompts;
    RecordingShell shell;
    std::vector<QStringList> played;
    std::vector<bool> toolbarHiddenWhilePlaying;
};

struct MenuRow {
    const char* name;
    const char* caption; // "-" for a separator
    // The image is an index into LstImgMenu, and expectMenu checks it against both the ImageIndex
    // property and the icon's pixels.
    int image;           // -1: none
};

// Checks the count, then each action's object name, separator state, caption and icon, in order.
// Icons are compared as ARGB32 images so that pixmap formats do not matter. It reads LstImgMenu
// through FrmMain, so a toolbar must exist.
void expectMenu(QMenu* menu, const std::vector<MenuRow>& rows)
{
    const QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), int(rows.size())) << menu->objectName().toStdString();
    for (int i = 0; i < items.size(); ++i) {
        const MenuRow& row = rows[size_t(i)];
        QAction* item = items[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(item->objectName(), QLatin1String(row.name));
        if (QLatin1String(row.caption) == QLatin1String("-")) {
            EXPECT_TRUE(item->isSeparator());
            continue;
        }
        EXPECT_FALSE(item->isSeparator());
        EXPECT_EQ(item->text(), QString::fromUtf8(row.caption));
        if (row.image < 0) {
            EXPECT_TRUE(item->icon().isNull());
        } else {
            ASSERT_FALSE(item->icon().isNull());
            EXPECT_EQ(item->property("ImageIndex").toInt(), row.image);
            EXPECT_EQ(item->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32),
                      FrmMain->LstImgMenu->Pixmap(row.image).toImage().convertToFormat(QImage::Format_ARGB32));
        }
    }
}

// Collects the enabled state of every non-separator action in the five menus, keyed by object
// name. Submenu entries are included through their menu actions.
std::map<QString, bool> enabledStates(const TFrmMain& w)
{
    std::map<QString, bool> states;
    for (QMenu* menu : { w.PopupMenu1, w.MenuFavorite, w.PopupMenuCapture, w.PopupMenuOpen, w.PopupMenuFavorite }) {
        for (QAction* item : menu->actions()) {
            if (!item->isSeparator())
                states[item->objectName()] = item->isEnabled();
        }
    }
    return states;
}

} // namespace

TEST_F(ToolbarTest, MenusHaveTheirCaptionsOrderSeparatorsAndIcons)
{
    qmtest::writeFile(configPath, "[Preview]\nFavoriteDir=/films\n");
    TFrmMain w(QStringList {});
    EXPECT_EQ(w.LstImgMenu->Count(), 26);
    // Object names and captions are checked separately, as the names do not follow the captions.
    expectMenu(w.PopupMenu1, {
        { "About1", "Capture Flash from Web page", 9 },
        { "Openswffilesfrom1", "Capture Temporary Internet Flash Files", 5 },
        { "OpenSwffiles1", "Open Flash Files from folder", 4 },
        { "Opendownloadfolder1", "Open download folder", -1 },
        { "MenuFavorite", "Favorite", 15 },
        { "Open1", "-", -1 },
        { "Create1", "Make Flash Screensaver(.scr)", 12 },
        { "MakeFlash1", "Aggregate Flash Files(.exe)", 11 },
        { "MakeFlashhtml1", "Make Flash Webpage(.htm)", 13 },
        { "N1", "-", -1 },
        { "HideMe1", "Minimized", -1 },
        { "N2", "-", -1 },
        { "Settingoptions1", "Setting options", 17 },
        { "N3", "-", -1 },
        { "Help1", "Help", -1 },
        { "HomePage1", "Home Page", 7 },
        { "N4", "-", -1 },
        { "About2", "About", -1 },
        { "Close1", "Close", 16 },
    });
    expectMenu(w.MenuFavorite, {
        { "OpenFavoriteFolder1", "Open Favorite Folder:/films", 23 },
        { "SelectFavoriteFolder1", "Select Favorite Folder", -1 },
    });
    expectMenu(w.PopupMenuCapture, {
        { "CaptureFlashfromWebpage1", "Capture Flash from Web page", 9 },
        { "CaptureTemporaryInternetFlashFiles1", "Capture Temporary Internet Flash Files", 5 },
    });
    // This menu's caption has two spaces, unlike the entry in PopupMenu1, and the test pins it
    // exactly.
    expectMenu(w.PopupMenuOpen, {
        { "OpenSwfFiles2", "Open Flash Files from folder", 4 },
        { "Opendownloadfolder2", "Open download  folder", -1 },
    });
    expectMenu(w.PopupMenuFavorite, {
        { "OpenFavoriteFolder2", "Open Favorite Folder:/films", 23 },
        { "SelectFavoriteFolder2", "Select Favorite Folder", -1 },
    });
    // The "Open download folder" row of PopupMenu1 is the submenu's own action, so the recent
    // folders hang below it.
    EXPECT_EQ(w.Opendownloadfolder1->menuAction(), w.PopupMenu1->actions()[3]);
    // These Tag values are the kinds passed to the media hook: Create1 0, MakeFlash1 1,
    // MakeFlashhtml1 2.
    EXPECT_EQ(w.Create1->property("Tag").toInt(), 0);
    EXPECT_EQ(w.MakeFlash1->property("Tag").toInt(), 1);
    EXPECT_EQ(w.MakeFlashhtml1->property("Tag").toInt(), 2);
}

TEST_F(ToolbarTest, CommandsOfMissingWindowsAreDisabledUntilTheirWindowExists)
{
    const QStringList needPlayer { "OpenSwffiles1", "OpenSwfFiles2", "OpenFavoriteFolder1", "OpenFavoriteFolder2" };
    const QStringList needWebInput { "About1", "CaptureFlashfromWebpage1" };
    const QStringList needFinder { "Openswffilesfrom1", "CaptureTemporaryInternetFlashFiles1" };
    const QStringList needBuilder { "Create1", "MakeFlash1", "MakeFlashhtml1" };

    TFrmMain w(QStringList {});
    for (const auto& [name, enabled] : enabledStates(w)) {
        const bool waits = needPlayer.contains(name) || needWebInput.contains(name) || needFinder.contains(name)
            || needBuilder.contains(name);
        EXPECT_EQ(enabled, !waits) << name.toStdString();
    }

    // The player alone: the finder stays off, its files could not be played otherwise.
    installPlayer();
    w.UpdateCommands();
    for (const auto& [name, enabled] : enabledStates(w))
        EXPECT_EQ(enabled, !(needWebInput.contains(name) || needFinder.contains(name) || needBuilder.contains(name)))
            << name.toStdString();

    FrmMainHooks().webInput = [] {};
    FrmMainHooks().tempInteger = [](QStringList&) {};
    FrmMainHooks().media = [](int) {};
    // Opening the menu re-reads the hooks, so hooks installed after construction take effect
    // without calling UpdateCommands.
    emit w.PopupMenu1->aboutToShow(); // the menu looks again when it opens
    for (const auto& [name, enabled] : enabledStates(w))
        EXPECT_TRUE(enabled) << name.toStdString();
}

TEST_F(ToolbarTest, ShapedStayOnTopWindowWithFourButtonsAndHints)
{
    TFrmMain w(QStringList {});
    EXPECT_EQ(FrmMain, &w);
    EXPECT_EQ(w.size(), QSize(100, 70));
    EXPECT_EQ(w.windowTitle(), "Quillmoor");
    EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(w.acceptDrops());
    EXPECT_EQ(w.KvSkinForm1->Glyph().size(), QSize(100, 70));
    EXPECT_EQ(w.KvSkinForm1->TransparentColor(), QColor(Qt::black));
    // The window's shape is the skin picture with its black pixels cut away.
    EXPECT_EQ(w.mask(), BuildSkinRegion(w.KvSkinForm1->Glyph(), Qt::black));
    EXPECT_FALSE(w.mask().contains(QPoint(0, 0))) << "the black corner is cut away";
    EXPECT_EQ(w.KvSkinForm1->PopupMenu(), w.PopupMenu1);

    struct Row {
        TKvImgBtn* button;
        QRect bounds;
        const char* picture;
        const char* hint;
    };
    // The hints are pinned verbatim, including the trailing space of the first one.
    const Row rows[] = {
        { w.BtnDownload, QRect(12, 6, 16, 16), "download", "Capture Flash " },
        { w.BtnOpen, QRect(31, 6, 18, 16), "open", "Open Swf Files..." },
        { w.BtnShouchang, QRect(53, 6, 16, 16), "favorite", "Open Favorite Folder" },
        { w.BtnExit, QRect(72, 6, 16, 16), "exit", "Close" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.picture);
        EXPECT_EQ(row.button->geometry(), row.bounds);
        EXPECT_EQ(row.button->toolTip(), QLatin1String(row.hint));
        EXPECT_EQ(row.button->PopupMenu(), w.PopupMenu1);
        // Each button takes three pictures from the resources, named
        // `:/art/btn/<picture>-idle.png`, `-up.png` and `-down.png`.
        const QString base = QStringLiteral(":/art/btn/%1-").arg(QLatin1String(row.picture));
        EXPECT_EQ(row.button->PicIdle().toImage(), QPixmap(base + "idle.png").toImage());
        EXPECT_EQ(row.button->PicUp().toImage(), QPixmap(base + "up.png").toImage());
        EXPECT_EQ(row.button->PicDown().toImage(), QPixmap(base + "down.png").toImage());
        EXPECT_FALSE(row.button->PicDown().isNull());
    }
    EXPECT_EQ(w.KvSkinForm1->toolTip(), "Drag and drop Flash files or folder hear. \nRight click to view menu.");
}

TEST_F(ToolbarTest, DefaultPlaceIsThirtyPixelsFromTopAndRight)
{
    // The default x is the screen's right edge minus the width minus 30: 1024 − 100 − 30 = 894,
    // and on a 1920 screen 1790. The top is always 30.
    EXPECT_EQ(DefaultToolbarPosition(QRect(0, 0, 1024, 768), 100), QPoint(894, 30));
    EXPECT_EQ(LoadPosition(QRect(0, 0, 1024, 768), 100), QPoint(894, 30)) << "nothing stored";
    EXPECT_EQ(LoadPosition(QRect(0, 0, 1920, 1080), 100), QPoint(1790, 30));

    qmtest::writeFile(configPath, "[App]\nLeft=12\nTop=-4\n");
    // A stored place is returned even when it lies partly off the screen. Pulling it back is the
    // job of KeepOnScreens.
    EXPECT_EQ(LoadPosition(QRect(0, 0, 1024, 768), 100), QPoint(12, -4));
    qmtest::writeFile(configPath, "[App]\nLeft=\nTop=500\n");
    // One empty coordinate drops the whole stored place, even though Top is valid.
    EXPECT_EQ(LoadPosition(QRect(0, 0, 1024, 768), 100), QPoint(894, 30)) << "an empty Left is no place";
}

// What a fresh or damaged settings file gives at start: never an error box, always a place.
TEST_F(ToolbarTest, FreshOrDamagedSettingsStartWithoutAnError)
{
    struct Row {
        const char* name;
        QByteArray settings;
        QPoint place;         // on a 1024 × 768 screen
        QStringList folders;  // "Open download folder"
    };
    const QPoint fallback(894, 30);
    const Row rows[] = {
        { "no settings file", "", fallback, {} },
        { "empty sections", "[App]\n[Finished]\n", fallback, {} },
        { "stored place", "[App]\nLeft= 12 \nTop=40\n", QPoint(12, 40), {} },
        { "left not a number", "[App]\nLeft=abc\nTop=5\n", fallback, {} },
        { "top not a number", "[App]\nLeft=5\nTop=5px\n", fallback, {} },
        { "top missing", "[App]\nLeft=5\n", fallback, {} },
        { "place too large for an integer", "[App]\nLeft=99999999999\nTop=1\n", fallback, {} },
        { "count not a number", "[Finished]\nNumber=five\nItem0=/a\n", fallback, {} },
        { "count with blanks", "[Finished]\nNumber= 2 \nItem0=/a\nItem1=/b\n", fallback, { "/a", "/b" } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from no file at all; a row with empty settings keeps it that way.
        QFile::remove(configPath);
        if (!row.settings.isEmpty())
            qmtest::writeFile(configPath, row.settings);
        EXPECT_EQ(LoadPosition(QRect(0, 0, 1024, 768), 100), row.place);
        EXPECT_EQ(LoadDownloadFolders(), row.folders);
        {
            TFrmMain w(QStringList {});
            w.show();
        }
        // The message text is built only when the expectation fails, so reading element 0 happens
        // only when there is one.
        EXPECT_TRUE(prompts.messages.empty()) << prompts.messages[0].text.toStdString();
    }
}

TEST_F(ToolbarTest, PlaceOffEveryScreenIsPulledBackWhole)
{
    const QList<QRect> one { QRect(0, 0, 1024, 768) };
    const QList<QRect> two { QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024) };
    const struct {
        const char* name;
        QList<QRect> screens;
        QPoint stored;
        QPoint placed;
    } cases[] = {
        { "fully on the screen", one, QPoint(500, 300), QPoint(500, 300) },
        { "corner of the screen", one, QPoint(924, 698), QPoint(924, 698) },
        { "partly off the right edge", one, QPoint(1000, 300), QPoint(924, 300) },
        { "far off to the left and above", one, QPoint(-5000, -300), QPoint(0, 0) },
        { "monitor removed (was right of the screen)", one, QPoint(2500, 400), QPoint(924, 400) },
        { "below everything", one, QPoint(100, 5000), QPoint(100, 698) },
        { "on the second monitor", two, QPoint(2500, 900), QPoint(2500, 900) },
        { "across both monitors, mostly the second", two, QPoint(1880, 100), QPoint(1920, 100) },
        { "across both monitors, mostly the first", two, QPoint(1850, 100), QPoint(1820, 100) },
        { "below the smaller second monitor", two, QPoint(2500, 1050), QPoint(2500, 954) },
        { "no screens known", {}, QPoint(-9000, 9000), QPoint(-9000, 9000) },
    };
    for (const auto& c : cases) {
        // The toolbar is 100 × 70. Partly off the right edge: x = 1024 − 100 = 924. Below
        // everything: y = 768 − 70 = 698. Across two monitors, it goes to the one it overlaps
        // more: at 1880 it has 80 pixels on the second, so x = 1920; at 1850 it has 70 on the
        // first, so x = 1920 − 100 = 1820. With no screens known, the place is kept as it is.
        EXPECT_EQ(KeepOnScreens(QRect(c.stored, QSize(100, 70)), c.screens), c.placed) << c.name;
    }
}

// Each show() returns the toolbar to the stored place, dropping moves made while it lived. Only
// destruction writes the place, and it also resets FrmMain to null.
TEST_F(ToolbarTest, EveryShowingGoesToTheStoredPlaceAndOnlyDestructionStoresIt)
{
    qmtest::writeFile(configPath, "[App]\nFlag=1\nLeft=40\nTop=50\n");
    {
        TFrmMain w(QStringList {});
        w.show();
        EXPECT_EQ(w.pos(), QPoint(40, 50));
        w.move(300, 200);
        w.hide();
        EXPECT_EQ(ReadConfig("App", "Left"), "40") << "nothing is written while the toolbar lives";
        w.show();
        EXPECT_EQ(w.pos(), QPoint(40, 50)) << "back to the stored place";
        w.move(310, 210);
        EXPECT_EQ(ReadConfig("App", "Left"), "40");
        EXPECT_EQ(ReadConfig("App", "Top"), "50");
    }
    EXPECT_EQ(ReadConfig("App", "Left"), "310");
    EXPECT_EQ(ReadConfig("App", "Top"), "210");
    EXPECT_EQ(FrmMain, nullptr);
}

TEST_F(ToolbarTest, StoredPlaceThatIsNoNumberStillOpensTheCommandLine)
{
    qmtest::writeFile(configPath, "[App]\nLeft=left\nTop=1\n");
    installPlayer();
    TFrmMain w(QStringList { dir.filePath("a.swf") });
    w.show();
    EXPECT_TRUE(prompts.messages.empty());
    // A Left that is not a number must not stop the command-line file: the parameter is kept and
    // its timer starts on showing.
    EXPECT_EQ(w.FParamFile, dir.filePath("a.swf"));
    EXPECT_TRUE(w.TimerParam.isActive());
}

TEST_F(ToolbarTest, UnwritablePositionIsReportedWhenTheToolbarGoes)
{
    auto w = std::make_unique<TFrmMain>(QStringList {});
    // A folder at the settings path makes the write at destruction fail, which gives exactly one
    // message.
    QDir().mkdir(configPath); // the settings file cannot be written now
    w.reset();
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, "Unable to write to " + configPath);
}

TEST_F(ToolbarTest, RecentSaveFoldersAreBuiltOnceAtCreation)
{
    struct Row {
        const char* name;
        QByteArray settings;
        QStringList folders;
    };
    const Row rows[] = {
        { "no number", "[Finished]\nItem0=/a\n", {} },
        { "empty number", "[Finished]\nNumber=\nItem0=/a\n", {} },
        { "empty items skipped", "[Finished]\nNumber=3\nItem0=/a\nItem1=\nItem2=/c & d\nItem3=/d\n", { "/a", "/c & d" } },
        { "zero", "[Finished]\nNumber=0\nItem0=/a\n", {} },
        { "negative", "[Finished]\nNumber=-2\nItem0=/a\n", {} },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        qmtest::writeFile(configPath, row.settings);
        TFrmMain w(QStringList {});
        for (QMenu* menu : { w.Opendownloadfolder1, w.Opendownloadfolder2 }) {
            QStringList captions, hints;
            for (QAction* item : menu->actions()) {
                captions << item->text();
                hints << item->toolTip();
            }
            EXPECT_EQ(hints, row.folders);
            QStringList shown;
            for (QString c : captions)
                shown << c.replace("&&", "&");
            EXPECT_EQ(shown, row.folders) << "a folder's & is a character, not a shortcut mark";
        }
        // Folders saved later in the run appear at the next start only.
        UpdateRecentFolders(configPath, "/new");
        w.UpdateCommands();
        EXPECT_EQ(w.Opendownloadfolder1->actions().size(), row.folders.size());
    }
}

TEST_F(ToolbarTest, RecentFolderCountThatIsNoNumberListsNoFolders)
{
    qmtest::writeFile(configPath, "[Finished]\nNumber=many\nItem0=/a\n");
    TFrmMain w(QStringList {});
    EXPECT_TRUE(w.Opendownloadfolder1->actions().isEmpty());
    EXPECT_EQ(FrmMain, &w);
}

TEST_F(ToolbarTest, HugeRecentFolderCountIsReadOnlyUpToTheLimit)
{
    qmtest::writeFile(configPath, "[Finished]\nNumber=2000000000\nItem0=/a\nItem99=/z\nItem100=/beyond\n");
    const QStringList folders = LoadDownloadFolders();
    // Item99 is read but Item100 is not, so a huge count reads at most Item0 to Item99.
    EXPECT_EQ(folders, (QStringList { "/a", "/z" }));
}

TEST_F(ToolbarTest, RecentFolderEntryPlaysItsMovies)
{
    const QString folder = makeFolder("saved", { "one.swf", "notes.txt" });
    const QString empty = makeFolder("empty", { "notes.txt" });
    qmtest::writeFile(configPath, QStringLiteral("[Finished]\nNumber=3\nItem0=%1\nItem1=%2\nItem2=%3\n")
                                      .arg(folder, empty, dir.filePath("gone"))
                                      .toUtf8());
    installPlayer();
    TFrmMain w(QStringList {});
    w.UpdateCommands();
    // Every stored entry gets an enabled item, even a missing folder. Triggering a missing folder
    // or one without movies plays nothing, and no message is expected from either.
    ASSERT_EQ(w.Opendownloadfolder2->actions().size(), 3);
    for (QAction* item : w.Opendownloadfolder2->actions())
        EXPECT_TRUE(item->isEnabled());
    w.Opendownloadfolder2->actions()[2]->trigger(); // missing folder
    w.Opendownloadfolder2->actions()[1]->trigger(); // no movies
    EXPECT_TRUE(played.empty());
    // Both submenus list the same folders. Only the folder's .swf files are played; notes.txt is
    // left out.
    w.Opendownloadfolder1->actions()[0]->trigger();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0], (QStringList { folder + "/one.swf" }));
}

TEST_F(ToolbarTest, FavoriteFolderIsPlayedChosenAndShownInTheCaptions)
{
    const QString favorite = makeFolder("fav", { "b.swf" });
    installPlayer();
    TFrmMain w(QStringList {});
    EXPECT_EQ(w.OpenFavoriteFolder1->text(), "Open Favorite Folder:");

    // With no folder stored, the caption ends at the colon and opening plays nothing.
    w.OpenFavoriteFolder2->trigger(); // none stored
    EXPECT_TRUE(played.empty());

    // An empty choice stands for a cancelled dialog and leaves FavoriteDir empty.
    prompts.folderChoices.push_back(QString()); // cancelled
    w.SelectFavoriteFolder1->trigger();
    EXPECT_EQ(ReadConfig("Preview", "FavoriteDir"), "");

    prompts.folderChoices.push_back(favorite);
    w.SelectFavoriteFolder2->trigger();
    EXPECT_EQ(ReadConfig("Preview", "FavoriteDir"), favorite);
    EXPECT_EQ(w.OpenFavoriteFolder1->text(), "Open Favorite Folder:" + favorite);
    EXPECT_EQ(w.OpenFavoriteFolder2->text(), "Open Favorite Folder:" + favorite);

    w.OpenFavoriteFolder1->trigger();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0], QStringList { favorite + "/b.swf" });
    EXPECT_TRUE(toolbarHiddenWhilePlaying[0]);

    // Chosen elsewhere (the Options dialog): used at once, the captions stay.
    const QString other = makeFolder("other", { "c.SWF" });
    // Opening reads FavoriteDir from the settings at each trigger, while the captions change only
    // through the Select commands. The upper-case .SWF still matches.
    WriteConfig("Preview", "FavoriteDir", other);
    w.OpenFavoriteFolder2->trigger();
    ASSERT_EQ(played.size(), 2u);
    EXPECT_EQ(played[1], QStringList { other + "/c.SWF" });
    EXPECT_EQ(w.OpenFavoriteFolder2->text(), "Open Favorite Folder:" + favorite);
}

TEST_F(ToolbarTest, RefusedFavoriteWriteIsReported)
{
    TFrmMain w(QStringList {});
    QDir().mkdir(configPath);
    prompts.folderChoices.push_back(dir.path());
    w.SelectFavoriteFolder2->trigger();
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, "Unable to write to " + configPath);
    // After a refused write the caption keeps its old text. The folder at the settings path is
    // then removed again.
    EXPECT_EQ(w.OpenFavoriteFolder2->text(), "Open Favorite Folder:");
    QDir().rmdir(configPath);
}

TEST_F(ToolbarTest, RoundPlayButtonPlaysTheLastPlaylistOrOpensTheDialog)
{
    installPlayer();
    TFrmMain w(QStringList {});
    w.show();
    // kPlayButtonBounds fixes where the round button stands, and its mask keeps the circle: the
    // centre point is inside it and the corner is not.
    EXPECT_EQ(w.BtnPlay->geometry(), TFrmMain::kPlayButtonBounds);
    EXPECT_FALSE(w.BtnPlay->toolTip().isEmpty());
    // The circle of the picture, not its corners.
    EXPECT_TRUE(w.BtnPlay->mask().contains(QPoint(12, 12)));
    EXPECT_FALSE(w.BtnPlay->mask().contains(QPoint(1, 1)));

    // Nothing played yet: the open dialog, and what it gives plays.
    const QStringList chosen { "/m/b.swf", "/m/a.swf" };
    prompts.fileChoices.push_back(chosen);
    // With nothing played yet, a click consumes one dialog answer and plays it. The second click
    // replays the same list, and the empty queue shows that no second dialog was needed.
    QTest::mouseClick(w.BtnPlay, Qt::LeftButton, {}, QPoint(12, 12));
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0], chosen);
    // Now the same playlist again, without a dialog.
    QTest::mouseClick(w.BtnPlay, Qt::LeftButton, {}, QPoint(12, 12));
    ASSERT_EQ(played.size(), 2u);
    EXPECT_EQ(played[1], chosen);
    EXPECT_TRUE(prompts.fileChoices.empty());
}

TEST_F(ToolbarTest, OpenDialogFilesArePlayedInTheDialogsOrder)
{
    installPlayer();
    TFrmMain w(QStringList {});
    w.show();
    // The order z, a, Q is kept as the dialog gave it, without sorting. The toolbar is hidden
    // while playing and shown again afterwards.
    const QStringList chosen { "/m/z.swf", "/m/a.swf", "/m/Q.swf" };
    prompts.fileChoices.push_back(chosen);
    w.OpenSwfFiles2->trigger();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0], chosen);
    EXPECT_TRUE(toolbarHiddenWhilePlaying[0]);
    EXPECT_TRUE(w.isVisible()) << "the toolbar is back when the player has closed";

    w.OpenSwffiles1->trigger(); // cancelled: nothing
    EXPECT_EQ(played.size(), 1u);
}

TEST_F(ToolbarTest, ToolbarComesBackEvenWhenThePlayerFails)
{
    // A throwing player must not leave the toolbar hidden. The exception's text becomes the one
    // message shown.
    FrmMainHooks().playFiles = [](const QStringList&) { throw EFOpenError("player failed"); };
    TFrmMain w(QStringList {});
    w.show();
    prompts.fileChoices.push_back({ "/m/a.swf" });
    w.OpenSwfFiles2->trigger();
    EXPECT_TRUE(w.isVisible());
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, "player failed");
}

TEST_F(ToolbarTest, WithoutThePlayerNothingIsPlayed)
{
    TFrmMain w(QStringList {});
    w.show();
    prompts.fileChoices.push_back({ "/m/a.swf" });
    // Without a player hook, the open command does not consume the queued dialog answer, and
    // PlayFiles leaves the toolbar visible.
    w.OpenSwfFiles2Click();
    w.PlayFiles({ "/m/a.swf" });
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(prompts.fileChoices.size(), 1u) << "no dialog for a command that cannot play";
}

TEST_F(ToolbarTest, DroppedFilesAndFoldersArePlayedInDropOrder)
{
    const QString clips = makeFolder("clips", { "x.swf", "y.Swf", "z.SWF", "readme.txt" });
    const QString dotted = makeFolder("a.b", { "w.swf" });
    QStringList clipFiles;
    // The expected list for a dropped folder uses GetSwfFiles itself, so it follows that
    // function's order and matches extensions without regard to case.
    GetSwfFiles(clips, clipFiles);
    ASSERT_EQ(clipFiles.size(), 3);

    // A path far longer than the old 179-character cut arrives whole.
    QString longFolder = dir.path();
    while (longFolder.size() < 300)
        longFolder += "/a-rather-long-folder-name";
    const QString longFile = longFolder + "/Cartoon With Spaces.swf";

    struct Row {
        const char* name;
        QStringList dropped;
        QStringList expected;
    };
    // Dropped items expand in drop order, a folder into its movies. A folder whose name holds a
    // dot contributes nothing here, and neither do non-.swf or missing files.
    const Row rows[] = {
        { "two files and a folder", { dir.filePath("one.swf"), clips, dir.filePath("TWO.SWF") },
          QStringList { dir.filePath("one.swf") } + clipFiles + QStringList { dir.filePath("TWO.SWF") } },
        { "folder with a dot", { dotted }, {} },
        { "other files", { dir.filePath("notes.txt"), dir.filePath("missing") }, {} },
        { "upper-case extension", { dir.filePath("MOVIE.SWF") }, { dir.filePath("MOVIE.SWF") } },
        { "long path", { longFile }, { longFile } },
    };
    installPlayer();
    TFrmMain w(QStringList {});
    w.show();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        played.clear();
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& p : row.dropped)
            urls << QUrl::fromLocalFile(p);
        // A URL that is not a local file is added to every drop and must be skipped.
        urls << QUrl("https://example.org/web.swf"); // not a file: ignored
        data.setUrls(urls);
        ASSERT_TRUE(data.hasFormat("text/uri-list"));

        QDragEnterEvent enter(QPoint(50, 35), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&w, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(50, 35), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&w, &drop);
        // Playing is deferred until after the drop event returns. The test then runs the event
        // loop: a single pass for an empty result, or waitUntil otherwise.
        EXPECT_TRUE(played.empty()) << "the player opens after the drop has finished";
        if (row.expected.isEmpty()) {
            QCoreApplication::processEvents();
            EXPECT_TRUE(played.empty());
        } else {
            ASSERT_TRUE(waitUntil([&] { return !played.empty(); }));
            EXPECT_EQ(played[0], row.expected);
        }
    }
}

TEST_F(ToolbarTest, DropsAreRefusedWhileThereIsNoPlayer)
{
    TFrmMain w(QStringList {});
    QMimeData data;
    data.setUrls({ QUrl::fromLocalFile("/m/a.swf") });
    QDragEnterEvent enter(QPoint(50, 35), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Events are built already accepted, so the test clears the flag to see the toolbar's own
    // refusal.
    enter.setAccepted(false);
    QCoreApplication::sendEvent(&w, &enter);
    EXPECT_FALSE(enter.isAccepted());
}

TEST_F(ToolbarTest, CommandLineFileKeepsItsCaseAndPlaysOnce)
{
    installPlayer();
    const QString movie = dir.filePath("Movies/Cat.SWF"); // need not exist
    // Only the first argument is used, and its case is kept. The timer starts on showing, not in
    // the constructor.
    TFrmMain w(QStringList { movie, "/ignored/second.swf" });
    EXPECT_FALSE(w.TimerParam.isActive());
    w.show();
    EXPECT_EQ(w.FParamFile, movie);
    EXPECT_TRUE(w.TimerParam.isActive());
    EXPECT_EQ(w.TimerParam.interval(), 100);
    EXPECT_TRUE(played.empty()) << "the file is played from the timer, not from the showing";

    ASSERT_TRUE(waitUntil([&] { return !played.empty(); }));
    EXPECT_FALSE(w.TimerParam.isActive());
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0], QStringList { movie });
    EXPECT_TRUE(w.isVisible());

    // Showings after the player closed do not open the parameter again.
    w.hide();
    w.show();
    EXPECT_FALSE(w.TimerParam.isActive());
    EXPECT_EQ(played.size(), 1u);
}

TEST_F(ToolbarTest, CommandLineFolderPlaysItsMovies)
{
    const QString folder = makeFolder("My Films", { "Intro.swf", "b.txt" });
    installPlayer();
    TFrmMain w(QStringList { folder });
    w.show();
    // The timer slot is called directly instead of waiting for the 100 ms timer.
    w.TimerParamTimer();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0], QStringList { folder + "/Intro.swf" });

    EXPECT_EQ(ParamFiles(dir.filePath("NoSuchFolder")), QStringList());
    EXPECT_EQ(ParamFiles(""), QStringList());
    // ParamFiles treats a name holding .swf anywhere as a file, even a folder-like one, and it
    // returns nothing for a missing folder or an empty string.
    EXPECT_EQ(ParamFiles("/x/Upper.Swf.Folder"), QStringList { "/x/Upper.Swf.Folder" })
        << "a name that holds .swf anywhere is taken as a file";
}

TEST_F(ToolbarTest, RelativeParameterIsTakenFromTheWorkingFolder)
{
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const QStringList files = ParamFiles("Cat.swf");
    // The working folder is restored before the check, so a failing expectation does not leave it
    // changed for later tests.
    QDir::setCurrent(previous);
    EXPECT_EQ(files, QStringList { QFileInfo(dir.path() + "/Cat.swf").absoluteFilePath() });
}

TEST_F(ToolbarTest, HelpHomePageAndLibraryDialogs)
{
    TFrmMain w(QStringList {});
    w.Help1->trigger();
    w.HomePage1->trigger();
    ASSERT_EQ(shell.opened.size(), 2);
    // Help opens help.html in the application folder as a file URL.
    EXPECT_EQ(shell.opened[0], QUrl::fromLocalFile(GetAppPath() + "help.html").toString());
    EXPECT_EQ(shell.opened[1], HomePageUrl());

    // No dialog library beside the tests: each command says which file it looked for.
    w.Settingoptions1->trigger();
    w.About2->trigger();
    ASSERT_EQ(prompts.messages.size(), 2u);
    for (const auto& shown : prompts.messages) {
        EXPECT_EQ(shown.caption, "Quillmoor");
        // Settings and About both need libCorvane.so in the application folder. Each names the
        // path it looked for, under the caption "Quillmoor".
        EXPECT_TRUE(shown.text.contains(GetAppPath() + "libCorvane.so")) << shown.text.toStdString();
    }
}

TEST_F(ToolbarTest, OtherWindowsAreOpenedThroughTheirHooks)
{
    int webInputs = 0;
    std::vector<int> builderKinds;
    FrmMainHooks().webInput = [&] { ++webInputs; };
    FrmMainHooks().media = [&](int kind) { builderKinds.push_back(kind); };
    FrmMainHooks().tempInteger = [](QStringList& list) {
        EXPECT_TRUE(list.isEmpty()) << "the list is cleared before the finder opens";
        list << "/cache/a.swf" << "/cache/b.swf";
    };
    installPlayer();
    TFrmMain w(QStringList {});
    // A stale entry is put in FFileList first so that the finder hook can check the list is
    // cleared before it runs.
    w.FFileList << "/stale.swf";
    w.UpdateCommands();

    w.About1->trigger();
    w.CaptureFlashfromWebpage1->trigger();
    EXPECT_EQ(webInputs, 2);

    w.MakeFlashhtml1->trigger();
    w.Create1->trigger();
    w.MakeFlash1->trigger();
    // Kinds arrive in trigger order, matching each command's Tag: html 2, screensaver 0, exe 1.
    EXPECT_EQ(builderKinds, (std::vector<int> { 2, 0, 1 }));

    w.CaptureTemporaryInternetFlashFiles1->trigger();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0], (QStringList { "/cache/a.swf", "/cache/b.swf" }));

    // A finder that returns nothing plays nothing.
    FrmMainHooks().tempInteger = [](QStringList&) {}; // nothing chosen
    w.Openswffilesfrom1->trigger();
    EXPECT_EQ(played.size(), 1u);
}

TEST_F(ToolbarTest, MinimizedMinimizesTheToolbar)
{
    TFrmMain w(QStringList {});
    w.show();
    w.HideMe1->trigger();
    EXPECT_TRUE(w.isMinimized());
}

// ---- The toolbar as the program's main window ----

namespace {

// Runs the program's entry with only a program name as its argument and a lock file inside the
// test's temporary folder.
int runProgram(const QString& lockPath)
{
    StartupOptions options;
    options.lockPath = lockPath;
    int argc = 1;
    char name[] = "quillmoor";
    char* argv[] = { name, nullptr };
    return RunProgram(argc, argv, options);
}

} // namespace

TEST_F(ToolbarTest, TheEntryShowsTheToolbarAndItsCloseEndsTheRun)
{
    qmtest::writeFile(configPath, "[App]\nFlag=1\n");
    bool shown = false;
    QPoint shownAt;
    // A zero-time single shot fires once RunProgram has entered its event loop, while the toolbar
    // is up. It moves the toolbar, then closes it to end the run.
    QTimer::singleShot(0, [&] {
        ASSERT_NE(FrmMain, nullptr);
        shown = FrmMain->isVisible();
        shownAt = FrmMain->pos();
        FrmMain->move(123, 45);
        FrmMain->Close1->trigger();
    });
    EXPECT_EQ(runProgram(dir.filePath("instance.lock")), 0);
    EXPECT_TRUE(shown);
    // With only Flag stored, the first showing uses the default place on the primary screen.
    EXPECT_EQ(shownAt, DefaultToolbarPosition(QGuiApplication::primaryScreen()->geometry(), 100));
    EXPECT_EQ(FrmMain, nullptr) << "the toolbar goes with the run";
    EXPECT_EQ(ReadConfig("App", "Left"), "123");
    EXPECT_EQ(ReadConfig("App", "Top"), "45");
    EXPECT_TRUE(prompts.messages.empty());
    // Quit events left behind are removed so that they cannot end the event loop of a later test.
    QCoreApplication::removePostedEvents(qApp, QEvent::Quit);
}

TEST_F(ToolbarTest, DamagedRecentFolderCountIsNoFailedStart)
{
    qmtest::writeFile(configPath, "[App]\nFlag=1\n[Finished]\nNumber=five\n");
    // The run is ended at once; the point is that a damaged recent-folder count neither shows a
    // message nor opens anything at start.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    EXPECT_EQ(runProgram(dir.filePath("instance.lock")), 0);
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_TRUE(shell.opened.isEmpty());
    QCoreApplication::removePostedEvents(qApp, QEvent::Quit);
}
