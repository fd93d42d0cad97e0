// The builder window driven as a user would: list commands, project commands and builds,
// with scripted dialogs.
#include "app/Startup.h"
#include "app/UnitMain.h"
#include "app/UnitMedia.h"
#include "control/MyFlash.h"
#include "control/cmpGFXListBox.h"
#include "shared/Share.h"
#include "stubs/Payload.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class MediaWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // TMPDIR is pointed at a folder inside the test directory, so the window's build folder
        // Quillmoor_Tmp is created there. buildFolderGone can then check for it. The old value is
        // restored in TearDown after the window is destroyed.
        oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(dir.filePath("tmp")));
        QDir(dir.path()).mkpath("tmp");
        QDir(dir.path()).mkpath("out");
        for (const char* name : { "a.swf", "b.swf", "c.swf" })
            files << write(name, QByteArray(100, name[0]));
        window = std::make_unique<TFrmMedia>();
    }
    void TearDown() override
    {
        window.reset();
        qputenv("TMPDIR", oldTmp);
    }
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        qmtest::writeFile(path, bytes);
        return path;
    }
    QStringList listTexts() const
    {
        QStringList t;
        for (int i = 0; i < window->kvListBox1->count(); ++i)
            t << window->kvListBox1->item(i)->text();
        return t;
    }
    void addAll()
    {
        // One scripted file-dialog result holding all three paths. When no scripted choice is
        // left, a dialog acts as cancelled.
        prompts.fileChoices.push_back(files);
        window->AddfilesClick();
    }
    bool buildFolderGone() const { return !QFileInfo::exists(dir.filePath("tmp/Quillmoor_Tmp")); }

    QTemporaryDir dir;
    QByteArray oldTmp;
    QStringList files;
    qmtest::ScriptedPrompts prompts;
    qmtest::RecordingShell shell;
    std::unique_ptr<TFrmMedia> window;
};

TEST_F(MediaWindow, StartsEmptyWithListCommandsDisabled)
{
    EXPECT_EQ(window->windowTitle(), "Create Program File...");
    EXPECT_EQ(window->size(), QSize(597, 444));
    EXPECT_EQ(window->ComboBox1->count(), 3);
    EXPECT_EQ(window->ComboBox1->itemText(2), "Make Flash Webpage(.htm)");
    EXPECT_EQ(window->kvListBox1->count(), 0);
    for (QAction* a : { window->RemoveFile, window->DeleteAll1 })
        EXPECT_FALSE(a->isEnabled());
    for (QToolButton* b : { window->BtnDel, window->BtnUp, window->BtnDown })
        EXPECT_FALSE(b->isEnabled());
    EXPECT_TRUE(window->AddMidea->isEnabled());
    EXPECT_EQ(window->EdtTitle->text(), "Quillmoor");
    EXPECT_TRUE(window->ProgressBar1->isHidden());
    EXPECT_TRUE(window->PnlVisible->isHidden());
}

TEST_F(MediaWindow, AddSelectsAndPreviewsTheFirstEntry)
{
    // b is added first, outside the dialog, so the dialog's copy of b in other letters is the
    // duplicate that gets skipped. The list order shows that b keeps first place.
    window->AddSwfFile(files[1]);
    // The same path in other letters is not added twice.
    QString otherCase = files[1];
    otherCase.replace("b.swf", "B.SWF");
    prompts.fileChoices.push_back({ files[0], otherCase, files[2] });
    window->AddfilesClick();
    EXPECT_EQ(listTexts(), QStringList({ "b.swf", "a.swf", "c.swf" }));
    EXPECT_EQ(window->kvListBox1->currentRow(), 0);
    EXPECT_EQ(window->LblSwfFile->text(), files[1]);
    EXPECT_EQ(window->FFlash->Movie(), files[1]);
    EXPECT_EQ(window->kvListBox1->ImageIndex(2), 0);
    EXPECT_FALSE(window->BtnUp->isEnabled());
    EXPECT_TRUE(window->BtnDown->isEnabled());
    EXPECT_TRUE(window->BtnDel->isEnabled());

    // Cancel adds nothing.
    window->AddfilesClick();
    EXPECT_EQ(window->kvListBox1->count(), 3);
}

