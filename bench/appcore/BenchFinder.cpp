// The cache finder's Find over a Firefox cache of 20,000 small movies made in a temporary
// folder, with the window shown (offscreen): entries listed per second, drawing and input
// handling included.
#include "app/UnitTempInteger.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtEndian>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The number of entry files; every iteration of the finder benchmark counts this many items.
constexpr int kEntries = 20000;

void putBe32(QByteArray& out, quint32 v)
{
    char b[4];
    qToBigEndian(v, b);
    out.append(b, 4);
}

// The body comes first, then a zero word, two hash bytes, eight big-endian fields (the seventh is
// the key's length), the key with a closing NUL, and finally the body length.
QByteArray firefoxEntry(const QByteArray& key, const QByteArray& body)
{
    QByteArray e = body;
    putBe32(e, 0);
    e.append("\0\0", 2);
    for (quint32 field : { 3u, 1u, 1700000000u, 1700000000u, 1u, 0xffffffffu, quint32(key.size()), 0u })
        putBe32(e, field);
    e += key;
    e += '\0';
    putBe32(e, quint32(body.size()));
    return e;
}

// The cache is built on the first call only. The static QTemporaryDir keeps the folder until exit.
// Entry names are i in 40 uppercase hex digits, so 255 becomes 38 zeros followed by "FF".
const QString& cacheHome()
{
    static std::unique_ptr<QTemporaryDir> home;
    static QString path;
    if (!home) {
        home = std::make_unique<QTemporaryDir>();
        path = home->path();
        const QString entries = path + "/.cache/mozilla/firefox/bench.default/cache2/entries";
        QDir().mkpath(entries);
        const QByteArray body = QByteArray("FWS\x06") + QByteArray(1000, 'm');
        for (int i = 0; i < kEntries; ++i) {
            QFile f(entries + QStringLiteral("/%1").arg(i, 40, 16, QLatin1Char('0')).toUpper());
            if (f.open(QIODevice::WriteOnly))
                f.write(firefoxEntry(QStringLiteral(":http://s.example/m%1.swf").arg(i).toUtf8(), body));
        }
    }
    return path;
}

void BM_FinderFind20000(benchmark::State& state)
{
    const QString home = cacheHome();
    for (auto _ : state) {
        // Each folder the form asks for gets a fresh BrowserCache over the temporary home.
        TFrmTempInteger form(nullptr, nullptr, [home](const QString& folder) {
            return std::make_unique<BrowserCache>(FindBrowserCacheFolders(home), folder);
        });
        form.show();
        form.BtnFindClick();
        benchmark::DoNotOptimize(form.recordList->topLevelItemCount());
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
// The count is fixed at two because each iteration lists all 20,000 entries.
BENCHMARK(BM_FinderFind20000)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    // Offscreen is used only when no platform is set, so the environment can choose another.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
