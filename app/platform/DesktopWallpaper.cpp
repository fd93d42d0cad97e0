/*
 * Turns the three Windows-style wallpaper values into settings on the running Linux desktop.
 * DetectDesktop picks a desktop kind from XDG_CURRENT_DESKTOP and the programs on PATH.
 * WallpaperCommandsFor and XfceCommandsFor build lists of gsettings, feh or xfconf-query commands,
 * and PlasmaWallpaperScript builds a script for Plasma's D-Bus interface; none of these builders
 * start a process or touch the bus. TDesktopWallpaper::Apply records the values, detects the
 * desktop, and then either sends the script through RunPlasmaScript or runs the commands in order
 * through Run, stopping at the first required command that fails.
 */
#include "app/platform/DesktopWallpaper.h"

#include "shared/Share.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {

// The same limit applies to starting, finishing and the wait after a kill in Run, and to the D-Bus
// call, so one Run can block for up to about 30 seconds.
constexpr int kCommandTimeoutMs = 10000;

QString fileUri(const QString& path)
{
    return path.isEmpty() ? QString() : QUrl::fromLocalFile(path).toString();
}

bool isCleared(const WallpaperValues& v)
{
    return v.wallpaper.isEmpty();
}

bool isTiled(const WallpaperValues& v)
{
    // Only the exact string "1" counts as tiled; any other value falls through to stretched or
    // centred.
    return v.tileWallpaper == QLatin1String("1");
}

bool isStretched(const WallpaperValues& v)
{
    // Only the exact string "2" counts as stretched, so style "0" or any unknown value means
    // centred.
    return v.wallpaperStyle == QLatin1String("2");
}

DesktopCommand setting(const QString& schema, const QString& key, const QString& value, bool optional = false)
{
    return { QStringLiteral("gsettings"), { QStringLiteral("set"), schema, key, value }, optional };
}

QString blankPicturePath()
{
    // The file name is appended directly to GetSystemPath's result, with no separator added.
    return GetSystemPath() + QStringLiteral("OruQuillmoorBlank.bmp");
}

} // namespace

// Tile gives {picture, "1", "0"}. Clear, and any value outside the enum, gives three empty
// strings, which isCleared reads as "no wallpaper" whatever picture was passed.
WallpaperValues WallpaperValuesFor(WallpaperCommand command, const QString& picture)
{
    switch (command) {
    case WallpaperCommand::Center: return { picture, QStringLiteral("0"), QStringLiteral("0") };
    case WallpaperCommand::Tile: return { picture, QStringLiteral("1"), QStringLiteral("0") };
    case WallpaperCommand::Stretch: return { picture, QStringLiteral("0"), QStringLiteral("2") };
    case WallpaperCommand::Clear: break;
    }
    return {};
}

// Entries are checked in order and the first recognised one decides, because the loop breaks on
// it. "ubuntu:GNOME" skips "UBUNTU" and chooses Gnome, which needs gsettings. "XFCE:KDE" chooses
// Xfce and never reaches KDE; if xfconf-query is missing, the result is feh or None.
DesktopKind DetectDesktop(const QString& currentDesktop, const std::function<bool(const QString&)>& findProgram)
{
    DesktopKind kind = DesktopKind::None;
    QString needs;
    for (const QString& raw : currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QString name = raw.trimmed().toUpper();
        if (name == QLatin1String("KDE")) {
            return DesktopKind::Kde; // Plasma is reached over D-Bus, no program needed
        } else if (name == QLatin1String("XFCE")) {
            kind = DesktopKind::Xfce;
            needs = QStringLiteral("xfconf-query");
        } else if (name == QLatin1String("X-CINNAMON") || name == QLatin1String("CINNAMON")) {
            kind = DesktopKind::Cinnamon;
            needs = QStringLiteral("gsettings");
        } else if (name == QLatin1String("MATE")) {
            kind = DesktopKind::Mate;
            needs = QStringLiteral("gsettings");
        } else if (name == QLatin1String("GNOME") || name == QLatin1String("UNITY") || name == QLatin1String("BUDGIE")
                   || name == QLatin1String("PANTHEON") || name == QLatin1String("GNOME-FLASHBACK")
                   || name == QLatin1String("GNOME-CLASSIC")) {
            kind = DesktopKind::Gnome;
            needs = QStringLiteral("gsettings");
        } else {
            continue;
        }
        break;
    }
    if (kind != DesktopKind::None && findProgram(needs))
        return kind;
    return findProgram(QStringLiteral("feh")) ? DesktopKind::Feh : DesktopKind::None;
}

