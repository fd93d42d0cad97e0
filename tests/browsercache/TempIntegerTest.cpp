// The cache finder window driven offscreen over a scripted source of entries (and once over
// the caches real browsers wrote): the filter, the columns and pictures, sorting, Find and
// Stop, preview, delete, copy, move and Open.
#include "app/PreviewFlashUnit.h"
#include "app/UnitTempInteger.h"
#include "control/MyFlash.h"
#include "shared/Share.h"
#include "tests/browsercache/CacheFiles.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QCheckBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QApplication>
#include <QMenu>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Shared by the fixture and every ScriptedSource it builds. It counts begin() calls and records
// deleted URLs in the order the form deletes them.
struct SourceLog {
    int begins = 0;
    QStringList deleted;
    // Called before entry `index` is handed out.
    std::function<void(int index)> beforeNext;
};

// One entry to hand out. Size defaults to 100 and the time to a fixed UTC moment, so tests set
// only what they check.
struct Planned {
    QString name;
    quint64 size = 100;
    QDateTime time = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
};

// Hands out the plans as entries, writing each body into the search's folder.
class ScriptedSource : public CacheSource {
public:
    // log is owned by the fixture and outlives every form and source built from it.
    ScriptedSource(const QString& folder, QList<Planned> plans, SourceLog* log)
        : FFolder(folder), FPlans(std::move(plans)), FLog(log) {}
    bool begin() override
    {
        ++FLog->begins;
        return true;
    }
    // Returns nullopt once all plans are out. beforeNext runs before the entry is built, so a test
    // can act in the middle of a search. Each body file holds its own name, so copies can be
    // checked by content.
    std::optional<CacheEntry> next() override
    {
        if (FNext >= FPlans.size())
            return std::nullopt;
        const int index = int(FNext++);
        if (FLog->beforeNext)
            FLog->beforeNext(index);
        const Planned& s = FPlans[index];
        CacheEntry e;
        e.url = "http://s/" + s.name;
        e.localPath = FFolder + "/" + s.name;
        qmtest::writeFile(e.localPath, s.name.toUtf8());
        e.size = s.size;
        e.lastAccess = s.time;
        return e;
    }
    bool deleteEntry(const QString& url, const QString& localPath) override
    {
        EXPECT_EQ(localPath, FFolder + "/" + url.mid(9)) << "the row's own entry";
        FLog->deleted << url;
        return true;
    }

private:
    QString FFolder;
    QList<Planned> FPlans;
    SourceLog* FLog;
    qsizetype FNext = 0;
};

// Records the start folder of each folder prompt, then answers from the scripted choices; with
// none queued the prompt counts as cancelled.
class FolderPrompts : public qmtest::ScriptedPrompts {
public:
    QStringList starts;
    QString chooseFolder(QWidget* parent, const QString& caption, const QString& start) override
    {
        starts << start;
        return ScriptedPrompts::chooseFolder(parent, caption, start);
    }
};

class TempIntegerTest : public ::testing::Test {
protected:
    // Sends config reads and writes to the temporary folder so stored folders never leak between
    // tests. TearDown clears the override.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        SetConfigPathForTesting(dir.filePath("config.ini"));
    }
    void TearDown() override { SetConfigPathForTesting(QString()); }

    // The factory copies plans, so each Find gets a fresh source that starts at entry 0 and writes
    // into that search's own folder. A null fileList builds the window without Open.
    std::unique_ptr<TFrmTempInteger> makeForm(const QList<Planned>& plans, QStringList* fileList = nullptr)
    {
        auto form = std::make_unique<TFrmTempInteger>(nullptr, fileList, [this, plans](const QString& folder) {
            return std::make_unique<ScriptedSource>(folder, plans, &log);
        });
        return form;
    }
    static QStringList column(TFrmTempInteger& form, int c)
    {
        QStringList texts;
        for (int i = 0; i < form.recordList->topLevelItemCount(); ++i)
            texts << form.recordList->topLevelItem(i)->text(c);
        return texts;
    }
    // Reads kPictureRole from column 0 of each row, in list order.
    static QList<int> pictures(TFrmTempInteger& form)
    {
        QList<int> result;
        for (int i = 0; i < form.recordList->topLevelItemCount(); ++i)
            result << form.recordList->topLevelItem(i)->data(0, TFrmTempInteger::kPictureRole).toInt();
        return result;
    }
    // Sets the current item with NoUpdate, so focus moves to the first chosen row without changing
    // the selection just made.
    static void select(TFrmTempInteger& form, const QList<int>& rows)
    {
        form.recordList->clearSelection();
        for (int r : rows)
            form.recordList->topLevelItem(r)->setSelected(true);
        if (!rows.isEmpty())
            form.recordList->setCurrentItem(form.recordList->topLevelItem(rows.first()), 0, QItemSelectionModel::NoUpdate);
    }

    QTemporaryDir dir;
    SourceLog log;
    FolderPrompts prompts;
};

