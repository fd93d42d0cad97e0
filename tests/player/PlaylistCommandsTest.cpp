// The player's playlist menu and option menu: adding, dropping, the per-file commands on the
// highlighted entry and the hand-off to the builder, driven through a scripted Prompts.
#include "app/PreviewFlashUnit.h"
#include "control/MyFlash.h"
#include "control/ShockwaveFlash.h"
#include "control/cmpGFXListBox.h"
#include "shared/Share.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Stands in for the player's movie control. It records each path passed to setMovie, in order, and
// reports 300 frames, so a movie counts as long enough to end by frames.
class FakeMovie : public MovieControl {
public:
    void setMovie(const QString& path) override { loaded << path; }
    void play() override {}
    void stop() override {}
    void zoom(int) override {}
    void gotoFrame(int) override {}
    int currentFrame() override { return 0; }
    int totalFrames() override { return 300; }
    QStringList loaded;
};

// Appends `count` bits of `value`, most significant first.
void putBits(QByteArray& bytes, int& bitPos, quint32 value, int count)
{
    // Writes bits from the highest down. A fresh zero byte is appended whenever the position
    // reaches a byte boundary, and each 1 bit is ORed in at 0x80 shifted right by the position
    // within that byte.
    for (int i = count - 1; i >= 0; --i) {
        if (bitPos % 8 == 0)
            bytes += char(0);
        if ((value >> i) & 1)
            bytes[bytes.size() - 1] = char(uchar(bytes[bytes.size() - 1]) | (0x80 >> (bitPos % 8)));
        ++bitPos;
    }
}

// An uncompressed header: version, declared length, size in pixels, rate (8.8) and frames.
QByteArray movieHeader(int version, quint32 declaredLength, int width, int height, quint16 rate88, quint16 frames)
{
    // Starts with the uncompressed "FWS" signature and the version byte, then the declared length
    // as four little-endian bytes.
    QByteArray b("FWS", 3);
    b += char(version);
    for (int i = 0; i < 4; ++i)
        b += char((declaredLength >> (8 * i)) & 0xFF);
    QByteArray rect;
    int bit = 0;
    // The frame rectangle announces 16 bits per field in its leading 5-bit count. Its values are
    // xmin, xmax, ymin and ymax in twentieths of a pixel, so 100 pixels is stored as 2000. With 5
    // + 4×16 = 69 bits, the rectangle fills 9 bytes, and the last one is padded with zeros.
    putBits(rect, bit, 16, 5);
    for (int v : { 0, width * 20, 0, height * 20 })
        putBits(rect, bit, quint32(v), 16);
    b += rect;
    // Rate and frame count are both little-endian 16-bit words. The rate is 8.8 fixed point, so 12
    // << 8 means 12 frames per second.
    b += char(rate88 & 0xFF);
    b += char(rate88 >> 8);
    b += char(frames & 0xFF);
    b += char(frames >> 8);
    return b;
}

// The default test movie is version 6, with a declared length of 1000, 100 by 100 pixels, 12
// frames per second and 300 frames.
QByteArray plainMovie()
{
    return movieHeader(6, 1000, 100, 100, 12 << 8, 300);
}

// Lists a menu's action texts in order, with "-" for each separator, so a whole menu layout
// compares as one string list.
QStringList captions(const QMenu* menu)
{
    QStringList list;
    for (const QAction* a : menu->actions())
        list << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return list;
}

class PlaylistCommandsTest : public ::testing::Test {
protected:
    // Each test gets its own settings file in the temporary folder with sequential play order,
    // plus four valid movie files a to d whose paths go into files in that order.
    void SetUp() override
    {
        // The hooks are saved before any test replaces them, so TearDown can put them back and no
        // replacement leaks into the next test.
        saved = PreviewFlashHooks();
        SetConfigPathForTesting(dir.filePath("config.ini"));
        WriteConfig("Preview", "IsPlayOrder", "0");
        for (const char* name : { "a.swf", "b.swf", "c.swf", "d.swf" }) {
            qmtest::writeFile(dir.filePath(name), plainMovie());
            files << dir.filePath(name);
        }
    }
    void TearDown() override
    {
        PreviewFlashHooks() = saved;
        SetConfigPathForTesting({});
    }

