/*
 * Implements the shared helpers declared in Share.h: folder lookups that end in the delimiter,
 * settings access through IniFile, message boxes routed through prompts(), desktop shell calls,
 * size and duration texts, integer parsing and a natural order for file names. Two function-local
 * statics hold test overrides for the installation record and the settings file, and an empty
 * override means the default path. Every settings read or write builds a new IniFile on the
 * resolved path, so this code holds no handle between calls.
 */
#include "shared/Share.h"

#include "shared/DesktopShell.h"
#include "shared/Errors.h"
#include "shared/IniFile.h"
#include "shared/Prompts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QUrl>
#include <algorithm>
#include <cmath>

#ifndef QM_INSTALL_RECORD
// InstallRecordPath falls back to this path whenever no test override is set.
#define QM_INSTALL_RECORD "/etc/xdg/Quillmoor/install.ini"
#endif

namespace {

// AddBackslash appends this delimiter, and DeleteDir strips trailing ones.
const QChar kDelimiter = QLatin1Char('/');

// A function-local static exists before its first use, whatever the order of static
// initialisation. An empty text means no override.
QString& installRecordOverride()
{
    static QString path;
    return path;
}

// Same scheme as installRecordOverride. An empty text means ConfigPath falls back to the program
// folder.
QString& configOverride()
{
    static QString path;
    return path;
}

} // namespace

QString AppTitle()
{
    return QStringLiteral("Quillmoor");
}

QString HomePageUrl()
{
    return QUrl::fromLocalFile(GetAppPath() + QStringLiteral("help.html")).toString();
}

// ---- Folders ----

QString GetAppPath()
{
    // The process's own executable: inside the dialog library this is still the program.
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    // canonicalFilePath resolves the /proc link to the real executable, and absolutePath drops the
    // file name. For example, /opt/app/bin/prog becomes /opt/app/bin/.
    return AddBackslash(QFileInfo(exe.canonicalFilePath()).absolutePath());
}

void SetInstallRecordPath(const QString& iniPath)
{
    installRecordOverride() = iniPath;
}

QString InstallRecordPath()
{
    const QString& o = installRecordOverride();
    return o.isEmpty() ? QStringLiteral(QM_INSTALL_RECORD) : o;
}

QString GetInstallPath()
{
    const QString installed = IniFile(InstallRecordPath()).read(QStringLiteral("My Program"),
                                                                 QStringLiteral("InstallPath"));
    // An empty value, whatever the reason, falls back to the executable's folder. A non-empty one
    // gets the delimiter appended.
    return installed.isEmpty() ? GetAppPath() : AddBackslash(installed);
}