// Only Find and Cancel start enabled. Columns 3 to 5 are hidden, and Open is hidden only when no
// file list is passed.
TEST_F(TempIntegerTest, CreatedWithTheSearchButtonsDisabledAndOpenOnlyForTheToolbar)
{
    QStringList files;
    auto form = makeForm({}, &files);
    EXPECT_EQ(form->windowTitle(), "Open Temporary Internet Flash Files");
    EXPECT_EQ(form->size(), QSize(752, 526));
    EXPECT_TRUE(form->BtnFind->isEnabled());
    EXPECT_TRUE(form->BtnCancel->isEnabled());
    for (QPushButton* b : { form->BtnStop, form->BtnDelAll, form->BtnDelSelect, form->BtnCopy, form->BtnMovie, form->BtnOk })
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_FALSE(form->BtnOk->isHidden());
    EXPECT_TRUE(form->CheckBox1->isChecked());
    EXPECT_EQ(form->FFlash->BackgroundColor(), 255);
    EXPECT_EQ(form->FFlash->Host(), TMyFlashHost::TempInteger);
    const QStringList captions = { "Flash File Name", "Size", "Download Time", "path", "http", "nsize" };
    for (int c = 0; c < 6; ++c) {
        EXPECT_EQ(form->recordList->headerItem()->text(c), captions[c]);
        EXPECT_EQ(form->recordList->isColumnHidden(c), c >= 3);
    }
    EXPECT_EQ(form->BtnFind->text(), "&Find  ");
    EXPECT_EQ(form->BtnMovie->text(), "Movie File To");

    auto fromPlayer = makeForm({}, nullptr);
    EXPECT_TRUE(fromPlayer->BtnOk->isHidden());
}

// With the box checked, only the lowercase ".swf" entry passes; "b.SWF" is dropped.
TEST_F(TempIntegerTest, TheFlashFilterTakesOnlyTheExactExtension)
{
    const QList<Planned> plans = { { "a.swf" }, { "b.SWF" }, { "c.gif" } };
    auto form = makeForm(plans);
    form->BtnFindClick();
    EXPECT_EQ(column(*form, 0), QStringList { "a.swf" });
    EXPECT_EQ(pictures(*form), QList<int> { TFrmTempInteger::PicFlash });
    for (QPushButton* b : { form->BtnStop, form->BtnDelAll, form->BtnDelSelect, form->BtnCopy, form->BtnMovie, form->BtnOk })
        EXPECT_TRUE(b->isEnabled());
    EXPECT_FALSE(form->LblWait->isVisible());
    // The bodies of entries that are not listed are not kept.
    EXPECT_EQ(QDir(form->BodyFolder()).entryList(QDir::Files), QStringList { "a.swf" });

    // Unchecking changes nothing until the next Find.
    form->CheckBox1->setChecked(false);
    EXPECT_EQ(column(*form, 0), QStringList { "a.swf" });
    form->BtnFindClick();
    // Unchecked, every entry is listed in source order, and only "a.swf" gets the Flash picture.
    EXPECT_EQ(column(*form, 0), (QStringList { "a.swf", "b.SWF", "c.gif" }));
    EXPECT_EQ(pictures(*form), (QList<int> { TFrmTempInteger::PicFlash, TFrmTempInteger::PicOther, TFrmTempInteger::PicOther }));
    EXPECT_EQ(column(*form, 4), (QStringList { "http://s/a.swf", "http://s/b.SWF", "http://s/c.gif" }));
}