QList<DesktopCommand> WallpaperCommandsFor(DesktopKind kind, const WallpaperValues& values, const QString& blankPicture)
{
    // The checks run in a fixed order: cleared, tiled, stretched, centred. Values with tile "1"
    // and style "2" therefore count as tiled.
    const QString uri = fileUri(values.wallpaper);
    // GNOME's and Cinnamon's names for the picture options.
    const QString options = isCleared(values) ? QStringLiteral("none")
        : isTiled(values)                     ? QStringLiteral("wallpaper")
        : isStretched(values)                 ? QStringLiteral("stretched")
                                              : QStringLiteral("centered");
    switch (kind) {
    case DesktopKind::Gnome: {
        const QString schema = QStringLiteral("org.gnome.desktop.background");
        // The dark-style key is marked optional, so Apply ignores its failure on desktops that
        // lack it.
        return { setting(schema, QStringLiteral("picture-uri"), uri),
                 // Only GNOME 42 and later have a picture for the dark style.
                 setting(schema, QStringLiteral("picture-uri-dark"), uri, true),
                 setting(schema, QStringLiteral("picture-options"), options) };
    }
    case DesktopKind::Cinnamon: {
        const QString schema = QStringLiteral("org.cinnamon.desktop.background");
        return { setting(schema, QStringLiteral("picture-uri"), uri),
                 setting(schema, QStringLiteral("picture-options"), options) };
    }
    case DesktopKind::Mate: {
        const QString schema = QStringLiteral("org.mate.background");
        // This schema takes a plain path rather than a URI; on clear the path is empty.
        return { setting(schema, QStringLiteral("picture-filename"), values.wallpaper),
                 setting(schema, QStringLiteral("picture-options"), options) };
    }
    case DesktopKind::Feh: {
        // feh draws the root window; "clearing" tiles a black pixel. --bg-* also write
        // ~/.fehbg, so the choice lasts when the session starts feh again.
        if (isCleared(values))
            return { { QStringLiteral("feh"), { QStringLiteral("--bg-tile"), blankPicture } } };
        const QString mode = isTiled(values) ? QStringLiteral("--bg-tile")
            : isStretched(values)            ? QStringLiteral("--bg-scale")
                                             : QStringLiteral("--bg-center");
        return { { QStringLiteral("feh"), { mode, values.wallpaper } } };
    }
    case DesktopKind::Xfce:
        // No property list is given here, so only the default monitor path is used; Apply passes
        // the properties that xfconf-query listed instead.
        return XfceCommandsFor(values, {});
    case DesktopKind::Kde:
    // Plasma is handled by PlasmaWallpaperScript, so Kde and None give an empty list.
    case DesktopKind::None:
        break;
    }
    return {};
}