QString GetSystemPath()
{
    return AddBackslash(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        + QStringLiteral("Quillmoor") + kDelimiter;
}

QString GetTempDir()
{
    return AddBackslash(QDir::tempPath());
}

QString AddBackslash(const QString& path)
{
    // Adds at most one delimiter: "/tmp" becomes "/tmp/", "/tmp/" stays, and an empty text becomes
    // "/".
    return path.endsWith(kDelimiter) ? path : path + kDelimiter;
}

// ---- Settings ----

QString ConfigPath()
{
    const QString& o = configOverride();
    // With no override, the settings file is config.ini in the executable's folder.
    return o.isEmpty() ? GetAppPath() + QStringLiteral("config.ini") : o;
}

void SetConfigPathForTesting(const QString& path)
{
    configOverride() = path;
}

QString ReadConfig(const QString& section, const QString& key)
{
    return IniFile(ConfigPath()).read(section, key);
}

void WriteConfig(const QString& section, const QString& key, const QString& value)
{
    IniFile(ConfigPath()).write(section, key, value);
}

void UpdateRecentFolders(const QString& iniPath, const QString& folder)
{
    const IniFile ini(iniPath);
    const QString section = QStringLiteral("Finished");
    const QString number = ini.read(section, QStringLiteral("Number"));
    // A missing or non-numeric Number keeps 5 entries.
    const int max = StrToIntDef(number, 5);

    QStringList kept;
    // Stops at the first gap or at the folder itself, and entries behind that point are not
    // rewritten. Moving an existing folder forward therefore keeps the rest in place: A,B,C,D,E
    // with C becomes C,A,B,D,E.
    for (int i = 0; i < max; ++i) {
        const QString item = ini.read(section, QStringLiteral("Item%1").arg(i));
        if (item.isEmpty() || item == folder)
            break;
        kept << item;
    }
    // A full list drops its oldest entry, so A..E with X becomes X,A,B,C,D. When Number is 0 or
    // below, nothing is read and only Item0 is written.
    if (kept.size() == max && !kept.isEmpty())
        kept.removeLast();
    kept.prepend(folder);
    for (int i = 0; i < kept.size(); ++i)
        ini.write(section, QStringLiteral("Item%1").arg(i), kept[i]);
}

// ---- Message boxes ----

namespace {

// The window a box belongs to. Right after another box has closed no window is active yet;
// the modal window underneath is then the owner, so the box is never left behind it.
QWidget* BoxOwner()
{
    QWidget* owner = QApplication::activeWindow();
    return owner ? owner : QApplication::activeModalWidget();
}

} // namespace

void ShowMsg(int kind, const QString& message)
{
    Prompts::Icon icon;
    QString caption;
    switch (kind) {
    // Every error box of the program carries its title, as the application's own error box.
    case 1: icon = Prompts::Icon::Error; caption = AppTitle(); break;
    case 2: icon = Prompts::Icon::Warning; caption = QStringLiteral("Warning"); break;
    case 3: icon = Prompts::Icon::Information; caption = QStringLiteral("Information"); break;
    default: return;
    }
    prompts().message(BoxOwner(), icon, caption, message);
}

bool ConfirmReplace(const QString& fileName)
{
    // A missing file needs no question.
    if (!QFileInfo::exists(fileName))
        return true;
    const QString text = fileName + QStringLiteral(" already exists.\nDo you want to replace it?");
    // Only an explicit No refuses. Closing the box gives Closed, which counts as agreeing to
    // replace.
    return prompts().question(BoxOwner(), Prompts::Icon::Question, AppTitle(), text)
        != Prompts::Answer::No;
}

// ---- Shell ----

void ShellOpen(QWidget* /*window*/, const QString& target)
{
    if (target.isEmpty())
        return;
    const QUrl asUrl(target);
    const bool isAddress = asUrl.isValid() && asUrl.scheme().size() > 1 && !QFileInfo::exists(target);
    desktopShell().openUrl(isAddress ? asUrl : QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath()));
}

void SelectInExplorer(const QString& fileName)
{
    desktopShell().showItems({ fileName });
}

bool DeleteDir(const QString& folder)
{
    QString path = folder;
    // With a trailing delimiter, the path would name the folder a link points to rather than the
    // link itself. "/" keeps its single character.
    while (path.size() > 1 && path.endsWith(kDelimiter))
        path.chop(1);
    const QFileInfo info(path);
    // A dangling link does not exist but still counts, so it can be removed.
    if (path.isEmpty() || (!info.exists() && !info.isSymLink()))
        return false;
    if (info.isSymLink()) {
        // Only the link goes; the folder it points to is not ours to delete.
        QFile::remove(path);
    } else if (info.isDir()) {
        QDir(path).removeRecursively();
    } else {
        // A plain file is not a folder: it is left alone and the result is false.
        return false;
    }
    // The result is checked afresh instead of taken from the removal calls, so a partly removed
    // tree gives false.
    return !QFileInfo(path).exists() && !QFileInfo(path).isSymLink();
}

void EnsureDir(const QString& folder)
{
    // mkdir makes one level only. A missing parent or an existing folder makes it return false,
    // and that result is not used.
    if (!folder.isEmpty())
        QDir().mkdir(folder);
}

// ---- Sizes and durations ----

qint64 FileSizeOf(const QString& fileName)
{
    QFile f(fileName);
    // Opening the file makes an unreadable file throw, with Qt's error text appended, instead of
    // returning a size.
    if (!f.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, f.errorString()));
    return f.size();
}

QString FileSizeText(const QString& fileName)
{
    return QString::number(FileSizeOf(fileName));
}