    // The factory pairs a real TMyFlash widget with the fixture's FakeMovie as its control, so
    // every load the window makes lands in movie.loaded. Once filled and shown, the window plays
    // the first entry, as later tests note with "a plays".
    std::unique_ptr<TFrmPreviewFlash> makeWindow()
    {
        auto form = std::make_unique<TFrmPreviewFlash>([this](QWidget* parent) {
            PlayerMovie m;
            m.widget = new TMyFlash(TMyFlashHost::PreviewFlash, parent);
            m.control = &movie;
            return m;
        });
        form->playlist().Fill(files);
        form->show();
        return form;
    }

    // Makes entry `index` the highlighted one, as a click in the list does.
    static void highlight(TFrmPreviewFlash& form, int index) { form.kvListBox1->setCurrentRow(index); }

    // Entry names in list order, without their folders.
    QStringList names(TFrmPreviewFlash& form) const
    {
        QStringList n;
        for (const auto& e : form.playlist().entries())
            n << e.name;
        return n;
    }

    TFrmPreviewFlashHooks saved;
    QTemporaryDir dir;
    QStringList files;
    FakeMovie movie;
    // Queued answers for the window's dialogs: inputs, folderChoices, fileChoices and answers are
    // used up only when a dialog opens, while questions and messages record what was asked or
    // shown.
    qmtest::ScriptedPrompts prompts;
};

TEST_F(PlaylistCommandsTest, MenusHaveTheirItemsInOrder)
{
    // Both hooks are set so that the commands depending on them are enabled for the checks below.
    PreviewFlashHooks().webInput = [] {};
    PreviewFlashHooks().dllForm = [](const QString&) {};
    auto form = makeWindow();
    EXPECT_EQ(captions(form->PopupMenuList),
              (QStringList { "Play the select file", "Edit", "-", "Remove the select file", "Remove All Files", "-",
                             "Add any swf files", "Load the swf files from Folder", "-", "Play order Sequential...",
                             "Play order Random...", "Loop Play a flash file", "-", "Properties" }));
    EXPECT_EQ(captions(form->Edit1), (QStringList { "Delete", "Rename", "Copy to..." }));
    EXPECT_EQ(captions(form->PopupMenuOption),
              (QStringList { "Capture Flash from Web page", "Capture Temporary Internet Flash Files", "-",
                             "Setting options", "-", "Make Flash Screensaver(.scr)", "Aggregate Flash Files(.exe)",
                             "Make Flash Webpage(.htm)", "-", "Help", "Home page", "About", "-", "Exit" }));
    EXPECT_EQ(form->BtnOption->text(), "&Open Menu");
    EXPECT_EQ(form->BtnOption->menu(), form->PopupMenuOption);
    // Every command listed here must carry its own icon and start enabled.
    for (QAction* a : { form->Playtheselectfile1, form->Deletetheselectfile2, form->Rename1, form->Copyto1,
                        form->Addanyswffiles1, form->LoadtheswffilesfromFolder1, form->property1,
                        form->CaptureFlashfromWebpage1, form->CaptureTemporaryInternetFlashFiles1, form->Settingoptions1,
                        form->MakeFlashScreensaver1, form->AggregateFlashFilesexe1, form->MakeFlashWebpagehtm1,
                        form->Help1, form->Homepage1, form->About1, form->Exit1 }) {
        EXPECT_FALSE(a->icon().isNull()) << a->text().toStdString();
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    }
    // The data values pick the builder's output: 0 screensaver, 1 aggregated executable, 2 web
    // page. These match the kind seen by the media hook in BuilderGetsTheCheckedEntriesInOrder.
    EXPECT_EQ(form->MakeFlashScreensaver1->data().toInt(), 0);
    EXPECT_EQ(form->AggregateFlashFilesexe1->data().toInt(), 1);
    EXPECT_EQ(form->MakeFlashWebpagehtm1->data().toInt(), 2);
}

