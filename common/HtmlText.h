#pragma once
#include <QByteArray>
#include <QString>

// How a value from data or settings goes into a generated page: one rule per
// place it can stand. Every page writer (the single cheat page, the web site,
// the download pages, kovadb) uses these and nothing else.
namespace kova::Html
{

// Text between tags: "&", "<" and ">" as entities, so "Hold <L1> & X" shows
// as typed.
QString text(const QString &value);

// A value inside a double-quoted attribute (also safe as text): the three of
// text() and the double quote as entities.
QString attribute(const QString &value);

// A whole address (from the settings or a list) inside href="...": blanks
// and control characters percent-encoded so the address stays one piece,
// then as an attribute. Everything else, "%" included, is left as given.
QString address(const QString &url);

// A name of a file beside the page (a page name, a download's file name) as
// a relative link: "%", "#", "?" and blanks percent-encoded, so the browser
// asks for exactly the file of that name; then as an attribute. The file
// name itself stays as it is.
QString fileAddress(const QString &fileName);

// The page in the code page; every character the code page cannot hold is
// written as a numeric character reference ("&#26085;"), never as "?".
QByteArray encode(const QString &page);
// The same, appended to `out` (the site writer builds many pages in one buffer).
void encodeTo(QByteArray &out, QStringView page);

} // namespace kova::Html
