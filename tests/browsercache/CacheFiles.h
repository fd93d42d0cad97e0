#pragma once
// Cache entry files built for tests, in the layouts the browsers write.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace cachetest {

// The home folder holding the caches that real browsers wrote (data/home).
QString fixtureHome();

// A Chromium simple-cache entry file ("<hash>_0"): header, key, body (stream 1) and its end
// record, stream 0, optionally the key's SHA-256, and the final end record.
QByteArray chromiumEntry(const QByteArray& key, const QByteArray& body, const QByteArray& stream0 = "HTTP/1.1 200 OK",
                         bool withCrc = true, bool withKeySha = true);

// A Firefox cache2 entry file: body, metadata hash, chunk hashes, header (of `version`), key,
// elements, and the metadata offset.
QByteArray firefoxEntry(const QByteArray& key, const QByteArray& body, quint32 lastFetched,
                        const QList<QPair<QByteArray, QByteArray>>& elements = {}, quint32 version = 3);

} // namespace cachetest
