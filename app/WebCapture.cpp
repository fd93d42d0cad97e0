/*
 * Turns a typed page address and the fetched page body into a list of .swf links.
 * BaseUrlFromAddress gives the folder the links are resolved against, while PageAddress gives the
 * address to fetch. PageText flattens the body into a single line that ExtractSwfLinks scans. Each
 * hit is passed through ResolveLink and de-duplicated in order of first appearance. The history
 * helpers append typed addresses and keep the newest kAddressHistoryLength.
 */
#include "app/WebCapture.h"

#include <QStringDecoder>

namespace {

const QString kHttp = QStringLiteral("http://");
const QString kHttps = QStringLiteral("https://");
const QString kSwf = QStringLiteral(".swf");
const QString kUp = QStringLiteral("../");

bool isBlank(QChar c)
{
    // Code 32 or less covers the space and every C0 control character, including tab, CR and LF.
    return c.unicode() <= 32;
}

QString trimControls(QStringView s)
{
    qsizetype begin = 0, end = s.size();
    while (begin < end && isBlank(s[begin]))
        ++begin;
    while (end > begin && isBlank(s[end - 1]))
        --end;
    // A string made only of blanks gives an empty string.
    return s.mid(begin, end - begin).toString();
}

// Length of the scheme prefix ("http://" or "https://", any case) at the start, else 0.
qsizetype schemeLength(const QString& address)
{
    if (address.startsWith(kHttp, Qt::CaseInsensitive))
        return kHttp.size();
    if (address.startsWith(kHttps, Qt::CaseInsensitive))
        return kHttps.size();
    return 0;
}

} // namespace

QString BaseUrlFromAddress(const QString& typed)
{
    QString s = trimControls(typed);
    qsizetype schemeLen = schemeLength(s);
    if (schemeLen == 0) {
        s.prepend(kHttp);
        schemeLen = kHttp.size();
    }
    QString rest = s.mid(schemeLen);
    // The query and the fragment are no part of the page's folder.
    for (qsizetype i = 0; i < rest.size(); ++i) {
        if (rest[i] == QLatin1Char('?') || rest[i] == QLatin1Char('#')) {
            rest.truncate(i);
            break;
        }
    }
    const qsizetype hostEnd = rest.indexOf(QLatin1Char('/'));
    const QString host = hostEnd < 0 ? rest : rest.left(hostEnd);
    QString folder;
    if (hostEnd >= 0)
        folder = rest.mid(hostEnd + 1, rest.lastIndexOf(QLatin1Char('/')) - hostEnd);
    return s.left(schemeLen).toLower() + host.toLower() + QLatin1Char('/') + folder;
}

QString PageAddress(const QString& typed)
{
    const QString s = trimControls(typed);
    const QString lower = s.toLower();
    // The test runs on a lower-cased copy so any letter case counts, but the text is returned with
    // its own case.
    if (lower.contains(kHttp) || lower.contains(kHttps))
        return s;
    return kHttp + s;
}

QString PageText(const QByteArray& body)
{
    QByteArray bytes = body;
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    // The Latin-1 fallback maps every byte to a character, so a body that is not valid UTF-8 still
    // gives text.
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);

    QString joined;
    joined.reserve(text.size());
    qsizetype start = 0;
    const qsizetype n = text.size();
    // The loop runs to i == n, so the last line is flushed even without a line end.
    for (qsizetype i = 0; i <= n; ++i) {
        if (i < n && text[i] != QLatin1Char('\r') && text[i] != QLatin1Char('\n'))
            continue;
        joined += trimControls(QStringView(text).mid(start, i - start));
        // CR LF counts as one break, while a lone CR or LF each ends a line: "a \r\n b\n" gives
        // "ab".
        if (i + 1 < n && text[i] == QLatin1Char('\r') && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    return joined;
}

void ExtractSwfLinks(const QString& pageText, const QString& base, QStringList& links)
{
    qsizetype from = 0;
    for (;;) {
        const qsizetype p = pageText.indexOf(kSwf, from, Qt::CaseSensitive);
        if (p < 0)
            return;
        qsizetype begin = p;
        // The walk back stops at `from`, so a candidate never reaches into the text of the
        // previous ".swf": in src="movies/a.swf" it stops after the quote and gives "movies/a".
        while (begin > from) {
            const QChar c = pageText[begin - 1];
            if (c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('='))
                break;
            --begin;
        }
        from = p + kSwf.size();
        QString candidate = pageText.mid(begin, p - begin);
        if (candidate.startsWith(QLatin1Char('/')))
            candidate.remove(0, 1);
        if (trimControls(candidate).isEmpty())
            continue; // a bare ".swf" names no file
        candidate = trimControls(QString(candidate + kSwf));
        const QString link = ResolveLink(candidate, base);
        if (!links.contains(link, Qt::CaseSensitive))
            links << link;
    }
}

QString ResolveLink(const QString& candidate, const QString& base)
{
    if (candidate.contains(kHttp) || candidate.contains(kHttps))
        return candidate;
    if (!candidate.contains(kUp))
        return base + candidate;

    int levels = 0;
    QString rest = candidate;
    // The text before each "../" is dropped: "a/../../x.swf" counts 2 levels and leaves "x.swf".
    for (qsizetype at = rest.indexOf(kUp); at >= 0; at = rest.indexOf(kUp)) {
        rest = rest.mid(at + kUp.size());
        ++levels;
    }
    const qsizetype schemeLen = schemeLength(base);
    qsizetype keep = base.size(); // too many levels: the whole base
    qsizetype pos = schemeLen - 1;
    for (int i = 0; i < levels; ++i) {
        pos = base.indexOf(QLatin1Char('/'), pos + 1);
        if (pos < 0)
            break;
        if (i == levels - 1)
            keep = pos + 1;
    }
    return base.left(keep) + rest;
}

QStringList TrimAddressHistory(QStringList history)
{
    // Entries are added at the end, so removing from the front drops the oldest: 32 entries lose
    // their first two.
    while (history.size() > kAddressHistoryLength)
        history.removeFirst();
    return history;
}

bool AddToAddressHistory(QStringList& history, const QString& typed)
{
    // A duplicate in another letter case is refused, and the history stays unchanged.
    if (history.contains(typed, Qt::CaseInsensitive))
        return false;
    history << typed;
    return true;
}