TEST_F(PlaylistCommandsTest, DeletingThePlayingEntryPlaysTheOneAfterIt)
{
    auto form = makeWindow();
    highlight(*form, 1);
    // Triggering by position also checks that the first list item is the play command.
    form->PopupMenuList->actions()[0]->trigger(); // "Play the select file": b plays
    ASSERT_EQ(movie.loaded.last(), files[1]);
    // Clearing here leaves only the loads caused by the deletion.
    movie.loaded.clear();
    form->Deletetheselectfile2->trigger();
    EXPECT_FALSE(QFile::exists(files[1]));
    EXPECT_EQ(names(*form), (QStringList { "a.swf", "c.swf", "d.swf" }));
    EXPECT_EQ(form->kvListBox1->count(), 3);
    EXPECT_EQ(form->LblProperties->text(), "Play Flash Files:  3");
    ASSERT_FALSE(movie.loaded.isEmpty());
    EXPECT_EQ(movie.loaded.first(), TShockwaveFlash::UnloadPath()) << "the file is let go before it is deleted";
    // Position polling stays on, and one UpdatePosition call runs before the next entry has
    // loaded. This shows that a poll in that gap does not cancel the pending switch.
    EXPECT_TRUE(form->playback().PositionPolling());
    form->playback().UpdatePosition(); // a poll before the next entry starts does not stop it
    // The next entry starts later, so the test waits for a second load after the unload.
    EXPECT_TRUE(qmtest::waitFor([&] { return movie.loaded.size() >= 2; }));
    EXPECT_EQ(movie.loaded[1], files[2]) << "c, the entry after the deleted one, not d";
    // Row 1 now holds c, the entry that started, and must show image index 1.
    EXPECT_EQ(form->kvListBox1->ImageIndex(1), 1);
}

TEST_F(PlaylistCommandsTest, PerFileCommandsDoNothingWithoutAHighlightedEntry)
{
    auto form = makeWindow();
    // A row of -1 clears the highlight, which the playlist reports as -1.
    form->kvListBox1->setCurrentRow(-1);
    ASSERT_EQ(form->playlist().highlighted(), -1);
    movie.loaded.clear();
    // One answer is queued for each dialog, so a dialog opened by mistake would use it up and
    // change the sizes checked below.
    prompts.inputs = { "x" };
    prompts.folderChoices = { dir.path() };
    for (QAction* a : { form->Deletetheselectfile2, form->Rename1, form->Copyto1, form->property1 })
        a->trigger();
    EXPECT_TRUE(movie.loaded.isEmpty());
    EXPECT_EQ(prompts.inputs.size(), 1u) << "no input box";
    EXPECT_EQ(prompts.folderChoices.size(), 1u) << "no folder dialog";
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_EQ(form->playlist().count(), 4);
    for (const QString& f : files)
        EXPECT_TRUE(QFile::exists(f));

    // The same commands on an empty list must also show no message.
    form->playlist().RemoveAll();
    form->Deletetheselectfile2->trigger(); // an empty list: nothing at all
    form->property1->trigger();
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(PlaylistCommandsTest, Rename)
{
    // Each case gives the cancel flag, the typed answer, the queued reply to the replace question,
    // and the expected name and question count.
    const struct {
        const char* name;
        bool cancel;
        const char* answer;
        std::deque<Prompts::Answer> replace;
        const char* expectName; // the entry's name afterwards
        bool asked;              // whether replacing another file was asked
    } cases[] = {
        { "blanks at both ends", false, "  my movie  ", {}, "  my movie  .swf", false },
        { "only blanks", false, "   ", {}, "b.swf", false },
        { "cancelled", true, "", {}, "b.swf", false },
        { "onto an existing name, No", false, "c", { Prompts::Answer::No }, "b.swf", true },
        { "onto an existing name, Yes", false, "c", { Prompts::Answer::Yes }, "c.swf", true },
    };
    // The typed text is kept as it stands with ".swf" appended, so blanks survive. An answer of
    // only blanks leaves b alone. Renaming onto c asks once: Yes replaces c.swf, and No keeps both
    // files.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from fresh files whose content ends with their own name, so reading a
        // path tells which file survives there.
        for (const QString& f : QDir(dir.path()).entryList({ "*.swf" }))
            QFile::remove(dir.filePath(f));
        for (const QString& f : files)
            qmtest::writeFile(f, plainMovie() + QFileInfo(f).fileName().toLatin1());
        prompts.questions.clear();
        prompts.inputs.clear();
        // The cancelled case queues no input at all.
        if (!c.cancel)
            prompts.inputs = { c.answer };
        prompts.answers = c.replace;
        // A new window per case, so each case begins with a playing and b highlighted.
        auto form = makeWindow(); // a plays
        highlight(*form, 1);
        movie.loaded.clear();
        form->Rename1->trigger();
        EXPECT_EQ(form->playlist().entry(1).name, c.expectName);
        EXPECT_EQ(form->kvListBox1->item(1)->text(), c.expectName);
        EXPECT_EQ(prompts.questions.size(), c.asked ? 1u : 0u);
        EXPECT_TRUE(QFile::exists(dir.filePath(c.expectName)));
        const QByteArray content = qmtest::readFile(dir.filePath(c.expectName));
        // "renamed" means the entry left b.swf, so the old path must be gone.
        const bool renamed = QString(c.expectName) != "b.swf";

        if (renamed) {
            EXPECT_FALSE(QFile::exists(files[1]));
        }
        if (c.asked && !renamed) {
            EXPECT_TRUE(qmtest::readFile(files[2]).endsWith("c.swf")) << "No leaves the other file alone";
        }
        EXPECT_TRUE(form->playback().PositionPolling());
        // Except when a replace was declined, the rename restarts the current entry a, so a's path
        // is the last load.
        if (!(c.asked && !renamed)) {
            ASSERT_FALSE(movie.loaded.isEmpty());
            EXPECT_EQ(movie.loaded.last(), files[0]) << "the current entry starts again";
        }
    }
}