QList<DesktopCommand> XfceCommandsFor(const WallpaperValues& values, const QStringList& properties)
{
    QStringList images;
    // Only properties shaped like /backdrop/…/last-image are kept; each one is a monitor and
    // workspace slot.
    for (const QString& p : properties) {
        if (p.startsWith(QLatin1String("/backdrop/")) && p.endsWith(QLatin1String("/last-image")))
            images << p;
    }
    if (images.isEmpty())
        images << QStringLiteral("/backdrop/screen0/monitor0/workspace0/last-image");
    // xfdesktop's image styles: 0 none, 1 centred, 2 tiled, 3 stretched.
    const QString style = isCleared(values) ? QStringLiteral("0")
        : isTiled(values)                   ? QStringLiteral("2")
        : isStretched(values)               ? QStringLiteral("3")
                                            : QStringLiteral("1");
    QList<DesktopCommand> commands;
    const QString channel = QStringLiteral("xfce4-desktop");
    for (const QString& image : images) {
        // Dropping the 10 characters of "last-image" leaves the slot's prefix with its trailing
        // slash, so ".../workspace0/last-image" becomes ".../workspace0/image-style".
        const QString base = image.left(image.size() - int(qstrlen("last-image")));
        // On clear the stored picture is left alone and only style 0 is written. "-n" creates the
        // property if it is missing, and "-t" gives its type.
        if (!isCleared(values)) {
            commands.append({ QStringLiteral("xfconf-query"),
                              { QStringLiteral("-c"), channel, QStringLiteral("-p"), image, QStringLiteral("-n"),
                                QStringLiteral("-t"), QStringLiteral("string"), QStringLiteral("-s"),
                                values.wallpaper } });
        }
        commands.append({ QStringLiteral("xfconf-query"),
                          { QStringLiteral("-c"), channel, QStringLiteral("-p"), base + QStringLiteral("image-style"),
                            QStringLiteral("-n"), QStringLiteral("-t"), QStringLiteral("int"), QStringLiteral("-s"),
                            style } });
    }
    // xfdesktop redraws when a property changes; the picture file is always the same one, so
    // a new picture under the old name needs a reload.
    commands.append({ QStringLiteral("xfdesktop"), { QStringLiteral("--reload") }, true });
    // N slots give 2N+1 commands, or N+1 when clearing; two monitors with a picture give 5.
    return commands;
}

QString PlasmaWallpaperScript(const WallpaperValues& values)
{
    // The fill modes of Plasma's picture wallpaper: 0 stretch, 3 tile, 6 centre (pad).
    QString body;
    if (isCleared(values)) {
        body = QStringLiteral("d.wallpaperPlugin = 'org.kde.color';");
    } else {
        // Tiled gives 3, stretched gives 0, and anything else gives 6.
        const int fill = isTiled(values) ? 3 : isStretched(values) ? 0 : 6;
        QString uri = fileUri(values.wallpaper);
        // Backslashes are doubled before quotes are escaped, so the backslashes added for quotes
        // are not doubled again. The URI sits inside a single-quoted script string, so "it's"
        // becomes "it\'s".
        uri.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"));
        body = QStringLiteral("d.wallpaperPlugin = 'org.kde.image';"
                              " d.currentConfigGroup = ['Wallpaper', 'org.kde.image', 'General'];"
                              " d.writeConfig('Image', '%1'); d.writeConfig('FillMode', %2);")
                   .arg(uri)
                   .arg(fill);
    }
    // The body runs once for each desktop, bound to d, so every desktop gets the same wallpaper.
    return QStringLiteral("var all = desktops(); for (var i = 0; i < all.length; ++i) { var d = all[i]; %1 }")
        .arg(body);
}

QString NoWallpaperDesktopMessage()
{
    return QStringLiteral("The wallpaper cannot be set: no supported desktop was found. Quillmoor sets the "
                          "wallpaper on GNOME, KDE Plasma, Xfce, Cinnamon and MATE, and elsewhere with the "
                          "program feh, which is not installed.");
}

TDesktopWallpaper::TDesktopWallpaper() = default;

DesktopKind TDesktopWallpaper::Desktop() const
{
    // The environment and PATH are read again on every call; nothing is cached.
    return DetectDesktop(qEnvironmentVariable("XDG_CURRENT_DESKTOP"),
                         [](const QString& program) { return !QStandardPaths::findExecutable(program).isEmpty(); });
}

