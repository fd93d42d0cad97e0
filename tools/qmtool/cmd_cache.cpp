// qmtool cache: the entries of the browsers' caches as the cache finder lists them, one
// tab-separated line each (address, local path, size in bytes, time). The bodies are written
// into a new folder under the temporary folder, which is named on standard error.
#include "Command.h"

#include "app/BrowserCache.h"

#include <QDir>
#include <QFile>

namespace {

int runCache(const QStringList& args, QTextStream& out, QTextStream& err)
{
    bool all = false;
    QString home = QDir::homePath();
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--all")) {
            all = true;
        } else if (args[i] == QLatin1String("--home") && i + 1 < args.size()) {
            home = args[++i];
        } else {
            err << "usage: qmtool cache [--all] [--home DIR]\n";
            return 2;
        }
    }
    const BrowserCacheFolders folders = FindBrowserCacheFolders(home);
    if (folders.chromium.isEmpty() && folders.firefox.isEmpty()) {
        err << "qmtool cache: no browser cache under " << home << '\n';
        return 0;
    }
    const QString bodyFolder = NewCacheBodyFolder();
    if (bodyFolder.isEmpty()) {
        err << "qmtool cache: cannot make a folder for the entries under " << QDir::tempPath() << '\n';
        return 1;
    }
    BrowserCache cache(folders, bodyFolder);
    if (!all)
        cache.setNameFilter(IsFlashFileName);
    if (!cache.begin()) {
        err << "qmtool cache: the caches cannot be read\n";
        return 1;
    }
    const QChar tab = QLatin1Char('\t');
    while (auto entry = cache.next()) {
        if (!all && !IsFlashFileName(entry->localPath))
            continue;
        out << entry->url << tab << entry->localPath << tab << entry->size << tab << CacheTimeText(entry->lastAccess)
            << '\n';
    }
    out.flush();
    err << "qmtool cache: entries written to " << bodyFolder << '\n';
    return 0;
}

QmCommandRegistration reg({ "cache", "[--all] [--home DIR]",
                            "list the browser cache entries (address, local file, size, time); Flash files only unless --all",
                            &runCache });

} // namespace
