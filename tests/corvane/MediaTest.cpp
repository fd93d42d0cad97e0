// The download selection dialog driven directly: the list from the download folder, the
// thumbnails, the save rules and the recent save folders, on a temporary folder (TMPDIR)
// and a settings file of the test's own.
#include "control/ImgList.h"
#include "control/MyFlash.h"
#include "control/cmpGFXListBox.h"
#include "dialogs/UnitMedia.h"
#include "shared/CaptureFiles.h"
#include "shared/IniFile.h"
#include "shared/Share.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Answer = Prompts::Answer;

// Points TMPDIR and the settings file at the test's own temporary folders, so DownloadFolder and
// every settings read or write of the dialog stay inside them. TearDown clears the settings
// override and puts TMPDIR back.
class MediaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The previous TMPDIR is kept for TearDown.
        oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", tmp.path().toLocal8Bit());
        config = settings.filePath("config.ini");
        SetConfigPathForTesting(config);
        // Read after TMPDIR is changed. Names are appended straight onto it, so the test relies on
        // it ending with a separator.
        folder = DownloadFolder();
        ASSERT_TRUE(QDir().mkpath(folder));
    }
    void TearDown() override
    {
        SetConfigPathForTesting(QString());
        qputenv("TMPDIR", oldTmp);
    }

    // A downloaded movie (a corpus movie under another name) in the download folder.
    QString download(const QString& name)
    {
        const QString path = folder + name;
        // QFile::copy does not overwrite, so an earlier file of that name is removed first.
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(qmtest::corpusDir() + "/real/ruffle__logo-anim.swf", path));
        return path;
    }
    // Writes SwfTmpFile.dat, the list the dialog reads its entries from.
    void list(const QStringList& lines) { ASSERT_TRUE(WriteTextLines(folder + "SwfTmpFile.dat", lines)); }

    // A dialog over files a.swf, b.swf, c.swf, shown.
    std::unique_ptr<TFrmMedia> openDialog()
    {
        // Shown, so that later visibility checks can tell whether Save or Cancel closed it.
        auto d = std::make_unique<TFrmMedia>(nullptr);
        d->show();
        return d;
    }
    std::unique_ptr<TFrmMedia> threeFiles()
    {
        list({ download("a.swf"), download("b.swf"), download("c.swf") });
        return openDialog();
    }
    QStringList questionTexts() const
    {
        QStringList v;
        for (const auto& q : prompts.questions)
            v << q.text;
        return v;
    }
    QStringList recent() const
    {
        QStringList v;
        // Reads Item0 to Item7 and trims trailing empty values, so an absent list compares equal
        // to an empty QStringList.
        for (int i = 0; i < 8; ++i)
            v << IniFile(config).read("Finished", QString("Item%1").arg(i));
        while (!v.isEmpty() && v.last().isEmpty())
            v.removeLast();
        return v;
    }

    QTemporaryDir tmp, settings, target;
    QByteArray oldTmp;
    QString config, folder;
    // Records each question and message, and hands out the queued answers and folder choices.
    qmtest::ScriptedPrompts prompts;
};