TEST_F(TempIntegerTest, SizesTimesAndTheHiddenColumns)
{
    // Switches to a zone with summer time so local-time display shows in the text; TZ is put back
    // before the test ends.
    const QByteArray oldTz = qgetenv("TZ");
    qputenv("TZ", "America/New_York");
    tzset();
    const QDateTime t(QDate(2026, 7, 1), QTime(15, 42, 7), Qt::UTC);
    auto form = makeForm({ { "s.swf", 500, t }, { "m.swf", 36000, t }, { "l.swf", 1600000, t }, { "h.swf", 100000000, t } });
    form->BtnFindClick();
    // 500 bytes shows as 1KB. 36000/1024 ≈ 35.2 gives 35KB, 1600000/1048576 ≈ 1.53 gives 1.5MB,
    // and 100000000/1048576 ≈ 95.37 gives 95.4MB.
    EXPECT_EQ(column(*form, 1), (QStringList { "1KB", "35KB", "1.5MB", "95.4MB" }));
    // The hidden key is zero-padded to eight digits; nine-digit sizes keep all nine.
    EXPECT_EQ(column(*form, 5), (QStringList { "00000500", "00036000", "01600000", "100000000" }));
    // Hours and minutes, local time (summer time: four hours behind).
    EXPECT_EQ(column(*form, 2).value(0), "2026-07-01 11:42");
    EXPECT_EQ(column(*form, 3).value(0), form->BodyFolder() + "/s.swf");
    if (oldTz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldTz);
    tzset();
}

TEST_F(TempIntegerTest, SortingByColumnsWithTheArrowPictures)
{
    auto form = makeForm({ { "b.swf", 1600000 }, { "C.swf", 500 }, { "a.swf", 36000 }, { "nine.swf", 100000000 } });
    // -1 marks an unsorted list.
    EXPECT_EQ(form->LastSortColumn, -1);
    form->recordListColumnClick(0); // an empty list is not sorted
    EXPECT_EQ(form->LastSortColumn, -1);
    form->BtnFindClick();

    form->recordListColumnClick(0);
    EXPECT_EQ(column(*form, 0), (QStringList { "a.swf", "b.swf", "C.swf", "nine.swf" }));
    // Ascending name order ignores case, so "C.swf" falls between "b.swf" and "nine.swf". A second
    // click reverses the order and flips the arrow.
    EXPECT_EQ(form->HeaderPicture(0), TFrmTempInteger::PicUp);
    form->recordListColumnClick(0);
    EXPECT_EQ(column(*form, 0), (QStringList { "nine.swf", "C.swf", "b.swf", "a.swf" }));
    EXPECT_EQ(form->HeaderPicture(0), TFrmTempInteger::PicDown);

    // By size through the 8-digit key; nine digits sort as text ("1…" after "0…").
    form->recordListColumnClick(1);
    EXPECT_EQ(column(*form, 0), (QStringList { "C.swf", "a.swf", "b.swf", "nine.swf" }));
    EXPECT_EQ(form->HeaderPicture(1), TFrmTempInteger::PicUp);
    // Moving to another column clears the arrow on the old one.
    EXPECT_EQ(form->HeaderPicture(0), -1);
    EXPECT_EQ(form->LastSortColumn, 1);
    form->recordListColumnClick(1);
    EXPECT_EQ(column(*form, 0), (QStringList { "nine.swf", "b.swf", "a.swf", "C.swf" }));

    // A new search starts unsorted.
    form->BtnFindClick();
    // A new search resets the sort state and its arrow.
    EXPECT_EQ(form->LastSortColumn, -1);
    EXPECT_EQ(form->HeaderPicture(1), -1);
}

// "100000000" sorts before "99999999" as text because '1' < '9', so the larger file comes first
// when ascending.
TEST_F(TempIntegerTest, NineDigitSizesSortAsTextAmongEightDigitOnes)
{
    auto form = makeForm({ { "small.swf", 99999999 }, { "big.swf", 100000000 } });
    form->BtnFindClick();
    form->recordListColumnClick(1);
    EXPECT_EQ(column(*form, 0), (QStringList { "big.swf", "small.swf" }));
}

TEST_F(TempIntegerTest, NameComparisonIgnoresOnlyAsciiCase)
{
    EXPECT_EQ(CompareFinderTexts("ABC", "abc", true), 0);
    EXPECT_LT(CompareFinderTexts("ABC", "abd", true), 0);
    EXPECT_LT(CompareFinderTexts("ABC", "abc", false), 0);
    EXPECT_NE(CompareFinderTexts("\u00c9", "\u00e9", true), 0);
}

