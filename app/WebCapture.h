#pragma once
// The rules of a web page capture that need no window: the base address of a typed page
// address, the page text the link scanner reads, the scanner itself, the resolving of the
// links it finds, and the address history.
#include <QByteArray>
#include <QString>
#include <QStringList>

// How many typed addresses the history keeps.
constexpr int kAddressHistoryLength = 30;

// The folder of the typed page against which relative links are resolved: blanks at the
// ends removed, "http://" put in front unless the address starts with "http://" or
// "https://", cut after the last "/" of its path (the query and fragment do not count), and
// ending in "/". Only the scheme and the host are lower-cased: paths are case-sensitive on
// most servers. "site" gives "http://site/", "site/dir/page.htm" "http://site/dir/",
// "HTTP://Site/Dir/" "http://site/Dir/", "http://host" "http://host/".
QString BaseUrlFromAddress(const QString& typed);

// The address the page is fetched from: the typed text without the blanks at its ends,
// with "http://" in front unless it already names "http://" or "https://" (any case).
QString PageAddress(const QString& typed);

// The page as the scanner reads it: the body taken as text (UTF-8, or Latin-1 when it is not
// valid UTF-8), ended at its first zero byte, split into lines, every line without the
// characters of code 32 or less at its ends, and the lines joined with nothing between them.
QString PageText(const QByteArray& body);

// Every ".swf" (case-sensitive) of the page text with the text before it back to the
// nearest double quote, apostrophe or "=", one leading "/" dropped, resolved against
// `base`; appended to `links` unless it is already there (case-sensitive). A ".swf" with
// nothing before it is skipped. The scan goes on after each ".swf".
void ExtractSwfLinks(const QString& pageText, const QString& base, QStringList& links);

// A candidate naming "http://" or "https://" stays as it is; one without "../" is base +
// candidate; otherwise the text after its last "../" is put after the base cut behind its
// n-th "/" after the scheme, n being the number of "../": with the base
// "http://host/a/b/", "../x.swf" gives "http://host/x.swf" and "../../x.swf"
// "http://host/a/x.swf". More "../" than the base has levels keep the whole base.
QString ResolveLink(const QString& candidate, const QString& base);

// Keeps the last kAddressHistoryLength entries.
QStringList TrimAddressHistory(QStringList history);
// Adds the address as typed unless the history holds it already (letter case ignored).
// True when it was added.
bool AddToAddressHistory(QStringList& history, const QString& typed);