TEST_F(MediaTest, ListsEachFileOnceWithTitleAndThumbnail)
{
    const QString a = download("game.level.swf");
    const QString b = download("Movie.swf");
    // The list holds a twice, and MOVIE.swf differs from Movie.swf only in case and is not on
    // disk. A missing file is still listed (see AListedFileThatIsGoneStaysEmpty), so the expected
    // count of two means the dialog drops duplicates regardless of case.
    list({ a, b, a, folder + "MOVIE.swf" });
    auto d = openDialog();
    ASSERT_EQ(d->kvListBox1->count(), 2);
    EXPECT_EQ(d->FFiles, (QStringList { a, b }));
    // The title is the file name up to its first dot, so game.level.swf gives game.
    EXPECT_EQ(d->kvListBox1->item(0)->text(), "game");
    EXPECT_EQ(d->kvListBox1->item(1)->text(), "Movie");
    EXPECT_FALSE(d->kvListBox1->Checked(0));
    // Each item's image index equals its row in ImgLstMedia.
    EXPECT_EQ(d->kvListBox1->ImageIndex(1), 1);
    ASSERT_EQ(d->ImgLstMedia->Count(), 2);
    const QImage thumb = d->ImgLstMedia->Pixmap(0).toImage();
    EXPECT_EQ(thumb.size(), QSize(96, 72));
    // The dark two-pixel border of the frame, and the movie's own picture inside it.
    EXPECT_LT(qGray(thumb.pixel(0, 0)), 96);
    EXPECT_LT(qGray(thumb.pixel(1, 40)), 96);
    EXPECT_NE(thumb.pixel(48, 36), thumb.pixel(0, 0));
    // Item 0 is previewed at 155 x 113.
    EXPECT_EQ(d->kvListBox1->currentRow(), 0);
    EXPECT_EQ(d->PnlTV->size(), QSize(155, 113));
    EXPECT_EQ(d->FFlash->Movie(), a);
    EXPECT_FALSE(d->FFlash->isHidden());
}