// Stop pressed while m2 is handed out still lists m2, giving three rows. The Find at index 1
// leaves begins at 1.
TEST_F(TempIntegerTest, StopEndsTheSearchAfterTheEntryInHandAndASecondFindIsIgnored)
{
    QList<Planned> plans;
    for (int i = 0; i < 10; ++i)
        plans << Planned { QStringLiteral("m%1.swf").arg(i) };
    auto form = makeForm(plans);
    bool waitShown = false;
    log.beforeNext = [&](int index) {
        if (index == 1) {
            // Either test counts, because isVisible also needs the window itself to be shown.
            waitShown = form->LblWait->isVisible() || !form->LblWait->isHidden();
            form->BtnFindClick(); // ignored: a search is running
        }
        if (index == 2)
            form->BtnStopClick();
    };
    form->BtnFindClick();
    EXPECT_TRUE(waitShown);
    EXPECT_EQ(log.begins, 1);
    EXPECT_EQ(column(*form, 0), (QStringList { "m0.swf", "m1.swf", "m2.swf" }));
    EXPECT_FALSE(form->Searching());
    EXPECT_TRUE(form->LblWait->isHidden());

    // Closing the window during a search ends it too.
    log.beforeNext = [&](int index) {
        if (index == 1)
            form->reject();
    };
    form->BtnFindClick();
    EXPECT_EQ(form->recordList->topLevelItemCount(), 2);
}

// Flash rows load their own body file at quality 1. Other rows unload the movie.
TEST_F(TempIntegerTest, PreviewShowsFlashRowsAndEmptiesForOthers)
{
    auto form = makeForm({ { "a.swf" }, { "c.gif" } });
    form->CheckBox1->setChecked(false);
    form->BtnFindClick();
    select(*form, { 0 });
    form->recordListClick();
    EXPECT_EQ(form->FFlash->Movie(), form->BodyFolder() + "/a.swf");
    EXPECT_EQ(form->FFlash->Quality(), 1);
    select(*form, { 1 });
    form->recordListClick();
    EXPECT_EQ(form->FFlash->Movie(), TShockwaveFlash::UnloadPath());
}

// Rows 0, 2 and 3 are deleted bottom-up: d, c, then a. They stay listed with picture 3, the others
// show 2, and only their body files go.
TEST_F(TempIntegerTest, DelSelectMarksTheRowsAndDeletesEntriesAndFiles)
{
    auto form = makeForm({ { "a.swf" }, { "b.swf" }, { "c.swf" }, { "d.swf" }, { "e.swf" } });
    form->BtnFindClick();
    select(*form, { 0, 2, 3 });
    form->BtnDelSelectClick();
    EXPECT_EQ(log.deleted, (QStringList { "http://s/d.swf", "http://s/c.swf", "http://s/a.swf" }));
    EXPECT_EQ(pictures(*form), (QList<int> { 3, 2, 3, 3, 2 }));
    EXPECT_EQ(form->recordList->topLevelItemCount(), 5);
    EXPECT_EQ(QDir(form->BodyFolder()).entryList(QDir::Files), (QStringList { "b.swf", "e.swf" }));
    EXPECT_TRUE(form->Gauge1->isHidden());
    EXPECT_TRUE(form->LblWait->isHidden());
}