TEST_F(PlaylistCommandsTest, RenameAsksWithTheEntrysName)
{
    // Records the caption, the prompt and the offered value, then returns false as a cancel. The
    // value shows that the default offered is the entry's name without extension, "c" for c.swf.
    struct RecordingPrompts : qmtest::ScriptedPrompts {
        bool inputBox(QWidget*, const QString& caption, const QString& prompt, QString& value) override
        {
            asked << caption << prompt << value;
            return false;
        }
        QStringList asked;
    } recording;
    auto form = makeWindow();
    highlight(*form, 2);
    form->Rename1->trigger();
    EXPECT_EQ(recording.asked, (QStringList { "Input window", "Please Input the new filename:", "c" }));
}

TEST_F(PlaylistCommandsTest, CopyToReplacesAFileOfTheSameNameWithoutAsking)
{
    QDir().mkpath(dir.filePath("out"));
    const QString target = dir.filePath("out/b.swf");
    // An existing "old" file at the target, which the copy must overwrite.
    qmtest::writeFile(target, "old");
    auto form = makeWindow();
    highlight(*form, 1);
    movie.loaded.clear();
    prompts.folderChoices = { dir.filePath("out") };
    form->Copyto1->trigger();
    EXPECT_EQ(qmtest::readFile(target), plainMovie());
    EXPECT_TRUE(QFile::exists(files[1])) << "a copy, not a move";
    EXPECT_TRUE(prompts.questions.empty());
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_TRUE(movie.loaded.isEmpty()) << "playback is not touched";
    // Only the copied file may remain in the folder, with no temporary or partial files beside it.
    EXPECT_EQ(QDir(dir.filePath("out")).entryList(QDir::Files), QStringList { "b.swf" }) << "no leftovers";
}