bool TDesktopWallpaper::Apply(const WallpaperValues& values, QString* error)
{
    // The values are recorded before any check, so Record reflects the request even when Apply
    // fails.
    m_record = values;
    const DesktopKind kind = Desktop();
    // The error is written only when the caller passed a pointer; the lambda always returns false.
    auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    switch (kind) {
    case DesktopKind::None:
        return fail(NoWallpaperDesktopMessage());
    case DesktopKind::Kde: {
        QString why;
        if (!RunPlasmaScript(PlasmaWallpaperScript(values), &why))
            return fail(QStringLiteral("The wallpaper could not be set: KDE Plasma did not take it (%1).").arg(why));
        return true;
    }
    default:
        break;
    }

    QList<DesktopCommand> commands;
    if (kind == DesktopKind::Xfce) {
        QString listed;
        // The result of this listing is ignored. If the listing cannot run, listed stays empty and
        // XfceCommandsFor falls back to the default slot.
        Run({ QStringLiteral("xfconf-query"), { QStringLiteral("-c"), QStringLiteral("xfce4-desktop"), QStringLiteral("-l") } },
            &listed);
        commands = XfceCommandsFor(values, listed.split(QLatin1Char('\n'), Qt::SkipEmptyParts));
    } else {
        const QString blank = blankPicturePath();
        // The one-pixel black picture is made only when it is needed: feh, clearing, and no file
        // yet. Its folder is created first.
        if (kind == DesktopKind::Feh && isCleared(values) && !QFileInfo::exists(blank)) {
            QDir().mkpath(QFileInfo(blank).absolutePath());
            QImage pixel(1, 1, QImage::Format_RGB32);
            pixel.fill(Qt::black);
            pixel.save(blank, "BMP");
        }
        commands = WallpaperCommandsFor(kind, values, blank);
    }
    // Commands that already ran stay applied. On GNOME a failed picture-uri stops here, while a
    // failed picture-uri-dark is skipped because it is optional.
    for (const DesktopCommand& c : commands) {
        if (!Run(c, nullptr) && !c.optional)
            return fail(QStringLiteral("The wallpaper could not be set: \"%1 %2\" failed.")
                            .arg(c.program, c.arguments.join(QLatin1Char(' '))));
    }
    return true;
}

bool TDesktopWallpaper::Run(const DesktopCommand& command, QString* output)
{
    // A program not found on PATH fails without starting any process.
    const QString program = QStandardPaths::findExecutable(command.program);
    if (program.isEmpty())
        return false;
    QProcess p;
    p.setProgram(program);
    p.setArguments(command.arguments);
    // With no input the child cannot wait on stdin. When no output is wanted it goes to the null
    // device, so an unread pipe cannot fill.
    p.setStandardInputFile(QProcess::nullDevice());
    if (!output)
        p.setStandardOutputFile(QProcess::nullDevice());
    p.start();
    if (!p.waitForStarted(kCommandTimeoutMs))
        return false;
    // A process that does not finish in time is killed and counts as a failure.
    if (!p.waitForFinished(kCommandTimeoutMs)) {
        p.kill();
        p.waitForFinished(kCommandTimeoutMs);
        return false;
    }
    if (output)
        *output = QString::fromLocal8Bit(p.readAllStandardOutput().left(1 << 20));
    // Success needs both a normal exit and exit code 0, so a crash returns false.
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool TDesktopWallpaper::RunPlasmaScript(const QString& script, QString* error)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.kde.plasmashell"),
                                                       QStringLiteral("/PlasmaShell"),
                                                       QStringLiteral("org.kde.PlasmaShell"),
                                                       QStringLiteral("evaluateScript"));
    call << script;
    // The call blocks for up to kCommandTimeoutMs. Only an error reply counts as failure; the
    // content of a normal reply is ignored.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, kCommandTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        if (error)
            *error = reply.errorMessage();
        return false;
    }
    return true;
}