// Entries are deleted last to first. The list and body folder end empty and the preview is
// unloaded.
TEST_F(TempIntegerTest, DeleteAllEmptiesTheListAndTheCache)
{
    auto form = makeForm({ { "a.swf" }, { "b.swf" }, { "c.swf" } });
    form->BtnFindClick();
    form->BtnDelAllClick();
    EXPECT_EQ(log.deleted, (QStringList { "http://s/c.swf", "http://s/b.swf", "http://s/a.swf" }));
    EXPECT_EQ(form->recordList->topLevelItemCount(), 0);
    EXPECT_TRUE(QDir(form->BodyFolder()).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(form->FFlash->Movie(), TShockwaveFlash::UnloadPath());
}

// Argument 1 moves. The prompt starts in the folder stored under Finished/Item0, and an existing
// c.swf is overwritten. Moved rows leave the list, their entries are deleted top-down and no
// message appears.
TEST_F(TempIntegerTest, MoveTakesTheSelectedFilesIntoTheFolderAndOutOfTheList)
{
    const QString saved = dir.filePath("saved");
    ASSERT_TRUE(QDir().mkpath(saved));
    WriteConfig("Finished", "Item0", saved);
    qmtest::writeFile(saved + "/c.swf", "older c"); // replaced without asking
    auto form = makeForm({ { "a.swf" }, { "b.swf" }, { "c.swf" }, { "d.swf" }, { "e.swf" } });
    form->BtnFindClick();
    select(*form, { 1, 2, 4 });
    prompts.folderChoices.push_back(saved);
    form->BtnCopyClick(1);
    EXPECT_EQ(prompts.starts, QStringList { saved });
    EXPECT_EQ(QDir(saved).entryList(QDir::Files), (QStringList { "b.swf", "c.swf", "e.swf" }));
    EXPECT_EQ(qmtest::readFile(saved + "/c.swf"), "c.swf");
    EXPECT_EQ(column(*form, 0), (QStringList { "a.swf", "d.swf" }));
    EXPECT_EQ(QDir(form->BodyFolder()).entryList(QDir::Files), (QStringList { "a.swf", "d.swf" }));
    EXPECT_EQ(log.deleted, (QStringList { "http://s/b.swf", "http://s/c.swf", "http://s/e.swf" }));
    EXPECT_TRUE(prompts.messages.empty());
}

// A folder already named b.swf blocks the copy. a.swf moves, but b.swf keeps its row, entry and
// body. No ".part~" file is left, and one Warning names the file.
TEST_F(TempIntegerTest, AMoveWhoseCopyFailsKeepsTheRowTheEntryAndTheFile)
{
    const QString saved = dir.filePath("saved");
    ASSERT_TRUE(QDir().mkpath(saved + "/b.swf")); // a folder where the file should go
    auto form = makeForm({ { "a.swf" }, { "b.swf" } });
    form->BtnFindClick();
    select(*form, { 0, 1 });
    prompts.folderChoices.push_back(saved);
    form->BtnCopyClick(1);
    EXPECT_EQ(column(*form, 0), QStringList { "b.swf" });
    EXPECT_EQ(log.deleted, QStringList { "http://s/a.swf" });
    EXPECT_TRUE(QFileInfo::exists(form->BodyFolder() + "/b.swf"));
    EXPECT_TRUE(QFileInfo(saved + "/b.swf").isDir());
    EXPECT_FALSE(QFileInfo::exists(saved + "/b.swf.part~"));
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].caption, "Warning");
    EXPECT_TRUE(prompts.messages[0].text.contains("b.swf"));
}

// Argument 0 copies and keeps rows, bodies and entries. With no folder queued the prompt is
// cancelled, and with nothing stored it starts from an empty path.
TEST_F(TempIntegerTest, CopyKeepsRowsAndSourcesAndACancelledDialogDoesNothing)
{
    const QString saved = dir.filePath("saved");
    ASSERT_TRUE(QDir().mkpath(saved));
    auto form = makeForm({ { "a.swf" }, { "b.swf" } });
    form->BtnFindClick();
    select(*form, { 0, 1 });
    form->BtnCopyClick(0); // cancelled
    EXPECT_EQ(prompts.starts, QStringList { QString() });
    EXPECT_TRUE(QDir(saved).entryList(QDir::Files).isEmpty());

    prompts.folderChoices.push_back(saved);
    form->BtnCopyClick(0);
    EXPECT_EQ(QDir(saved).entryList(QDir::Files), (QStringList { "a.swf", "b.swf" }));
    EXPECT_EQ(form->recordList->topLevelItemCount(), 2);
    EXPECT_EQ(QDir(form->BodyFolder()).entryList(QDir::Files), (QStringList { "a.swf", "b.swf" }));
    EXPECT_TRUE(log.deleted.isEmpty());

    // Copying into the folder the files already live in loses nothing.
    prompts.folderChoices.push_back(form->BodyFolder());
    // Moving onto its own folder must not delete the only copy; the body keeps its content.
    form->BtnCopyClick(1);
    EXPECT_EQ(qmtest::readFile(form->BodyFolder() + "/a.swf"), "a.swf");
}