TEST_F(MediaWindow, RemoveRules)
{
    addAll();
    // Removing the selected first entry selects the new first entry and previews it.
    window->RemoveFileClick(); // the first of three
    EXPECT_EQ(listTexts(), QStringList({ "b.swf", "c.swf" }));
    EXPECT_EQ(window->MediaPaths(), QStringList({ files[1], files[2] }));
    EXPECT_EQ(window->kvListBox1->currentRow(), 0);
    EXPECT_EQ(window->LblSwfFile->text(), files[1]);

    window->kvListBox1->setCurrentRow(1);
    window->RemoveFileClick(); // the last: the one before it is selected
    EXPECT_EQ(window->kvListBox1->currentRow(), 0);
    window->RemoveFileClick();
    EXPECT_EQ(window->kvListBox1->count(), 0);
    EXPECT_FALSE(window->DeleteAll1->isEnabled());
    EXPECT_FALSE(window->BtnDel->isEnabled());
    EXPECT_TRUE(window->LblSwfFile->text().isEmpty());

    addAll();
    window->DeleteAll1Click();
    EXPECT_EQ(window->kvListBox1->count(), 0);
    EXPECT_TRUE(window->MediaNames().isEmpty());
}

TEST_F(MediaWindow, MoveRules)
{
    addAll();
    window->kvListBox1->setCurrentRow(1);
    // The click previews row 1. The following moves must not change the previewed movie, even when
    // the selection moves.
    window->kvListBox1Click();
    const QString previewed = window->FFlash->Movie();
    window->BtnUpClick();
    EXPECT_EQ(listTexts(), QStringList({ "b.swf", "a.swf", "c.swf" }));
    EXPECT_EQ(window->MediaPaths(), QStringList({ files[1], files[0], files[2] }));
    EXPECT_EQ(window->MediaNames(), listTexts());
    EXPECT_EQ(window->kvListBox1->currentRow(), 0);
    EXPECT_TRUE(window->BtnUp->isEnabled()); // until pressed once more
    EXPECT_EQ(window->LblSwfFile->text(), files[1]);
    window->BtnUpClick();
    EXPECT_FALSE(window->BtnUp->isEnabled());
    EXPECT_EQ(listTexts(), QStringList({ "b.swf", "a.swf", "c.swf" }));
    EXPECT_EQ(window->FFlash->Movie(), previewed);

    window->kvListBox1->setCurrentRow(1);
    window->BtnDownClick();
    EXPECT_EQ(listTexts(), QStringList({ "b.swf", "c.swf", "a.swf" }));
    EXPECT_TRUE(window->BtnDown->isEnabled());
    window->BtnDownClick();
    EXPECT_FALSE(window->BtnDown->isEnabled());
}

TEST_F(MediaWindow, ProjectSaveAndOpen)
{
    addAll();
    window->EdtTitle->setText("  Show  ");
    // The chosen name has no extension, so ".qmp" is added. The title is saved trimmed.
    prompts.saveChoices.push_back(dir.filePath("out/Show"));
    window->SaveProgramfile1Click();
    const QString saved = dir.filePath("out/Show.qmp");
    ASSERT_TRUE(QFileInfo::exists(saved));
    EXPECT_TRUE(qmtest::readFile(saved).contains("\r\nTitle=Show\r\n"));

    // An existing file: No keeps it.
    qmtest::writeFile(saved, "keep");
    prompts.saveChoices.push_back(saved);
    // The scripted No answers the replace question, which the test then reads back word for word.
    prompts.answers.push_back(Prompts::Answer::No);
    window->SaveProgramfile1Click();
    EXPECT_EQ(qmtest::readFile(saved), QByteArray("keep"));
    EXPECT_EQ(prompts.questions.back().text, saved + " already exists.\nDo you want to replace it?");

    // Opening a project appends to the current list and skips a path that is already listed, here
    // files[0]. A missing option key such as Author leaves its field empty.
    const QString project = write("out/p.qmp", "[Media]\r\nNumber=2\r\nItem0=" + files[0].toUtf8()
                                                  + "\r\nItem1=/new/d.swf\r\n[Option]\r\nTitle=T\r\n");
    prompts.fileChoices.push_back({ project });
    window->Openprojectfile1Click();
    EXPECT_EQ(listTexts(), QStringList({ "a.swf", "b.swf", "c.swf", "d.swf" }));
    EXPECT_EQ(window->EdtTitle->text(), "T");
    EXPECT_EQ(window->EdtAuthor->text(), "");
}