TEST_F(PlaylistCommandsTest, PropertiesReportOfTheHighlightedEntry)
{
    // Entry c gets a header of 102400 declared bytes, 550 by 400 pixels, 24 fps and 240 frames.
    // The report shows 102400 / 1024 = 100KB and 240 / 24 = 10 seconds, written as 0:0:10.
    qmtest::writeFile(files[2], movieHeader(6, 102400, 550, 400, 24 << 8, 240));
    auto form = makeWindow(); // a plays
    highlight(*form, 2);
    form->property1->trigger();
    EXPECT_EQ(movie.loaded.last(), files[2]) << "the entry plays first";
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].icon, Prompts::Icon::Information);
    EXPECT_EQ(prompts.messages[0].caption, "Information");
    // The report is framed above and below by a line of 54 '=' characters.
    const QString rule(54, '=');
    EXPECT_EQ(prompts.messages[0].text, rule + "\n"
                                            "FileName:  " + files[2] + "\n"
                                            "Version:   Flash 6\n"
                                            "FileSize:  100KB\n"
                                            "Pels(W,H): 550 X 400\n"
                                            "FileRate:  24.0\n"
                                            "TotalFrame:240\n"
                                            "TotalTime :0:0:10\n"
                                            + rule);
}

TEST_F(PlaylistCommandsTest, PropertiesOfAHugeDeclaredLength)
{
    // A declared length at the very top of the unsigned 32-bit range. The report's size line must
    // equal FormatSize of that value, which is just under 4096 MB and shows as "4096MB".
    SwfHeaderTexts header { "10", "4294967295", "550", "400", "24.0", "240" };
    const QString report = PlaylistCommands::PropertiesReport("/m/x.swf", header, 24);
    EXPECT_TRUE(report.contains("\nFileSize:  " + FormatSize(4294967295LL) + "\n")) << report.toStdString();
    EXPECT_EQ(FormatSize(4294967295LL), "4096MB");
}

TEST_F(PlaylistCommandsTest, BuilderGetsTheCheckedEntriesInOrder)
{
    // d is dropped from both the path list and the disk, leaving three entries.
    files.removeLast();
    QFile::remove(dir.filePath("d.swf"));
    struct Call {
        int kind;
        QStringList paths;
        QString movieAtCall;
    };
    std::vector<Call> calls;
    PreviewFlashHooks().media = [&](int kind, const QStringList& paths, QWidget*) {
        // Each call records the kind, the paths and the last loaded movie at that moment.
        calls.push_back({ kind, paths, movie.loaded.last() });
    };
    auto form = makeWindow();
    // Entry 2 is checked before entry 0, yet the paths must arrive in list order.
    form->kvListBox1->SetState(2, TkvListBox::StateChecked);
    form->kvListBox1->SetState(0, TkvListBox::StateChecked);
    // Waits until both checks have reached the playlist before the build is triggered.
    ASSERT_TRUE(qmtest::waitFor([&] { return form->playlist().checkedPaths().size() == 2; }));
    form->AggregateFlashFilesexe1->trigger();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, 1);
    EXPECT_EQ(calls[0].paths, (QStringList { files[0], files[2] }));
    EXPECT_EQ(calls[0].movieAtCall, TShockwaveFlash::UnloadPath()) << "the movie is unloaded first";
    form->MakeFlashWebpagehtm1->trigger();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].kind, 2);
}

TEST_F(PlaylistCommandsTest, OptionMenuOpensTheOtherWindows)
{
    QStringList opened;
    // Each hook appends a tag, so the order of opened shows which command reached which window.
    PreviewFlashHooks().webInput = [&] { opened << "web"; };
    PreviewFlashHooks().tempInteger = [&](QWidget*) { opened << "finder"; };
    PreviewFlashHooks().dllForm = [&](const QString& name) { opened << name; };
    // Captures the URLs the window asks the shell to open, instead of launching them.
    qmtest::RecordingShell shell;
    auto form = makeWindow();
    form->CaptureFlashfromWebpage1->trigger();
    form->CaptureTemporaryInternetFlashFiles1->trigger();
    form->Settingoptions1->trigger();
    form->About1->trigger();
    EXPECT_EQ(opened, (QStringList { "web", "finder", "ShowFrmOption", "ShowFrmAbout" }));
    form->Help1->trigger();
    form->Homepage1->trigger();
    ASSERT_EQ(shell.opened.size(), 2);
    EXPECT_TRUE(shell.opened[0].endsWith("/help.html")) << shell.opened[0].toStdString();
    EXPECT_EQ(shell.opened[1], HomePageUrl());
    // Exit hides the window; the object stays alive for the checks after it.
    form->Exit1->trigger();
    EXPECT_FALSE(form->isVisible());

    // With those two hooks cleared, UpdateOptionCommands must disable the commands that depend on
    // them.
    PreviewFlashHooks().webInput = {};
    PreviewFlashHooks().dllForm = {};
    form->UpdateOptionCommands();
    EXPECT_FALSE(form->CaptureFlashfromWebpage1->isEnabled());
    EXPECT_FALSE(form->Settingoptions1->isEnabled());
}

