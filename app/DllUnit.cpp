#include "app/DllUnit.h"

#include "shared/Share.h"

#include <QFileInfo>
#include <QHash>
#include <QLibrary>
#include <QPointer>
#include <QWidget>

namespace {

QPointer<QWidget>& ownerWindow()
{
    static QPointer<QWidget> window;
    return window;
}

int g_loads = 0;

// Loaded libraries by path. They are never unloaded: the dialogs' code and state stay in
// memory to the end of the run, and a second dialog finds the library already there.
QLibrary* loadedLibrary(const QString& path, QString& error)
{
    static QHash<QString, QLibrary*> loaded;
    if (QLibrary* lib = loaded.value(path))
        return lib;
    auto* lib = new QLibrary(path);
    if (!lib->load()) {
        error = lib->errorString();
        delete lib;
        return nullptr;
    }
    ++g_loads;
    loaded.insert(path, lib);
    return lib;
}

} // namespace

QString DialogLibraryFileName()
{
    return QStringLiteral("libCorvane.so");
}

void SetDllOwnerWindow(QWidget* window)
{
    ownerWindow() = window;
}

QWidget* DllOwnerWindow()
{
    return ownerWindow().data();
}

QStringList DialogLibraryCandidates()
{
    // A stale installation record (its folder gone or incomplete) must not lose the
    // dialogs: the library beside the program serves then.
    QStringList paths { GetInstallPath() + DialogLibraryFileName() };
    const QString own = GetAppPath() + DialogLibraryFileName();
    if (!paths.contains(own))
        paths << own;
    return paths;
}

void ShowDllForm(const QString& exportName)
{
    ShowDllFormFrom(DialogLibraryCandidates(), exportName);
}

void ShowDllFormFrom(const QStringList& candidates, const QString& exportName)
{
    QLibrary* lib = nullptr;
    QString reason;
    for (const QString& path : candidates) {
        if (!QFileInfo(path).isFile())
            continue;
        QString error;
        lib = loadedLibrary(path, error);
        if (lib)
            break;
        if (reason.isEmpty())
            reason = error;
    }
    if (!lib) {
        QString text = QStringLiteral("The dialog library could not be loaded. It was looked for as %1")
                           .arg(candidates.join(QStringLiteral(" and as ")));
        if (!reason.isEmpty())
            text += QStringLiteral(".\n") + reason;
        ShowMsg(1, text);
        return;
    }
    using Export = bool (*)(quintptr);
    const auto show = reinterpret_cast<Export>(lib->resolve(exportName.toLatin1().constData()));
    if (!show) {
        ShowMsg(1, QStringLiteral("The dialog library %1 has no dialog named %2.").arg(lib->fileName(), exportName));
        return;
    }
    show(reinterpret_cast<quintptr>(DllOwnerWindow()));
}

int DllLoadCount()
{
    return g_loads;
}
