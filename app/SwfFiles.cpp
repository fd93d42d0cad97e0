/*
 * Finds the .swf files to play. A single path counts by its extension alone. A folder adds the
 * matching files directly inside it, sorted by name, with their full paths. The drop collector
 * builds on both.
 */
#include "app/SwfFiles.h"

#include "shared/Share.h"

#include <QDirIterator>
#include <QFileInfo>

QString ExtractFileExt(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // Comparing with the last slash keeps a dot in a folder name from counting: in "a.b/c" the dot
    // (1) comes before the slash (3), so the result is empty, as it is when neither character
    // occurs (both -1).
    return dot > slash ? path.mid(dot) : QString();
}

bool HasSwfExtension(const QString& path)
{
    return ExtractFileExt(path).toLower() == QLatin1String(".swf");
}

void GetSwfFiles(const QString& folder, QStringList& list)
{
    if (folder.isEmpty())
        return;
    const QString prefix = AddBackslash(folder);
    QStringList names;
    QDirIterator it(prefix, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QString name = it.fileName();
        if (HasSwfExtension(name))
            names << name;
    }
    // The file system's own order is arbitrary; people expect their file manager's.
    SortNatural(names);
    for (const QString& name : names)
        list << prefix + name;
}

QStringList CollectDroppedSwfFiles(const QStringList& droppedPaths)
{
    QStringList files;
    for (const QString& path : droppedPaths) {
        if (HasSwfExtension(path))
            files << path;
        else if (ExtractFileExt(path).isEmpty() && QFileInfo(path).isDir())
            GetSwfFiles(path, files);
    }
    return files;
}