TEST_F(MediaWindow, CreateWithEmptyListDoesNothing)
{
    window->BtnCreateClick();
    EXPECT_TRUE(window->BtnCreate->isEnabled());
    EXPECT_FALSE(window->Building());
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(MediaWindow, ScreensaverBuildFromClickToIdle)
{
    addAll();
    window->EdtTitle->setText(" My Saver ");
    window->ComboBox1->setCurrentIndex(0);
    prompts.folderChoices.push_back(dir.filePath("out"));
    // The folder is chosen first. The No declines the install question asked after the build, so
    // nothing is registered with xscreensaver.
    prompts.answers.push_back(Prompts::Answer::No);
    window->BtnCreateClick();
    // The rest runs after the command has returned: Create stays disabled, the window open.
    EXPECT_FALSE(window->BtnCreate->isEnabled());
    EXPECT_TRUE(window->Building());
    EXPECT_TRUE(window->ProgressBar1->isVisibleTo(window.get()));
    // close() returns false while the build runs, so the window cannot be closed in the middle of
    // a build.
    EXPECT_FALSE(window->close());
    ASSERT_TRUE(qmtest::waitFor([&] { return !window->Building(); }, 20000));

    const QString target = dir.filePath("out/My Saver.scr");
    ASSERT_TRUE(QFileInfo::exists(target));
    EXPECT_TRUE(QFileInfo(target).isExecutable());
    EXPECT_EQ(prompts.questions.back().text, "Do you want to install the Screen Saver program?");
    // The finished file is shown through the recording shell rather than opened for real.
    EXPECT_EQ(shell.shown, QStringList({ target }));
    EXPECT_EQ(window->PayloadIndex().mid(0, 7), QStringList({ "a.swf", "100", "b.swf", "100", "c.swf", "100", "config.dat" }));
    payload::Reader r;
    EXPECT_TRUE(r.open(target)) << r.error().toStdString();
    EXPECT_TRUE(window->BtnCreate->isEnabled());
    EXPECT_TRUE(window->ProgressBar1->isHidden());
    EXPECT_TRUE(buildFolderGone());
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(MediaWindow, CancelledDestinationsEndIdle)
{
    addAll();
    // Kind 0 asks for a folder and kind 1 for a file name. With no scripted choice, both cancel.
    // Each time the window must go idle, remove its build folder and leave out/ empty.
    for (int kind : { 0, 1 }) {
        window->ComboBox1->setCurrentIndex(kind);
        window->BtnCreateClick(); // no folder or file chosen: cancel
        ASSERT_TRUE(qmtest::waitFor([&] { return !window->Building(); }, 20000));
        EXPECT_TRUE(window->BtnCreate->isEnabled());
        EXPECT_TRUE(buildFolderGone());
        EXPECT_TRUE(QDir(dir.filePath("out")).isEmpty());
    }
}

TEST_F(MediaWindow, ProgramBuildNameAndReplaceQuestion)
{
    addAll();
    window->ComboBox1->setCurrentIndex(1);
    prompts.saveChoices.push_back(dir.filePath("out/Show"));
    window->BtnCreateClick();
    ASSERT_TRUE(qmtest::waitFor([&] { return !window->Building(); }, 20000));
    const QString target = dir.filePath("out/Show.exe");
    ASSERT_TRUE(QFileInfo::exists(target));
    EXPECT_TRUE(QFileInfo(target).isExecutable());
    EXPECT_EQ(shell.shown, QStringList({ target }));
    EXPECT_EQ(window->PayloadIndex().size(), 14); // 3 × (thumbnail, movie) + config.dat, two lines each

    // Again, answering No to replacing: the old file stays.
    qmtest::writeFile(target, "old");
    prompts.saveChoices.push_back(target);
    prompts.answers.push_back(Prompts::Answer::No);
    window->BtnCreateClick();
    ASSERT_TRUE(qmtest::waitFor([&] { return !window->Building(); }, 20000));
    EXPECT_EQ(qmtest::readFile(target), QByteArray("old"));
    EXPECT_TRUE(window->BtnCreate->isEnabled());
    EXPECT_TRUE(buildFolderGone());
}

TEST_F(MediaWindow, VanishedMovieEndsWithAMessageAndIdle)
{
    addAll();
    // The missing movie is found before any destination is asked for. That is why the scripted
    // folder choice is still unused afterwards.
    QFile::remove(files[1]);
    prompts.folderChoices.push_back(dir.filePath("out"));
    window->BtnCreateClick();
    ASSERT_TRUE(qmtest::waitFor([&] { return !window->Building(); }, 20000));
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].caption, AppTitle()); // error boxes carry the application title
    EXPECT_TRUE(prompts.messages[0].text.contains(files[1]));
    EXPECT_EQ(prompts.folderChoices.size(), 1u); // never asked for a destination
    EXPECT_TRUE(QDir(dir.filePath("out")).isEmpty());
    EXPECT_TRUE(window->BtnCreate->isEnabled());
    EXPECT_TRUE(buildFolderGone());
}

