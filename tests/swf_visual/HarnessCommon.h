#pragma once
// What both corpus harnesses (pictures and trace output) need: numbers from test.toml, the
// events of input.json fed to a player, and the checked-in list of passing tests.
#include <QJsonArray>
#include <QSet>
#include <QString>
#include <QVariant>

namespace swf {
class Player;
}

namespace harness {

// An integer of test.toml, or `fallback` when it is absent or not a number.
int toInt(const QVariant& v, int fallback);

// Feeds the events of input.json from `next` up to the next Wait (mouse, wheel, key down and up).
void sendInput(swf::Player& player, const QJsonArray& events, int& next);

// The names of a passing list (one a line, "#" starts a comment); false when it cannot be read.
bool readPassingList(const QString& path, QSet<QString>& names);

} // namespace harness
