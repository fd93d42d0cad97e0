/*
 * Holds the listed movies as folder and name pairs, plus two indexes: FCurrentIndex, the entry
 * playback treats as current, and m_highlighted, the row that per-file commands act on.
 * SelectNextItem moves the current index by the stored play order, and Next, Previous, First and
 * Last set it directly. These callers then use PlayItem, which highlights and marks the entry and
 * passes its full path to the play callback. The order is read from the settings on each
 * SelectNextItem, so a change applies at the next movie end. Removals do not move the current
 * index; clampCurrentIndex pulls it back before it is used.
 */
#include "app/Playlist.h"

#include "shared/Share.h"

#include <chrono>

namespace {

const QString kSection = QStringLiteral("Preview");
const QString kOrderKey = QStringLiteral("IsPlayOrder");

Playlist::Entry entryFromPath(const QString& fullPath)
{
    // Cuts after the last '/': "/a/b.swf" gives cut 3, folder "/a/" and name "b.swf"; with no
    // slash lastIndexOf is -1, so cut is 0 and the folder is empty.
    const qsizetype cut = fullPath.lastIndexOf(QLatin1Char('/')) + 1;
    return { fullPath.left(cut), fullPath.mid(cut) };
}

} // namespace

Playlist::Playlist()
    : m_generator(static_cast<std::mt19937::result_type>(
          std::chrono::steady_clock::now().time_since_epoch().count()))
{
    // Default source of random indexes; it is only called with a count of at least 1, since
    // SelectNextItem returns first on an empty list.
    m_random = [this](int count) {
        return std::uniform_int_distribution<int>(0, count - 1)(m_generator);
    };
}

void Playlist::Fill(const QStringList& fullPaths)
{
    m_entries.clear();
    // Fill clears the highlight but leaves the current index, which clampCurrentIndex later pulls
    // into the new list.
    m_highlighted = -1;
    Append(fullPaths);
}

void Playlist::Append(const QStringList& fullPaths)
{
    for (const QString& path : fullPaths)
        m_entries.push_back(entryFromPath(path));
}

void Playlist::RemoveChecked()
{
    std::erase_if(m_entries, [](const Entry& e) { return e.check == Checked; });
    // When every entry goes, count() - 1 makes the highlight -1.
    if (m_highlighted >= count())
        m_highlighted = count() - 1;
}

void Playlist::RemoveAll()
{
    m_entries.clear();
    m_highlighted = -1;
}

void Playlist::RemoveEntry(int index)
{
    if (index < 0 || index >= count())
        return;
    m_entries.erase(m_entries.begin() + index);
    if (m_highlighted >= count())
        m_highlighted = count() - 1;
}

void Playlist::RenameEntry(int index, const QString& newName)
{
    if (index >= 0 && index < count())
        m_entries[static_cast<size_t>(index)].name = newName;
}

QString Playlist::FullPath(int index) const
{
    const Entry& e = entry(index);
    return AddBackslash(e.folder) + e.name;
}

void Playlist::setCheck(int index, CheckState state)
{
    if (index >= 0 && index < count())
        m_entries[static_cast<size_t>(index)].check = state;
}

QStringList Playlist::checkedPaths() const
{
    QStringList paths;
    for (int i = 0; i < count(); ++i) {
        if (m_entries[static_cast<size_t>(i)].check == Checked)
            paths << FullPath(i);
    }
    return paths;
}

void Playlist::clampCurrentIndex()
{
    if (FCurrentIndex >= count())
        FCurrentIndex = count() - 1;
}

void Playlist::MarkPlaying(int index)
{
    if (index < 0 || index >= count())
        return;
    // Clears every mark first, so at most one entry shows as playing.
    for (Entry& e : m_entries)
        e.picture = PictureEntry;
    m_entries[static_cast<size_t>(index)].picture = PicturePlaying;
}

void Playlist::PlayItem(int index)
{
    // An empty list plays nothing and resets the current index to -1.
    if (m_entries.empty()) {
        FCurrentIndex = -1;
        return;
    }
    if (index < 0 || index >= count())
        return; // every caller sets a valid index; a stray one plays nothing
    m_highlighted = index;
    MarkPlaying(index);
    if (m_play)
        m_play(FullPath(index));
}

void Playlist::SelectNextItem()
{
    if (m_entries.empty())
        return;
    const int order = StoredOrder();
    clampCurrentIndex();
    switch (order) {
    case Sequential:
        // Wraps from the last entry to the first: with 3 entries, 2 becomes 0; -1 (nothing played
        // yet) becomes 0.
        FCurrentIndex = FCurrentIndex < count() - 1 ? FCurrentIndex + 1 : 0;
        break;
    case Random:
        FCurrentIndex = m_random(count());
        break;
    case LoopOne:
        // Loop-one keeps the same index and only chooses entry 0 when none is current yet.
        if (FCurrentIndex == -1)
            FCurrentIndex = 0;
        break;
    }
}

void Playlist::Next()
{
    clampCurrentIndex();
    // With 3 entries, 2 wraps to 0 and -1 becomes 0; on an empty list 0 is set, and PlayItem then
    // resets it to -1.
    FCurrentIndex = count() == FCurrentIndex + 1 ? 0 : FCurrentIndex + 1;
    PlayItem(FCurrentIndex);
}

void Playlist::Previous()
{
    clampCurrentIndex();
    // Going back from 0 (or from -1) wraps to the last entry.
    FCurrentIndex = FCurrentIndex - 1 < 0 ? count() - 1 : FCurrentIndex - 1;
    PlayItem(FCurrentIndex);
}

void Playlist::First()
{
    FCurrentIndex = 0;
    PlayItem(FCurrentIndex);
}

void Playlist::Last()
{
    // On an empty list this sets -1, which PlayItem leaves at -1.
    FCurrentIndex = count() - 1;
    PlayItem(FCurrentIndex);
}

void Playlist::PlayHighlighted()
{
    if (m_entries.empty() || m_highlighted < 0 || m_highlighted >= count())
        return;
    FCurrentIndex = m_highlighted;
    PlayItem(FCurrentIndex);
}

bool Playlist::IsNearEnd(int currentFrame, int totalFrames)
{
    // Stills and short movies whose life is in their sprites or scripts would be over at
    // the first poll: they stay until the user moves on.
    if (totalFrames <= kShortMovieFrames)
        return false;
    // Near end means F > T - 10: for T = 100, frames 91 to 99 count, nine frames in all.
    return static_cast<qint64>(currentFrame) > static_cast<qint64>(totalFrames) - 10;
}

bool Playlist::StoreOrder(int order)
{
    // Only the three Order values are written, so StoredOrder never reads back a value that was
    // stored here out of range.
    if (order < Sequential || order > LoopOne)
        return false;
    WriteConfig(kSection, kOrderKey, QString::number(order));
    return true;
}

int Playlist::StoredOrder()
{
    // A fresh or damaged settings file plays in sequence rather than stopping the player.
    const QString stored = ReadConfig(kSection, kOrderKey).trimmed();
    if (stored == QLatin1String("1"))
        return Random;
    if (stored == QLatin1String("2"))
        return LoopOne;
    return Sequential;
}

QString Playlist::countCaption() const
{
    return QStringLiteral("Play Flash Files:  %1").arg(count());
}