TEST_F(PlaylistCommandsTest, AddingFilesFoldersAndDrops)
{
    QDir().mkpath(dir.filePath("more"));
    qmtest::writeFile(dir.filePath("more/x.swf"), plainMovie());
    qmtest::writeFile(dir.filePath("more/y.SWF"), plainMovie());
    qmtest::writeFile(dir.filePath("note.txt"), "text");
    auto form = makeWindow();

    // Dropped files are filtered to movies, so a drop of only a text file leaves the count and
    // label at 4.
    form->DropFiles({ dir.filePath("note.txt") });
    EXPECT_EQ(form->playlist().count(), 4) << "a drop of only a .txt adds nothing";
    EXPECT_EQ(form->LblProperties->text(), "Play Flash Files:  4");

    // A path far longer than 180 characters arrives whole.
    QString deep = dir.path();
    // Four segments of 50 characters each push the path well past 200.
    for (int i = 0; i < 4; ++i)
        deep += "/" + QString(50, QChar('a' + i));
    QDir().mkpath(deep);
    const QString longPath = deep + "/long.swf";
    qmtest::writeFile(longPath, plainMovie());
    ASSERT_GT(longPath.size(), 200);
    // In a mixed drop, only the movie is added, as entry 4.
    form->DropFiles({ dir.filePath("note.txt"), longPath });
    ASSERT_EQ(form->playlist().count(), 5);
    EXPECT_EQ(form->playlist().FullPath(4), longPath);
    EXPECT_EQ(form->LblProperties->text(), "Play Flash Files:  5");

    // Through the window's drop, as a file manager sends it.
    QMimeData data;
    data.setUrls({ QUrl::fromLocalFile(dir.filePath("more")) });
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // QWidget::event is protected but QObject::event is public, so calling through the QObject
    // base delivers the drop directly.
    static_cast<QObject*>(form.get())->event(&drop); // delivered as the window system does
    EXPECT_TRUE(drop.isAccepted());
    // Both x.swf and y.SWF in the folder are added, so the extension matches regardless of case.
    // That gives 7 entries, with x at row 5.
    ASSERT_EQ(form->playlist().count(), 7);
    EXPECT_EQ(form->kvListBox1->item(5)->text(), "x.swf");
    // Removing 6 before 5 keeps index 5 pointing at x. UpdateFileCount then brings the label back
    // in line with the list.
    form->playlist().RemoveEntry(6);
    form->playlist().RemoveEntry(5);
    form->UpdateFileCount();

    // One file choice is queued. The second trigger finds the queue empty and acts as a cancelled
    // dialog.
    prompts.fileChoices = { { files[0] } };
    form->Addanyswffiles1->trigger();
    EXPECT_EQ(form->playlist().count(), 6);
    form->Addanyswffiles1->trigger(); // cancelled
    EXPECT_EQ(form->playlist().count(), 6);

    // Loading the folder adds x.swf and y.SWF again, for 8 entries with y.SWF last.
    prompts.folderChoices = { dir.filePath("more") };
    form->LoadtheswffilesfromFolder1->trigger();
    EXPECT_EQ(form->kvListBox1->count(), 8);
    EXPECT_EQ(form->LblProperties->text(), "Play Flash Files:  8");
    EXPECT_EQ(form->kvListBox1->item(7)->text(), "y.SWF");
}

} // namespace
