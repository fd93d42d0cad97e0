/*
 * Builds byte images of browser cache entry files for tests. Small writers append fixed-width
 * integers to a QByteArray in little- or big-endian order, endRecord packs the trailer that
 * follows each Chromium stream, and crcOf computes a zlib CRC-32. chromiumEntry and firefoxEntry
 * join these pieces in sequence, so each field's offset depends on everything appended before it.
 * fixtureHome names the home folder under the test data directory.
 */
#include "tests/browsercache/CacheFiles.h"

#include <QDir>
#include <QtEndian>

#include <zlib.h>

namespace cachetest {

namespace {

// Appends v least significant byte first; 0x01020304 becomes 04 03 02 01.
void putLe32(QByteArray& out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

void putLe64(QByteArray& out, quint64 v)
{
    char b[8];
    qToLittleEndian(v, b);
    out.append(b, 8);
}

// Most significant byte first, as the Firefox layout below uses.
void putBe32(QByteArray& out, quint32 v)
{
    char b[4];
    qToBigEndian(v, b);
    out.append(b, 4);
}

// Always 24 bytes: the 64-bit constant, flags, CRC, stream size and a zero word.
QByteArray endRecord(quint32 flags, quint32 crc, quint32 streamSize)
{
    QByteArray r;
    putLe64(r, 0xf4fa6f45970d41d8ULL);
    putLe32(r, flags);
    putLe32(r, crc);
    putLe32(r, streamSize);
    putLe32(r, 0);
    return r;
}

// Seeds with zlib's initial value (crc32 over a null buffer), then folds in the whole array.
quint32 crcOf(const QByteArray& bytes)
{
    return quint32(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size())));
}

} // namespace

QString fixtureHome()
{
    return QDir::cleanPath(QStringLiteral(QM_TEST_DATA_DIR) + QStringLiteral("/home"));
}

QByteArray chromiumEntry(const QByteArray& key, const QByteArray& body, const QByteArray& stream0, bool withCrc,
                         bool withKeySha)
{
    QByteArray e;
    putLe64(e, 0xfcfb6d1ba7725c30ULL);
    putLe32(e, 5);
    putLe32(e, quint32(key.size()));
    putLe32(e, 0x12345678); // key hash: not checked by the reader
    putLe32(e, 0);
    e += key;
    e += body;
    // The body's record gives size 0. Flag 1 and the real CRC appear only with withCrc; otherwise
    // both are 0.
    e += endRecord(withCrc ? 1 : 0, withCrc ? crcOf(body) : 0, 0);
    e += stream0;
    if (withKeySha)
        e += QByteArray(32, '\x5a');
    // Flag bits combine, so CRC plus key SHA gives 3. This record carries stream 0's CRC even when
    // withCrc is false; only the flag changes.
    e += endRecord((withCrc ? 1 : 0) | (withKeySha ? 2 : 0), crcOf(stream0), quint32(stream0.size()));
    return e;
}

QByteArray firefoxEntry(const QByteArray& key, const QByteArray& body, quint32 lastFetched,
                        const QList<QPair<QByteArray, QByteArray>>& elements, quint32 version)
{
    QByteArray e = body;
    putBe32(e, 0xdeadbeef); // metadata hash: not checked by the reader
    // Rounds up to whole 256 KiB chunks. A 300000-byte body gives (300000 + 262143) / 262144 = 2;
    // an empty body gives 0.
    const qsizetype chunks = (body.size() + 256 * 1024 - 1) / (256 * 1024);
    for (qsizetype i = 0; i < chunks; ++i)
        e.append("\x12\x34", 2);
    putBe32(e, version);
    putBe32(e, 1);           // fetch count
    putBe32(e, lastFetched); // last fetched
    putBe32(e, lastFetched); // last modified
    putBe32(e, 1000);        // frecency
    putBe32(e, 0xffffffff);  // expiration
    putBe32(e, quint32(key.size()));
    // Versions 2 and up carry one more word, so the header's length depends on version.
    if (version >= 2)
        putBe32(e, 0); // flags
    e += key;
    // The key and each element's name and value end in a NUL byte.
    e += '\0';
    for (const auto& element : elements) {
        e += element.first;
        e += '\0';
        e += element.second;
        e += '\0';
    }
    // The body starts at offset 0, so its size is also the offset where the metadata hash begins.
    putBe32(e, quint32(body.size()));
    return e;
}

} // namespace cachetest