// With no current item Open does nothing. With the GIF and b.swf selected, only b.swf replaces the
// list's old contents.
TEST_F(TempIntegerTest, OpenHandsOverTheSelectedFlashFilesOnly)
{
    QStringList files = { "stale" };
    auto form = makeForm({ { "a.swf" }, { "c.gif" }, { "b.swf" } }, &files);
    form->CheckBox1->setChecked(false);
    form->BtnFindClick();
    form->recordList->clearSelection();
    form->recordList->setCurrentItem(nullptr);
    form->BtnOkClick(); // nothing focused: the window stays
    EXPECT_EQ(form->result(), 0);
    EXPECT_EQ(files, QStringList { "stale" });

    select(*form, { 1, 2 });
    form->BtnOkClick();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    const QString folder = form->BodyFolder();
    EXPECT_EQ(files, QStringList { folder + "/b.swf" });

    // The handed-over file outlives the window; the other bodies do not.
    form.reset();
    EXPECT_TRUE(QFileInfo::exists(folder + "/b.swf"));
    EXPECT_FALSE(QFileInfo::exists(folder + "/a.swf"));
    QDir(folder).removeRecursively();
}

// Only non-Flash rows selected: the window still accepts, and the caller's list stays as it was.
TEST_F(TempIntegerTest, OpenWithOnlyOtherFilesSelectedClosesAndKeepsTheList)
{
    QStringList files = { "kept" };
    auto form = makeForm({ { "c.gif" } }, &files);
    form->CheckBox1->setChecked(false);
    form->BtnFindClick();
    select(*form, { 0 });
    form->BtnOkClick();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(files, QStringList { "kept" });
}

// Each search's body folder is under GetTempDir. The next Find deletes the previous folder, and
// destroying the window deletes the current one.
TEST_F(TempIntegerTest, TheBodyFoldersGoWithTheWindowAndWithTheNextSearch)
{
    auto form = makeForm({ { "a.swf" } });
    form->BtnFindClick();
    const QString first = form->BodyFolder();
    EXPECT_TRUE(first.startsWith(QDir(GetTempDir()).absolutePath()));
    form->BtnFindClick();
    const QString second = form->BodyFolder();
    EXPECT_NE(first, second);
    EXPECT_FALSE(QFileInfo::exists(first));
    form.reset();
    EXPECT_FALSE(QFileInfo::exists(second));
}

// Same-named files from different entries get "(2)" suffixes, and a URL keeps its query string.
TEST_F(TempIntegerTest, ListsTheCachesRealBrowsersWrote)
{
    const QString home = cachetest::fixtureHome();
    TFrmTempInteger form(nullptr, nullptr, [home](const QString& folder) {
        return std::make_unique<BrowserCache>(FindBrowserCacheFolders(home), folder);
    });
    form.BtnFindClick();
    QStringList names = column(form, 0);
    names.sort();
    EXPECT_EQ(names, (QStringList { "blue(2).swf", "blue.swf", "green(2).swf", "green.swf", "red.swf" }));
    EXPECT_TRUE(column(form, 4).contains("http://127.0.0.1:18716/green.swf?v=1"));
    // The preview plays the written-out movie (blue.swf has three frames).
    const int blue = column(form, 0).indexOf("blue.swf");
    ASSERT_GE(blue, 0);
    form.recordList->setCurrentItem(form.recordList->topLevelItem(blue));
    form.recordListClick();
    EXPECT_EQ(form.FFlash->TotalFrames(), 3);
}

// The finder runs modally from the player's Option menu. A 20 ms timer finds it, notes whether
// Open is hidden and rejects it so trigger() returns.
TEST_F(TempIntegerTest, ThePlayersOptionMenuOpensTheFinderWithoutOpen)
{
    TFrmPreviewFlash player(CreateFlashMovie);
    QAction* item = nullptr;
    for (QAction* a : player.PopupMenuOption->actions()) {
        if (a->text() == "Capture Temporary Internet Flash Files")
            item = a;
    }
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->isEnabled());
    // The finder is modal: look for it while it runs, then close it.
    bool seen = false, openHidden = false;
    QTimer probe;
    int tries = 0;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* finder = qobject_cast<TFrmTempInteger*>(w); finder && finder->isVisible()) {
                seen = true;
                openHidden = finder->BtnOk->isHidden();
                finder->reject();
                return;
            }
        }
        // After 200 polls (about 4 s) any other visible dialog except the player is rejected so
        // the run cannot block.
        if (++tries > 200) // never hang the suite
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible() && dialog != &player)
                    dialog->reject();
    });
    probe.start(20);
    item->trigger();
    probe.stop();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(openHidden);
}

} // namespace
