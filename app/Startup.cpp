/*
 * Sets up and runs the program. It provides the application object with its icon and error
 * catching, and a per-user file lock that stops a second copy from starting. It also supplies the
 * notice texts and the toolbar window, with the hooks that connect the toolbar and the player to
 * the other windows. RunProgram either takes the first-run path (writes the flag, shows the
 * notice, opens the help page and ends) or takes the lock, creates the window and runs the event
 * loop. On exit it clears the owner window, destroys the window and then releases the lock.
 */
#include "app/Startup.h"

#include "app/Automation.h"
#include "app/DllUnit.h"
#include "app/PreviewFlashUnit.h"
#include "app/UnitMain.h"
#include "app/UnitWebInput.h"
#include "app/UnitTempInteger.h"
#include "app/UnitMedia.h"
#include "shared/Prompts.h"
#include "shared/Share.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QMetaObject>
#include <QThread>
#include <QUrl>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// ---- Application object ----

TQuillmoorApplication::TQuillmoorApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
    setApplicationName(AppTitle());
    QIcon icon;
    // The icon is built from the three resource sizes, and Qt picks the size each place needs.
    for (const char* size : { "16", "32", "48" })
        icon.addFile(QStringLiteral(":/art/product-%1.png").arg(QLatin1String(size)));
    setWindowIcon(icon);
    InstallWindowReporter(*this);
}

namespace {

void reportEscapedError(const QString& message)
{
    // On the user-interface thread, the box is shown at once.
    if (QThread::currentThread() == qApp->thread()) {
        ShowErrorBox(message);
        return;
    }
    // Boxes belong to the user-interface thread; a worker's error is shown there.
    QMetaObject::invokeMethod(qApp, [message] { ShowErrorBox(message); }, Qt::QueuedConnection);
}

} // namespace

bool TQuillmoorApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        // An exception escaping an event handler is caught here, so it never unwinds through Qt's
        // event loop. The event then counts as not handled.
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        reportEscapedError(QString::fromUtf8(e.what()));
    } catch (...) {
        reportEscapedError(QStringLiteral("An unexpected error occurred."));
    }
    return false;
}

void ShowErrorBox(const QString& message)
{
    prompts().message(QApplication::activeWindow(), Prompts::Icon::Error, AppTitle(), message);
}

// ---- Single instance ----

QString SingleInstance::DefaultLockPath()
{
    const QString name = QString::fromLatin1(kMutexName);
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    struct stat st {};
    // XDG_RUNTIME_DIR is used only when it is an existing directory owned by the effective user.
    // Otherwise the temporary folder is used, giving for example "<name>-1000.lock" for user id
    // 1000.
    if (!runtime.isEmpty() && ::stat(runtime.constData(), &st) == 0 && S_ISDIR(st.st_mode)
        && st.st_uid == ::geteuid())
        return AddBackslash(QFile::decodeName(runtime)) + name + QStringLiteral(".lock");
    // The temporary folder may be shared by every user: the user's id keeps the lock per user.
    return AddBackslash(QDir::tempPath()) + QStringLiteral("%1-%2.lock").arg(name).arg(::geteuid());
}

SingleInstance::SingleInstance(QString lockPath)
    : m_path(std::move(lockPath))
{
}

SingleInstance::~SingleInstance()
{
    release();
}

SingleInstance::Result SingleInstance::tryAcquire()
{
    // A second call while the lock is held returns Acquired without opening the file again.
    if (m_fd >= 0)
        return Result::Acquired;
    // Close-on-exec: a program we start (a browser, a file manager) must not inherit the
    // lock and keep it after we end. No symlinks: the temporary folder is shared.
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return Result::Unavailable;
    struct stat st {};
    // A file that is not regular, or that belongs to another user, is not used as the lock.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        return Result::Unavailable;
    }
    int rc;
    // flock is retried when a signal interrupts it.
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int err = errno;
        ::close(fd);
        // Only EWOULDBLOCK means another process holds the lock. RunProgram stops only on
        // HeldElsewhere, so an unusable lock file does not prevent starting.
        return err == EWOULDBLOCK ? Result::HeldElsewhere : Result::Unavailable;
    }
    m_fd = fd;
    return Result::Acquired;
}

