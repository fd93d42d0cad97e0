// The binding to the dialog library, with the real libCorvane.so copied into a temporary
// install folder. The library's dialogs are closed as soon as they are up.
#include "app/DllUnit.h"
#include "shared/Share.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

// Closes every modal dialog that comes up and remembers it.
class ModalCloser {
public:
    // The timer only fires while an event loop runs, so each dialog is closed from inside whatever
    // loop keeps it on screen. The first test reads the titles right after its ShowDllForm calls
    // without running a loop of its own.
    ModalCloser()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this]() {
            if (QWidget* w = QApplication::activeModalWidget()) {
                titles << w->windowTitle();
                // The parent is kept so the tests can check that each dialog was given the window
                // passed to SetDllOwnerWindow.
                owners << w->parentWidget();
                w->close();
            }
        });
        m_timer.start();
    }
    QStringList titles;
    QList<QWidget*> owners;

private:
    QTimer m_timer;
};

class DllUnitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The record points InstallPath at this temporary folder, so the install path the code
        // reads is the folder the tests copy the library into.
        ASSERT_TRUE(install.isValid());
        qmtest::writeFile(install.filePath("install.ini"), "[My Program]\nInstallPath=" + install.path().toUtf8() + "\n");
        // An installation record counts only where the program is installed.
        qmtest::writeFile(install.filePath("quillmoor"), "");
        // This redirects the record lookup to the file written above. TearDown clears it again.
        SetInstallRecordPath(install.filePath("install.ini"));
        // The dialogs' parent should be this widget, which the first test checks through
        // ModalCloser::owners.
        SetDllOwnerWindow(&owner);
    }
    // Both settings are reset so a later test sees neither this fixture's deleted folder nor its
    // destroyed owner widget.
    void TearDown() override
    {
        SetDllOwnerWindow(nullptr);
        SetInstallRecordPath(QString());
    }
    QString libraryPath() const { return install.filePath("libCorvane.so"); }

    QTemporaryDir install;
    QWidget owner;
    // Whatever message the code under test shows is read back from prompts.messages; the tests
    // expect it empty when nothing went wrong.
    qmtest::ScriptedPrompts prompts;
};

// With RTLD_NOLOAD, dlopen returns a handle only if the file is already mapped and never loads it.
// A non-null result therefore proves the library is still in the process.
bool mappedInProcess(const QString& path)
{
    void* handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_LAZY | RTLD_NOLOAD);
    if (!handle)
        return false;
    ::dlclose(handle); // only drops the reference RTLD_NOLOAD added
    return true;
}

} // namespace