QString FormatSize(qint64 bytes)
{
    const qint64 kb = bytes / 1024;
    // Integer division means any size below 1024 bytes, including zero and negative sizes, shows
    // "1KB".
    if (kb < 1)
        return QStringLiteral("1KB");
    // Whole KB are truncated, not rounded: 1536 bytes is "1KB".
    if (kb < 1024)
        return QString::number(kb) + QStringLiteral("KB");
    // One decimal place, halves to even (nearbyint under the default rounding mode).
    const double mb = std::nearbyint((static_cast<double>(kb) / 1024.0) / 0.1) * 0.1;
    // Worked example: 1536 KB gives 1.5, then 15 after dividing by 0.1, so 15 × 0.1 =
    // 1.5000000000000002. Fifteen significant digits print "1.5MB". An exact 1024 KB prints "1MB"
    // with no decimal. The current locale's decimal separator is used, and grouping is off.
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(mb, 'g', 15) + QStringLiteral("MB");
}

QString FormatDuration(qint64 seconds)
{
    // Plain fields with no padding: 3725 seconds gives "1:2:5". Hours do not wrap at 24.
    return QStringLiteral("%1:%2:%3").arg(seconds / 3600).arg((seconds % 3600) / 60).arg(seconds % 60);
}

int StrToInt(const QString& text)
{
    bool ok = false;
    // trimmed allows blanks around the number. toInt accepts a leading sign and fails on any other
    // character or on a value outside int range.
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

int StrToIntDef(const QString& text, int fallback)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    // Same parsing as StrToInt. Empty text, stray characters or overflow give `fallback`.
    return ok ? value : fallback;
}

// ---- Ordering of file names ----

namespace {

bool isDigit(QChar c)
{
    // Only ASCII digits count, so other Unicode digits compare as ordinary characters.
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

int NaturalCompare(const QString& a, const QString& b)
{
    const qsizetype na = a.size();
    const qsizetype nb = b.size();
    qsizetype i = 0;
    qsizetype j = 0;
    int zerosTieBreak = 0; // "007" after "7" when all else is equal
    // Walks both names in step. A digit in one name against a letter in the other goes to the
    // character comparison, where ASCII digits sort before letters.
    while (i < na && j < nb) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            // Compare the digit runs by value: skip leading zeros, then the longer run is the
            // larger number, else the first differing digit decides. No conversion, so runs
            // of any length work.
            qsizetype ia = i, jb = j;
            while (ia < na && a[ia] == QLatin1Char('0'))
                ++ia;
            while (jb < nb && b[jb] == QLatin1Char('0'))
                ++jb;
            qsizetype ea = ia, eb = jb;
            while (ea < na && isDigit(a[ea]))
                ++ea;
            while (eb < nb && isDigit(b[eb]))
                ++eb;
            const qsizetype lenA = ea - ia;
            const qsizetype lenB = eb - jb;
            if (lenA != lenB)
                return lenA < lenB ? -1 : 1;
            for (qsizetype k = 0; k < lenA; ++k) {
                if (a[ia + k] != b[jb + k])
                    return a[ia + k] < b[jb + k] ? -1 : 1;
            }
            // Only the first run whose leading zeros differ sets the tie-break, and it decides
            // only if nothing later differs.
            if (zerosTieBreak == 0 && (ia - i) != (jb - j))
                zerosTieBreak = (ia - i) < (jb - j) ? -1 : 1;
            i = ea;
            j = eb;
            continue;
        }
        // Folded characters compare by UTF-16 code unit, not by locale collation, so an accented
        // letter sorts after "z".
        const QChar ca = a[i].toCaseFolded();
        const QChar cb = b[j].toCaseFolded();
        if (ca != cb)
            return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    // When one name is used up first, it sorts first: "movie" comes before "movie_1".
    if (i < na || j < nb)
        return i < na ? 1 : -1;
    if (zerosTieBreak != 0)
        return zerosTieBreak;
    // Names that differ only in case: a fixed order keeps listings stable.
    return a.compare(b);
}

void SortNatural(QStringList& names)
{
    // stable_sort keeps equal names in their given order. NaturalCompare gives zero only for
    // identical texts, so duplicates are the only ties.
    std::stable_sort(names.begin(), names.end(),
                     [](const QString& x, const QString& y) { return NaturalCompare(x, y) < 0; });
}
