// The browser cache readers on a Firefox cache of 50,000 small entries made in a temporary
// folder: how long until the first entry is listed (the target: at once, well under a
// second, whatever the cache's size), and the cost of each further entry (read, checked and
// its body written out).
#include "app/BrowserCache.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kEntries = 50000;

void putBe32(QByteArray& out, quint32 v)
{
    char b[4];
    qToBigEndian(v, b);
    out.append(b, 4);
}

QByteArray firefoxEntry(const QByteArray& key, const QByteArray& body)
{
    QByteArray e = body;
    putBe32(e, 0);
    e.append("\0\0", 2); // one chunk hash
    for (quint32 field : { 3u, 1u, 1700000000u, 1700000000u, 1u, 0xffffffffu, quint32(key.size()), 0u })
        putBe32(e, field);
    e += key;
    e += '\0';
    e += QByteArray("response-head\0HTTP/1.1 200 OK\r\nContent-Type: application/x-shockwave-flash\r\n\0", 77);
    putBe32(e, quint32(body.size()));
    return e;
}

// The home folder with the cache, made once for all benchmarks.
const QString& cacheHome()
{
    static std::unique_ptr<QTemporaryDir> home;
    static QString path;
    if (!home) {
        home = std::make_unique<QTemporaryDir>();
        path = home->path();
        const QString entries = path + "/.cache/mozilla/firefox/bench.default/cache2/entries";
        QDir().mkpath(entries);
        const QByteArray body = QByteArray("FWS\x06") + QByteArray(2000, 'm');
        for (int i = 0; i < kEntries; ++i) {
            QFile f(entries + QStringLiteral("/%1").arg(i, 40, 16, QLatin1Char('0')).toUpper());
            if (f.open(QIODevice::WriteOnly))
                f.write(firefoxEntry(QStringLiteral(":http://s.example/m%1.swf").arg(i).toUtf8(), body));
        }
    }
    return path;
}

void BM_FirstEntryOf50000(benchmark::State& state)
{
    const BrowserCacheFolders folders = FindBrowserCacheFolders(cacheHome());
    for (auto _ : state) {
        QTemporaryDir out;
        BrowserCache cache(folders, out.path());
        cache.begin();
        benchmark::DoNotOptimize(cache.next());
    }
}
BENCHMARK(BM_FirstEntryOf50000)->Unit(benchmark::kMillisecond);

void BM_Next1000Entries(benchmark::State& state)
{
    const BrowserCacheFolders folders = FindBrowserCacheFolders(cacheHome());
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir out;
        BrowserCache cache(folders, out.path());
        cache.begin();
        state.ResumeTiming();
        for (int i = 0; i < 1000; ++i)
            benchmark::DoNotOptimize(cache.next());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Next1000Entries)->Unit(benchmark::kMillisecond);

} // namespace
