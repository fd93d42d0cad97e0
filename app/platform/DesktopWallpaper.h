#pragma once
// The desktop wallpaper on Linux desktops. The player's wallpaper commands describe what they
// want with the three values a Windows desktop keeps ("wallpaper", "TileWallpaper",
// "WallpaperStyle"); this layer turns them into the running desktop's own settings:
// GNOME and its relatives through gsettings, KDE Plasma through its D-Bus scripting
// interface, Xfce through xfconf-query, and any other X desktop through feh.
#include <QList>
#include <functional>
#include <QString>
#include <QStringList>

// The wallpaper commands, numbered as the items of the player's menu (their Tag).
enum class WallpaperCommand { Center = 1, Tile = 2, Stretch = 3, Clear = 4 };

// The three values kept for each command: the picture (empty: no wallpaper), "1" for a tiled
// picture, "2" for a stretched one. Clear leaves all three empty.
struct WallpaperValues {
    QString wallpaper;
    QString tileWallpaper;
    QString wallpaperStyle;
    bool operator==(const WallpaperValues&) const = default;
};
WallpaperValues WallpaperValuesFor(WallpaperCommand command, const QString& picture);

enum class DesktopKind { None, Gnome, Cinnamon, Mate, Kde, Xfce, Feh };

// The desktop that sets wallpapers here: XDG_CURRENT_DESKTOP names it (a list separated by
// colons, case ignored); the program it needs must be on PATH (`findProgram` finds it).
// Without a known desktop, or without its program, feh is used when present; else None.
DesktopKind DetectDesktop(const QString& currentDesktop,
                          const std::function<bool(const QString&)>& findProgram);

// One program run with its arguments.
struct DesktopCommand {
    QString program;
    QStringList arguments;
    // A command whose failure does not matter (a key older desktops lack).
    bool optional = false;
    bool operator==(const DesktopCommand&) const = default;
};

// The commands that put `values` on a desktop of `kind` (not Kde: Plasma takes a script).
// `blankPicture` is a one-pixel black picture feh tiles to clear the wallpaper.
QList<DesktopCommand> WallpaperCommandsFor(DesktopKind kind, const WallpaperValues& values,
                                           const QString& blankPicture);
// Xfce keeps one picture per monitor and workspace: the commands for the properties that
// `xfconf-query -c xfce4-desktop -l` listed (a default monitor when it listed none).
QList<DesktopCommand> XfceCommandsFor(const WallpaperValues& values, const QStringList& properties);
// The Plasma script that sets (or clears) the wallpaper of every desktop.
QString PlasmaWallpaperScript(const WallpaperValues& values);

class TDesktopWallpaper {
public:
    TDesktopWallpaper();
    virtual ~TDesktopWallpaper() = default;

    // Applies `values` to the running desktop. On failure returns false and fills `error`
    // with a sentence for the user (no supported desktop, a command that failed).
    bool Apply(const WallpaperValues& values, QString* error);

    // The values of the last command given (set before the desktop is asked).
    const WallpaperValues& Record() const { return m_record; }
    DesktopKind Desktop() const;

protected:
    // Runs one program, waiting a few seconds at most; its standard output goes to `output`.
    virtual bool Run(const DesktopCommand& command, QString* output);
    // Sends the script to Plasma's shell over the session bus.
    virtual bool RunPlasmaScript(const QString& script, QString* error);

private:
    WallpaperValues m_record;
};

// The text the user sees when no desktop or tool to set the wallpaper is found.
QString NoWallpaperDesktopMessage();