void SingleInstance::release()
{
    if (m_fd < 0)
        return;
    // The file stays: removing it would let a later instance lock a new file while an
    // earlier one still holds the old.
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    // -1 marks the lock as released, so the destructor's call after an explicit release does
    // nothing.
    m_fd = -1;
}

// ---- Texts ----

QString PlayerHelpAddress()
{
    QUrl url(HomePageUrl());
    // The help address is the home page with "#player" added.
    url.setFragment(QStringLiteral("player"));
    return url.toString();
}

QString FirstRunNotice()
{
    return QStringLiteral("The Quillmoor is running for the first time!\n"
                          "Please download the latest version of Flash player at Macromedia`s office web site ")
        + PlayerHelpAddress() + QStringLiteral("!");
}

QString FailedStartMessage()
{
    return QStringLiteral("Excuse me: Please download the latest version of Flash player at Macromedia`s office web site ")
        + PlayerHelpAddress() + QStringLiteral("!");
}

// ---- Main window ----

std::unique_ptr<QWidget> CreateMainToolbar()
{
    // The event loop does not end when the toolbar hides or the last window closes; quitting has
    // to be requested.
    QApplication::setQuitOnLastWindowClosed(false);
    // The hooks read FrmMain when they run, not when they are set.
    FrmMainHooks().playFiles = [](const QStringList& paths) { ShowPlayer(paths, FrmMain); };
    FrmMainHooks().webInput = [] { ShowWebInput(); };
    FrmMainHooks().tempInteger = [](QStringList& fileList) { ShowTempInteger(FrmMain, &fileList); };
    FrmMainHooks().media = [](int kind) { ShowMedia(kind, {}, FrmMain); };
    PreviewFlashHooks().webInput = [] { ShowWebInput(); };
    PreviewFlashHooks().dllForm = [](const QString& exportName) { ShowDllForm(exportName); };
    return std::make_unique<TFrmMain>();
}

// ---- The run ----

int RunProgram(int& argc, char** argv, const StartupOptions& options)
{
    std::unique_ptr<TQuillmoorApplication> ownApplication;
    // An existing application object is reused; one created here is owned by ownApplication and
    // destroyed when RunProgram returns.
    const auto ensureApplication = [&] {
        if (!QCoreApplication::instance())
            ownApplication = std::make_unique<TQuillmoorApplication>(argc, argv);
        QCoreApplication::setApplicationName(AppTitle());
    };

    // Any value other than "1", including a missing one, counts as the first run.
    if (ReadConfig(QStringLiteral("App"), QStringLiteral("Flag")) != QLatin1String("1")) {
        try {
            WriteConfig(QStringLiteral("App"), QStringLiteral("Flag"), QStringLiteral("1"));
        } catch (const std::exception& e) {
            // The application object is created before the box, since boxes need it.
            ensureApplication();
            ShowErrorBox(QString::fromUtf8(e.what()));
            return 1;
        }
        ensureApplication();
        // The first run ends after the notice and the help page; the program has to be started
        // again to play.
        ShowMsg(3, FirstRunNotice());
        ShellOpen(nullptr, PlayerHelpAddress());
        return 0;
    }

    // Before the application object: a second instance ends at once and touches nothing.
    SingleInstance instance(options.lockPath.isEmpty() ? SingleInstance::DefaultLockPath() : options.lockPath);
    // Unavailable lets the program start without the lock.
    if (instance.tryAcquire() == SingleInstance::Result::HeldElsewhere)
        return 0;

    ensureApplication();
    std::unique_ptr<QWidget> mainWindow;
    try {
        // A factory that throws is treated like one that returns no window.
        mainWindow = options.createMainWindow ? options.createMainWindow() : CreateMainToolbar();
    } catch (...) {
        mainWindow.reset();
    }
    if (!mainWindow) {
        ShowMsg(1, FailedStartMessage());
        ShellOpen(nullptr, PlayerHelpAddress());
        return 1;
    }

    SetDllOwnerWindow(mainWindow.get());
    mainWindow->show();
    const int code = QApplication::exec();
    // The owner window is cleared while the window still exists, and the lock is released only
    // after the window is gone.
    SetDllOwnerWindow(nullptr);
    mainWindow.reset();
    instance.release();
    return code;
}