TEST_F(MediaTest, ThumbnailFrame)
{
    QImage frame(96, 72, QImage::Format_RGB32);
    frame.fill(Qt::white);
    QImage picture(10, 10, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // The frame keeps its outer two pixels and the picture fills the inner 92 x 68 area. So (1,1)
    // stays white, (2,2) and (93,69) are red, and (94,70) is frame again.
    const QImage t = MakeThumbnail(frame, picture);
    EXPECT_EQ(t.pixel(1, 1), QColor(Qt::white).rgb());
    EXPECT_EQ(t.pixel(2, 2), QColor(Qt::red).rgb());
    EXPECT_EQ(t.pixel(93, 69), QColor(Qt::red).rgb());
    EXPECT_EQ(t.pixel(94, 70), QColor(Qt::white).rgb());
    EXPECT_EQ(FileTitle("/x/game.level.swf"), "game");
    // A name with no dot gives an empty title.
    EXPECT_EQ(FileTitle("/x/noext"), "");
}

TEST_F(MediaTest, NothingCheckedSavesTheSelectedItem)
{
    auto d = threeFiles();
    // With nothing checked, Save acts only on the current row, c.swf.
    d->kvListBox1->setCurrentRow(2);
    d->EdtPath->setText(target.path());
    qmtest::writeFile(target.filePath("c.swf"), "old");
    // The single No keeps the old c.swf, and a.swf is not copied. The dialog closes and deletes
    // the download folder all the same.
    prompts.answers = { Answer::No };
    d->BtnSave->click();
    // The question for an unchecked save reads "to c.swf", while the checked-files question below
    // reads "to the".
    EXPECT_EQ(questionTexts(), QStringList { "Do you replace to c.swf?" });
    EXPECT_EQ(prompts.questions[0].caption, "Confirm");
    EXPECT_EQ(prompts.questions[0].icon, Prompts::Icon::Question);
    EXPECT_EQ(qmtest::readFile(target.filePath("c.swf")), "old");
    EXPECT_FALSE(QFile::exists(target.filePath("a.swf")));
    EXPECT_FALSE(d->isVisible()) << "the dialog closes";
    EXPECT_FALSE(QFileInfo::exists(folder)) << "and deletes the download folder";
}

TEST_F(MediaTest, NothingCheckedReplacesTheSelectedItemOnYes)
{
    auto d = threeFiles();
    const QByteArray movie = qmtest::readFile(folder + "b.swf");
    d->kvListBox1->setCurrentRow(1);
    d->EdtPath->setText(target.path());
    qmtest::writeFile(target.filePath("b.swf"), "old");
    prompts.answers = { Answer::Yes };
    d->BtnSave->click();
    EXPECT_EQ(qmtest::readFile(target.filePath("b.swf")), movie);
    // Only b.swf reaches the target, because nothing was checked.
    EXPECT_EQ(QDir(target.path()).entryList(QDir::Files), QStringList { "b.swf" });
}

TEST_F(MediaTest, CheckedFilesAskForEachExistingTarget)
{
    auto d = threeFiles();
    const QByteArray movie = qmtest::readFile(folder + "a.swf");
    for (const char* name : { "a.swf", "b.swf", "c.swf" })
        qmtest::writeFile(target.filePath(name), "old");
    // Called directly, it checks every item, as BtnSelect's click does in SelectAllAndClear.
    d->BtnSelectClick();
    d->EdtPath->setText(target.path());
    // One answer is used per existing target, in list order: a is replaced, b is kept and c is
    // replaced.
    prompts.answers = { Answer::Yes, Answer::No, Answer::Yes };
    d->BtnSave->click();
    EXPECT_EQ(questionTexts(), (QStringList { "Do you replace to the a.swf?", "Do you replace to the b.swf?",
                                              "Do you replace to the c.swf?" }));
    EXPECT_EQ(qmtest::readFile(target.filePath("a.swf")), movie);
    EXPECT_EQ(qmtest::readFile(target.filePath("b.swf")), "old");
    EXPECT_EQ(qmtest::readFile(target.filePath("c.swf")), movie);
    // A successful save stores the target as SavePath and puts it at the front of the recent list.
    EXPECT_EQ(IniFile(config).read("SaveFile", "SavePath"), target.path());
    EXPECT_EQ(recent(), QStringList { target.path() });
}

TEST_F(MediaTest, SelectAllAndClear)
{
    auto d = threeFiles();
    d->BtnSelect->click();
    EXPECT_TRUE(d->kvListBox1->Checked(0) && d->kvListBox1->Checked(1) && d->kvListBox1->Checked(2));
    d->BtnUnSelect->click();
    EXPECT_FALSE(d->kvListBox1->Checked(0) || d->kvListBox1->Checked(1) || d->kvListBox1->Checked(2));
}

TEST_F(MediaTest, RecentSaveFolders)
{
    QTemporaryDir base;
    const auto makeDir = [&](const char* name) {
        QDir(base.path()).mkdir(name);
        return base.filePath(name);
    };
    const QString A = makeDir("A"), B = makeDir("B"), C = makeDir("C"), D = makeDir("D"), E = makeDir("E"),
                  F = makeDir("F");
    // Each case seeds Number and Item0.. in a fresh settings file, saves a.swf to one folder and
    // checks the recent list. Saving B with A,B,C,D moves B to the front instead of listing it
    // twice. With no Number key, five are kept, so saving F after A..E drops E. With Number=3,
    // D,A,B drops C.
    const struct {
        const char* number; // nullptr: no Number key
        QStringList before;
        QString saved;
        QStringList after;
    } cases[] = {
        { nullptr, { A, B, C, D }, B, { B, A, C, D } },
        { nullptr, { A, B, C, D, E }, F, { F, A, B, C, D } },
        { "3", { A, B, C }, D, { D, A, B } },
        { "", { A }, B, { B, A } },
    };
    for (const auto& c : cases) {
        // Every round starts with an empty settings file. The download folder is recreated because
        // the previous save deleted it.
        QFile::remove(config);
        IniFile ini(config);
        if (c.number)
            ini.write("Finished", "Number", c.number);
        for (int i = 0; i < c.before.size(); ++i)
            ini.write("Finished", QString("Item%1").arg(i), c.before[i]);
        ASSERT_TRUE(QDir().mkpath(folder));
        list({ download("a.swf") });
        auto d = openDialog();
        d->EdtPath->setText(c.saved);
        d->BtnSave->click();
        EXPECT_EQ(recent(), c.after);
        EXPECT_TRUE(QFile::exists(c.saved + "/a.swf"));
    }
}

TEST_F(MediaTest, ARecentFolderCountOfZeroOrNoNumberStopsBeforeAnyCopy)
{
    // Each of 0, many and -2 stops the save with exactly one error box before anything is copied.
    // The dialog stays open and no recent folder is recorded.
    for (const char* number : { "0", "many", "-2" }) {
        IniFile(config).write("Finished", "Number", number);
        auto d = threeFiles();
        d->BtnSelectClick();
        d->EdtPath->setText(target.path());
        prompts.messages.clear();
        d->BtnSave->click();
        ASSERT_EQ(prompts.messages.size(), 1u) << number;
        EXPECT_EQ(prompts.messages[0].caption, AppTitle()); // error boxes carry the application title
        EXPECT_TRUE(QDir(target.path()).isEmpty()) << number;
        EXPECT_TRUE(d->isVisible()) << "the dialog stays open";
        EXPECT_EQ(recent(), QStringList {});
    }
}

TEST_F(MediaTest, AMissingSaveFolderAsksForOneFirst)
{
    auto d = threeFiles();
    d->kvListBox1->setCurrentRow(0);
    d->EdtPath->setText(target.filePath("deleted meanwhile"));
    // With no folder choice queued, nothing is saved and the dialog stays open.
    d->BtnSave->click(); // the folder dialog is cancelled
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(QDir(target.path()).isEmpty());

    // On the second click the chosen folder receives the copy and enters the recent list, while
    // EdtPath keeps its old text.
    prompts.folderChoices = { target.path() };
    d->BtnSave->click();
    EXPECT_TRUE(QFile::exists(target.filePath("a.swf")));
    EXPECT_EQ(d->EdtPath->text(), target.filePath("deleted meanwhile")) << "the field keeps its text";
    EXPECT_EQ(recent(), QStringList { target.path() });
}

TEST_F(MediaTest, TheDownloadFolderIsNoSaveFolder)
{
    auto d = threeFiles();
    // Saving into the download folder itself is refused with one message, and the files and the
    // recent list stay as they were.
    d->EdtPath->setText(folder);
    d->BtnSave->click();
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(QFile::exists(folder + "a.swf"));
    EXPECT_EQ(recent(), QStringList {});
}

TEST_F(MediaTest, AFailedCopyKeepsTheDialogOpen)
{
    auto d = threeFiles();
    d->BtnSelectClick();
    d->EdtPath->setText(target.path());
    // Only b.swf exists in the target, so the single Yes answers its question. a and c still copy,
    // and the one failure message names b.swf.
    QDir(target.path()).mkdir("b.swf"); // a folder where the file would go
    prompts.answers = { Answer::Yes };
    d->BtnSave->click();
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_TRUE(prompts.messages[0].text.contains("b.swf"));
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(QFile::exists(target.filePath("a.swf")));
    EXPECT_TRUE(QFile::exists(target.filePath("c.swf")));
    EXPECT_TRUE(QFile::exists(folder + "b.swf"));
}

TEST_F(MediaTest, NoListMeansAnEmptyDialogThatStillDeletesTheFolder)
{
    // A movie lies in the folder but there is no list file, so the list and the preview stay
    // empty.
    download("orphan.swf");
    auto d = openDialog();
    EXPECT_EQ(d->kvListBox1->count(), 0);
    EXPECT_TRUE(d->FFlash->isHidden());
    d->BtnSave->click();
    EXPECT_FALSE(d->isVisible());
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(MediaTest, AListedFileThatIsGoneStaysEmpty)
{
    const QString a = download("a.swf");
    list({ a, folder + "gone.swf" });
    auto d = openDialog();
    ASSERT_EQ(d->kvListBox1->count(), 2);
    d->kvListBox1->setCurrentRow(1);
    // A listed file that is not on disk leaves the player at ReadyState 0.
    EXPECT_EQ(d->FFlash->ReadyState(), 0);
    d->BtnCancel->click();
    EXPECT_FALSE(QFileInfo::exists(folder)) << "Cancel deletes the download folder too";
}

TEST_F(MediaTest, SavePathIsReadWhenTheDialogIsCreated)
{
    IniFile(config).write("SaveFile", "SavePath", "/some/where");
    // SavePath is read in the constructor, so the dialog need not be shown.
    TFrmMedia d(nullptr);
    EXPECT_EQ(d.EdtPath->text(), "/some/where");
    EXPECT_TRUE(d.EdtPath->isReadOnly());
    EXPECT_EQ(d.windowTitle(), "OruSoft Quillmoor");
    EXPECT_EQ(d.size(), QSize(594, 420));
}

} // namespace
