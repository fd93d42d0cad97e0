/*
 * Reads and writes the builder's movie list and its options as INI-style text. ReadProjectFile
 * parses both sections from one read of the file. LoadProjectFile then merges the result into a
 * TMediaProject through AddSwfFile, so paths already listed are skipped. MediaPaths and MediaNames
 * are parallel lists that every mutator changes together, so index i of each always describes the
 * same movie. ProjectText builds the CRLF text, and WriteProjectFile commits it in one step
 * through QSaveFile.
 */
#include "app/ProjectFile.h"

#include "shared/Errors.h"
#include "shared/IniFile.h"

#include <QSaveFile>

QString MediaFileName(const QString& path)
{
    // With no '/', lastIndexOf gives -1 and mid(0) returns the whole path. "dir/b.swf" gives
    // "b.swf". Only '/' separates components.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString WithoutExtension4(const QString& name)
{
    // qMax keeps the length from going negative: "x.swf" gives "x", and "ab" gives "".
    return name.left(qMax(0, name.size() - 4));
}

QString WithExtensionUnlessPresent(const QString& name, const QString& extension)
{
    // "my.exe.txt" with ".exe" comes back unchanged because the extension appears inside it.
    return name.toLower().contains(extension.toLower()) ? name : name + extension;
}

QString AsciiLower(const QString& text)
{
    QString out = text;
    // Only A–Z change, so "Ä" stays as it is and two paths that differ only there count as
    // different in AddSwfFile.
    for (QChar& c : out)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    return out;
}

TProjectFileContent ReadProjectFile(const QString& fileName)
{
    // The file is read once: one read per item would read a long list again for every item.
    const QByteArray data = IniFile(fileName).readAll();
    const QHash<QString, QString> media = IniFile::readSectionFrom(data, QStringLiteral("Media"));
    TProjectFileContent content;
    bool ok = false;
    // A missing or non-numeric value fails toInt, and "0" or "-3" is rejected by the test below.
    // Either way Loaded stays false, Items stays empty and the options are not read.
    const int number = media.value(QStringLiteral("number")).toInt(&ok);
    if (!ok || number <= 0)
        return content;
    content.Loaded = true;
    // A lying "Number" cannot make the list grow without end.
    const int count = qMin(number, TMediaProject::kMaxItems);
    // A missing Item key reads as an empty string. So Number=3 with only Item0 present gives three
    // entries, two of them empty.
    for (int i = 0; i < count; ++i)
        content.Items << media.value(QStringLiteral("item%1").arg(i));
    // The options come from the same buffer; a file without an [Option] section leaves all four
    // texts empty.
    const QHash<QString, QString> option = IniFile::readSectionFrom(data, QStringLiteral("Option"));
    content.Options.Title = option.value(QStringLiteral("title"));
    content.Options.Author = option.value(QStringLiteral("author"));
    content.Options.WebSite = option.value(QStringLiteral("website"));
    content.Options.Copyright = option.value(QStringLiteral("copyright"));
    return content;
}

bool TMediaProject::AddSwfFile(const QString& path)
{
    // The new path is folded once and each listed path is folded for the comparison, so "A.SWF"
    // and "a.swf" count as one movie.
    const QString folded = AsciiLower(path);
    for (const QString& listed : MediaPaths)
        if (AsciiLower(listed) == folded)
            return false;
    // Both lists grow together to keep their indexes aligned.
    MediaPaths << path;
    MediaNames << MediaFileName(path);
    return true;
}

void TMediaProject::Remove(int index)
{
    // An out-of-range index is ignored without any signal to the caller.
    if (index < 0 || index >= Count())
        return;
    MediaPaths.removeAt(index);
    MediaNames.removeAt(index);
}

void TMediaProject::Swap(int a, int b)
{
    // Passing the same index twice is allowed and changes nothing.
    if (a < 0 || b < 0 || a >= Count() || b >= Count())
        return;
    MediaPaths.swapItemsAt(a, b);
    MediaNames.swapItemsAt(a, b);
}

void TMediaProject::Clear()
{
    MediaPaths.clear();
    MediaNames.clear();
}

namespace {

// One line of the file: a line break inside a value would start a key of its own.
QByteArray Line(const QString& text)
{
    QString t = text;
    t.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return t.toUtf8() + "\r\n";
}

} // namespace

QByteArray TMediaProject::ProjectText(bool payloadVariant) const
{
    QByteArray text;
    text += Line(QStringLiteral("[Media]"));
    // Number is the full count; kMaxItems limits only reading.
    text += Line(QStringLiteral("Number=%1").arg(Count()));
    for (int i = 0; i < Count(); ++i) {
        // In the payload variant, "Intro.swf" is written as "Intro".
        const QString entry = payloadVariant ? WithoutExtension4(MediaNames[i]) : MediaPaths[i];
        text += Line(QStringLiteral("Item%1=").arg(i) + entry);
    }
    text += Line(QStringLiteral("[Option]"));
    text += Line(QStringLiteral("Title=") + Options.Title.trimmed());
    text += Line(QStringLiteral("Author=") + Options.Author.trimmed());
    text += Line(QStringLiteral("WebSite=") + Options.WebSite.trimmed());
    text += Line(QStringLiteral("Copyright=") + Options.Copyright.trimmed());
    return text;
}

void TMediaProject::WriteProjectFile(const QString& fileName, bool payloadVariant) const
{
    QSaveFile file(fileName);
    const QByteArray text = ProjectText(payloadVariant);
    // An open failure, a short write or a failed commit all throw. An uncommitted QSaveFile
    // discards its temporary file, so the old file keeps its content.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        throw EFOpenError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString()));
}

bool TMediaProject::LoadProjectFile(const QString& fileName, QStringList* added)
{
    const TProjectFileContent content = ReadProjectFile(fileName);
    if (!content.Loaded)
        return false;
    // `added` receives only paths that were new; duplicates of listed paths are left out.
    for (const QString& item : content.Items)
        if (AddSwfFile(item) && added)
            *added << item;
    // The options are replaced even when every listed movie was already present.
    Options = content.Options;
    return true;
}