TEST_F(DllUnitTest, LibraryIsLoadedByPathFromTheInstallFolderOnceAndKept)
{
    ASSERT_TRUE(QFile::copy(QStringLiteral(QM_DIALOG_LIBRARY), libraryPath()));
    EXPECT_EQ(GetInstallPath() + DialogLibraryFileName(), libraryPath());
    // The load counter counts for the whole process, so the test compares against its value before
    // the calls and not against an absolute number.
    const int before = DllLoadCount();

    ModalCloser closer;
    // Three calls with two different exports but one load in total show that the first call loads
    // the library and the later ones reuse it.
    ShowDllForm("ShowFrmAbout");
    ShowDllForm("ShowFrmAbout");
    ShowDllForm("ShowFrmOption");

    EXPECT_EQ(closer.titles, (QStringList { "About", "About", "Set options" }));
    for (QWidget* w : closer.owners)
        EXPECT_EQ(w, &owner) << "the dialog belongs to the program's main window";
    EXPECT_EQ(DllLoadCount(), before + 1);
    EXPECT_TRUE(mappedInProcess(libraryPath())) << "never unloaded";
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(DllUnitTest, AnUnreachableDialogIsSaidWithTheFileLookedFor)
{
    struct Row {
        const char* name;
        std::function<void(const QString&)> prepare;
        const char* exportName;
        // This is zero where dlopen cannot accept the file (missing, a folder, garbage, empty),
        // and one where a library loads but the export is not found.
        int loads; // libraries that get loaded on the way
    };
    const Row rows[] = {
        { "no library file", [](const QString&) {}, "ShowFrmAbout", 0 },
        { "a folder in its place", [](const QString& p) { QDir().mkdir(p); }, "ShowFrmAbout", 0 },
        { "not a library", [](const QString& p) { qmtest::writeFile(p, QByteArray(4096, 'x')); }, "ShowFrmAbout", 0 },
        { "empty file", [](const QString& p) { qmtest::writeFile(p, QByteArray()); }, "ShowFrmOption", 0 },
        { "library without the exports",
          [](const QString& p) { QFile::copy(QStringLiteral(QM_NOEXPORTS_LIBRARY), p); }, "ShowFrmAbout", 1 },
        { "unknown export of the real library",
          [](const QString& p) { QFile::copy(QStringLiteral(QM_DIALOG_LIBRARY), p); }, "ShowFrmNothing", 1 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Loaded libraries are never unloaded, so each row gets a new folder whose file sits at a
        // path no earlier row has loaded.
        QTemporaryDir folder;
        // The record is rewritten for every row so that the lookup goes to this row's folder. The
        // marker file beside it makes the record count.
        qmtest::writeFile(install.filePath("install.ini"), "[My Program]\nInstallPath=" + folder.path().toUtf8() + "\n");
        qmtest::writeFile(folder.filePath("quillmoor"), "");
        row.prepare(folder.filePath("libCorvane.so"));
        const int before = DllLoadCount();

        ModalCloser closer;
        ShowDllForm(row.exportName);
        // This lets any dialog that was only queued come up, so the closer would catch it and the
        // titles check would fail.
        QCoreApplication::processEvents();

        EXPECT_TRUE(closer.titles.isEmpty());
        EXPECT_EQ(DllLoadCount(), before + row.loads);
        ASSERT_EQ(prompts.messages.size(), 1u);
        EXPECT_EQ(prompts.messages[0].icon, Prompts::Icon::Error);
        EXPECT_EQ(prompts.messages[0].caption, AppTitle());
        // The error text has to name the exact file that was looked for, here the path inside this
        // row's folder.
        EXPECT_TRUE(prompts.messages[0].text.contains(folder.filePath("libCorvane.so"))) << prompts.messages[0].text.toStdString();
        prompts.messages.clear();
    }
}

TEST_F(DllUnitTest, StaleInstallRecordFallsBackToTheProgramFolder)
{
    // The record names a folder that is gone; the library beside the program serves.
    QTemporaryDir gone;
    const QString goneFolder = gone.path();
    // Removing the folder leaves only its former path, which the record then names.
    gone.remove();
    qmtest::writeFile(install.filePath("install.ini"), "[My Program]\nInstallPath=" + goneFolder.toUtf8() + "\n");
    // A record whose folder no longer holds the program is not an installation at all.
    const QStringList candidates = DialogLibraryCandidates();
    EXPECT_FALSE(candidates.contains(AddBackslash(goneFolder) + "libCorvane.so"));
    // GetAppPath is expected to end in a separator, since the file name is appended directly.
    EXPECT_TRUE(candidates.contains(GetAppPath() + "libCorvane.so"));

    QTemporaryDir program;
    const QString beside = program.filePath("libCorvane.so");
    ASSERT_TRUE(QFile::copy(QStringLiteral(QM_DIALOG_LIBRARY), beside));
    ModalCloser closer;
    // A candidate that is gone is passed over for the next one.
    ShowDllFormFrom({ AddBackslash(goneFolder) + "libCorvane.so", beside }, "ShowFrmAbout");
    EXPECT_EQ(closer.titles, QStringList { "About" });
    EXPECT_TRUE(prompts.messages.empty());
}