TEST_F(MediaWindow, WebAlbumBuildInsideTheCreateCommand)
{
    addAll();
    window->ComboBox1->setCurrentIndex(2);
    window->EdtTitle->setText(" Album ");
    // No folder chosen: nothing happens, Create is enabled again.
    window->BtnCreateClick();
    EXPECT_TRUE(window->BtnCreate->isEnabled());
    EXPECT_FALSE(window->Building());
    EXPECT_TRUE(QDir(dir.filePath("out")).isEmpty());

    int highest = 0, maximum = 0;
    // Records the highest progress value and the bar's maximum. Three movies give a maximum of 12,
    // which must also be reached.
    QObject::connect(window->ProgressBar1, &QProgressBar::valueChanged, [&](int v) {
        highest = qMax(highest, v);
        maximum = window->ProgressBar1->maximum();
    });
    prompts.folderChoices.push_back(dir.filePath("out"));
    window->BtnCreateClick();
    EXPECT_FALSE(window->Building());
    EXPECT_EQ(maximum, 12);
    EXPECT_EQ(highest, 12);
    const QString index = dir.filePath("out/Index.htm");
    EXPECT_EQ(shell.shown, QStringList({ index }));
    EXPECT_TRUE(qmtest::readFile(index).contains("<h1>Album</h1>"));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("out/html/2.htm")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("out/Temp.txt")));
    EXPECT_TRUE(window->BtnCreate->isEnabled());
    EXPECT_TRUE(window->ProgressBar1->isHidden());
    EXPECT_TRUE(prompts.messages.empty());

    // A page that cannot be written ends the build with a message; the window is usable.
    QFile::remove(dir.filePath("out/html/1.htm"));
    // A directory with the page's name makes writing 1.htm fail. The error box must name the page,
    // open no new shell view, and leave no Tmp.htm behind.
    QDir().mkpath(dir.filePath("out/html/1.htm"));
    prompts.folderChoices.push_back(dir.filePath("out"));
    window->BtnCreateClick();
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].caption, AppTitle());
    EXPECT_TRUE(prompts.messages[0].text.contains("1.htm"));
    EXPECT_EQ(shell.shown.size(), 1);
    EXPECT_TRUE(window->BtnCreate->isEnabled());
    EXPECT_TRUE(window->ProgressBar1->isHidden());
    EXPECT_FALSE(window->Building());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("out/html/Tmp.htm")));
}

TEST(MediaOpeners, KindAndEntriesPreselected)
{
    int kind = -1;
    QStringList names;
    bool commandsDisabled = false;
    // ShowMedia runs the window modally and returns only when it closes. A timer polling every 10
    // ms therefore reads the window's state and closes it from inside the modal loop.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* w = qobject_cast<TFrmMedia*>(QApplication::activeModalWidget());
        if (!w)
            return;
        kind = w->ComboBox1->currentIndex();
        names = w->MediaNames();
        commandsDisabled = !w->BtnDel->isEnabled() && !w->BtnUp->isEnabled() && !w->BtnDown->isEnabled();
        w->close();
    });
    poll.start(10);
    ShowMedia(2, {}, nullptr);
    EXPECT_EQ(kind, 2);
    EXPECT_TRUE(names.isEmpty());
    EXPECT_TRUE(commandsDisabled);
    // The entries are shown by base name, taken from the given paths.
    ShowMedia(1, { "/p/a.swf", "/q/b.swf" }, nullptr);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(names, QStringList({ "a.swf", "b.swf" }));
}

TEST(MediaOpeners, ToolbarBuilderCommandsAreWired)
{
    QTemporaryDir dir;
    // The configuration is redirected into the temporary directory, so creating the main toolbar
    // does not touch the user's settings.
    SetConfigPathForTesting(dir.filePath("config.ini"));
    {
        const auto toolbar = CreateMainToolbar();
        auto* main = qobject_cast<TFrmMain*>(toolbar.get());
        ASSERT_NE(main, nullptr);
        for (QAction* a : { main->Create1, main->MakeFlash1, main->MakeFlashhtml1 })
            EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
        ASSERT_TRUE(bool(FrmMainHooks().media));
        int kind = -1;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (auto* w = qobject_cast<TFrmMedia*>(QApplication::activeModalWidget())) {
                kind = w->ComboBox1->currentIndex();
                w->close();
            }
        });
        poll.start(10);
        // MakeFlash1 opens the builder with kind 1 preselected.
        main->MakeFlash1->trigger();
        EXPECT_EQ(kind, 1);
    }
    // The hooks and the config path are reset after the toolbar has been destroyed at the end of
    // the block. This keeps later tests from seeing this toolbar's hooks.
    FrmMainHooks() = {};
    SetConfigPathForTesting({});
}

} // namespace
