// `cmake --install` of the build tree into temporary folders, and the installed program
// started from there (headless, its boxes answered by the switches of app/Automation.h).
#include "shared/IniFile.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

constexpr int kWaitMs = 60000;
const QByteArray kMainWindowShown("quillmoor: window shown TFrmMain \"Quillmoor\"");

QProcessEnvironment baseEnvironment(const QTemporaryDir& dir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", dir.filePath("home"));
    env.insert("XDG_CONFIG_HOME", dir.filePath("home/.config"));
    env.insert("XDG_DATA_HOME", dir.filePath("home/.local/share"));
    env.remove("DESTDIR");
    env.remove("QM_INSTALL_MODE");
    return env;
}

// Runs `cmake --install` of the build tree; returns its output, fails the test when it fails.
QByteArray install(const QProcessEnvironment& env, const QString& prefix)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(QM_CMAKE), { "--install", QStringLiteral(QM_BUILD_DIR), "--prefix", prefix });
    EXPECT_TRUE(p.waitForFinished(kWaitMs));
    const QByteArray out = p.readAll();
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
    return out;
}

std::unique_ptr<QProcess> startProgram(QProcessEnvironment env, const QString& program, const QTemporaryDir& dir)
{
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", dir.filePath("run"));
    env.insert("QM_PROMPTS_AUTO", "ok");
    env.insert("QM_SHELL_LOG", "1");
    env.insert("QM_REPORT_WINDOWS", "1");
    auto p = std::make_unique<QProcess>();
    p->setProcessEnvironment(env);
    p->setProgram(program);
    p->start();
    EXPECT_TRUE(p->waitForStarted(kWaitMs));
    return p;
}


// The first start writes the first-run flag and ends; the second shows the toolbar.
void firstAndSecondStart(const QProcessEnvironment& env, const QString& program, const QTemporaryDir& dir)
{
    auto first = startProgram(env, program, dir);
    ASSERT_TRUE(first->waitForFinished(kWaitMs));
    const QByteArray firstErr = first->readAllStandardError();
    EXPECT_EQ(first->exitCode(), 0) << firstErr.toStdString();
    EXPECT_TRUE(firstErr.contains("running for the first time")) << firstErr.toStdString();

    auto second = startProgram(env, program, dir);
    QByteArray secondErr;
    EXPECT_TRUE(qmtest::waitForStderrText(*second, secondErr, kMainWindowShown, kWaitMs)) << secondErr.toStdString();
    EXPECT_FALSE(secondErr.contains("quillmoor: message")) << secondErr.toStdString();
    second->kill();
    second->waitForFinished(kWaitMs);
}

bool libraryHasExport(const QString& path, const char* name)
{
    void* handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return false;
    const bool found = ::dlsym(handle, name) != nullptr;
    // Kept loaded: Qt libraries it pulled in are shared with this process.
    return found;
}

void makeReadOnly(const QString& folder)
{
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                              | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);
}

