/*
 * Helpers shared by the harnesses: reading an integer from a TOML value, replaying recorded input
 * events into a Player, and reading the list of passing tests. sendInput keeps its place through
 * the caller's index, so each call resumes where the previous one stopped.
 */
#include "HarnessCommon.h"

#include "swf/player/Player.h"

#include <QFile>
#include <QHash>
#include <QJsonObject>
#include <QPointF>

namespace harness {

// Returns fallback when v is invalid or does not convert to an int, for example the string "abc".
int toInt(const QVariant& v, int fallback)
{
    bool ok = false;
    const int i = v.toInt(&ok);
    return v.isValid() && ok ? i : fallback;
}

void sendInput(swf::Player& player, const QJsonArray& events, int& next)
{
    // Events are consumed up to and including the next Wait. If no Wait remains, next ends at
    // events.size() and later calls send nothing.
    while (next < events.size()) {
        const QJsonObject e = events[next++].toObject();
        const QString type = e.value(QStringLiteral("type")).toString();
        if (type == QLatin1String("Wait"))
            return;
        // A missing pos gives the point (0, 0).
        const QJsonArray pos = e.value(QStringLiteral("pos")).toArray();
        const QPointF p(pos.at(0).toDouble(), pos.at(1).toDouble());
        // btn defaults to Left. Presses and releases of other buttons are dropped; moves and wheel
        // events are not.
        const bool left = e.value(QStringLiteral("btn")).toString(QStringLiteral("Left")) == QLatin1String("Left");
        static const QHash<QString, int> named{
            {"Tab", Qt::Key_Tab},     {"Escape", Qt::Key_Escape}, {"Enter", Qt::Key_Return},
            {"Return", Qt::Key_Return}, {"Backspace", Qt::Key_Backspace}, {"Delete", Qt::Key_Delete},
            {"Left", Qt::Key_Left},   {"Right", Qt::Key_Right},   {"Up", Qt::Key_Up},
            {"Down", Qt::Key_Down},   {"Home", Qt::Key_Home},     {"End", Qt::Key_End},
            {"PageUp", Qt::Key_PageUp}, {"PageDown", Qt::Key_PageDown}, {"Insert", Qt::Key_Insert},
            {"Shift", Qt::Key_Shift}, {"Control", Qt::Key_Control}, {"Alt", Qt::Key_Alt}, {"Space", Qt::Key_Space},
        };
        const QString key = e.value(QStringLiteral("key")).toString();
        if (type == QLatin1String("MouseMove"))
            player.mouseMove(p);
        else if (type == QLatin1String("MouseDown") && left)
            player.mousePress(p);
        else if (type == QLatin1String("MouseUp") && left)
            player.mouseRelease(p);
        else if (type == QLatin1String("MouseWheel"))
            player.mouseWheel(e.value(QStringLiteral("lines")).toInt());
        else if (type == QLatin1String("KeyDown") || type == QLatin1String("KeyUp")) {
            int code = 0;
            QChar c;
            if (named.contains(key)) {
                code = named.value(key);
                if (key == QLatin1String("Space"))
                    c = QLatin1Char(' ');
            } else if (key.size() == 1) {
                // A one-character key sends its upper-case code with the typed character, so "a"
                // gives code 65 with text 'a'. Named keys other than Space carry no character.
                // Unknown longer names leave code at 0 and are dropped.
                code = key[0].toUpper().unicode();
                c = key[0];
            }
            if (code && type == QLatin1String("KeyDown"))
                player.keyPress(code, c);
            else if (code)
                player.keyRelease(code);
        }
    }
}

// Text after # is a comment, and blank lines are skipped. Names are added to whatever the set
// already holds. Returns false only when the file cannot be opened.
bool readPassingList(const QString& path, QSet<QString>& names)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        const QString name = line.section(QLatin1Char('#'), 0, 0).trimmed();
        if (!name.isEmpty())
            names.insert(name);
    }
    return true;
}

} // namespace harness
