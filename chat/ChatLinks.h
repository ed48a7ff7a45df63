#pragma once
#include <QString>
#include <optional>
#include <utility>

// Web and mail addresses in the chat display: the word under the mouse, its
// tool tip, what a click opens, and the word just typed. These are the parts
// of the program's link detection that the chat window needs.
namespace kova::ChatLinks
{

// The word around the 0-based index of a display's plain text: bounded by
// blanks and line breaks, with "[" and "]" taken out. Empty over a blank, a
// line end or outside the text.
QString LinkWordAt(const QString &text, qsizetype index);

// Whether the word is an address: "http:", "www." or "mailto:" in front, or
// an "@" inside.
bool IsLink(const QString &word);

// "Click here to navigate at ..." / "Click here to send mail to ...", or
// empty for a word that is no address.
QString LinkToolTip(const QString &word);

// What a click on the word opens: the word itself for the three prefixes,
// "mailto:" + word for a mail address, empty for anything else.
QString LinkTarget(const QString &word);

// The word that ends just before the key typed at `caret` (the number of
// characters before the caret), as a 0-based [start, end) range, when it is
// an address.
std::optional<std::pair<qsizetype, qsizetype>> TypedLinkRange(const QString &text, qsizetype caret);

} // namespace kova::ChatLinks