void makeWritable(const QString& folder)
{
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace

// The tree a package is built from: everything in /opt/quillmoor, the desktop data under
// /usr/share, the link in /usr/bin and the record in /etc/xdg. Unpacked and started, the
// program (in a folder its user cannot write) keeps its settings under $XDG_CONFIG_HOME.
TEST(Install, StagedTreeStartsAndKeepsItsSettingsPerUser)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir().mkpath(dir.filePath("run"));
    const QString stage = dir.filePath("stage");
    QProcessEnvironment env = baseEnvironment(dir);
    env.insert("DESTDIR", stage);
    install(env, "/opt/quillmoor");

    const QString folder = stage + "/opt/quillmoor";
    for (const char* name : { "quillmoor", "libCorvane.so", "qmtool", "help.html" })
        EXPECT_TRUE(QFileInfo(folder + "/" + name).isFile()) << name;
    EXPECT_TRUE(QFileInfo(folder + "/quillmoor").isExecutable());
    EXPECT_EQ(QFileInfo(stage + "/usr/bin/quillmoor").symLinkTarget(), "/opt/quillmoor/quillmoor");
    EXPECT_EQ(qmtest::readFile(stage + "/etc/xdg/Quillmoor/install.ini"),
              QByteArray("[My Program]\nInstallPath=/opt/quillmoor\n"));
    const QByteArray entry = qmtest::readFile(stage + "/usr/share/applications/quillmoor.desktop");
    EXPECT_TRUE(entry.contains("\nExec=\"/opt/quillmoor/quillmoor\" %f\n")) << entry.toStdString();
    EXPECT_TRUE(entry.contains("\nMimeType=application/vnd.adobe.flash.movie;")) << entry.toStdString();
    EXPECT_TRUE(qmtest::readFile(stage + "/usr/share/mime/packages/quillmoor.xml").contains("*.swf"));
    for (const char* size : { "16x16", "22x22", "24x24", "32x32", "48x48", "64x64", "128x128", "256x256" })
        EXPECT_TRUE(QFileInfo::exists(stage + "/usr/share/icons/hicolor/" + size + "/apps/quillmoor.png")) << size;
    EXPECT_TRUE(QFileInfo::exists(stage + "/usr/share/icons/hicolor/scalable/apps/quillmoor.svg"));
    EXPECT_TRUE(libraryHasExport(folder + "/libCorvane.so", "ShowFrmOption"));
    // Nothing was written outside the stage.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("home/.config/Quillmoor/install.ini")));

    // As unpacked by the package: the program's folder belongs to another user. The record
    // the program reads is the staged one, pointing at the staged folder.
    const QString record = dir.filePath("install.ini");
    qmtest::writeFile(record, "[My Program]\nInstallPath=" + folder.toUtf8() + "\n");
    QProcessEnvironment run = baseEnvironment(dir);
    run.insert("QM_INSTALL_RECORDS", record);
    makeReadOnly(folder);
    firstAndSecondStart(run, stage + "/opt/quillmoor/quillmoor", dir);
    makeWritable(folder);
    EXPECT_FALSE(QFileInfo::exists(folder + "/config.ini"));
    EXPECT_EQ(IniFile(dir.filePath("home/.config/Quillmoor/config.ini")).read("App", "Flag"), "1");
    QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // The web player that albums carry is there when it was installed for the build.
    left.removeOne("webplayer");
    EXPECT_EQ(left, (QStringList { "help.html", "libCorvane.so", "qmtool", "quillmoor" }));
}

// An ordinary user's install into a folder of their own: the desktop files go under
// ~/.local, the record under $XDG_CONFIG_HOME (never /etc/xdg), and the settings stay beside
// the program.
TEST(Install, UsersOwnInstallKeepsRecordAndSettingsWithTheUser)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir().mkpath(dir.filePath("run"));
    QProcessEnvironment env = baseEnvironment(dir);
    env.insert("QM_INSTALL_MODE", "user"); // the tests may run as root
    const QString prefix = dir.filePath("home/apps/quillmoor");
    install(env, prefix);

    const QString record = dir.filePath("home/.config/Quillmoor/install.ini");
    EXPECT_EQ(qmtest::readFile(record), "[My Program]\nInstallPath=" + prefix.toUtf8() + "\n");
    EXPECT_EQ(QFileInfo(dir.filePath("home/.local/bin/quillmoor")).symLinkTarget(), prefix + "/quillmoor");
    EXPECT_TRUE(qmtest::readFile(dir.filePath("home/.local/share/applications/quillmoor.desktop"))
                    .contains("Exec=\"" + prefix.toUtf8() + "/quillmoor\" %f"));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("home/.local/share/icons/hicolor/48x48/apps/quillmoor.png")));

    QProcessEnvironment run = baseEnvironment(dir);
    // The user's record first, then a system record this test controls.
    run.insert("QM_INSTALL_RECORDS", record + ":" + dir.filePath("no-system-record.ini"));
    firstAndSecondStart(run, dir.filePath("home/.local/bin/quillmoor"), dir);
    EXPECT_EQ(IniFile(prefix + "/config.ini").read("App", "Flag"), "1");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("home/.config/Quillmoor/config.ini")));
}
