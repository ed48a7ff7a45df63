#pragma once
#include <QList>
#include <QString>
#include <optional>

// Finding web and mail addresses in plain text with CR LF line breaks. The
// windows colour what these return; the text itself is never changed.
namespace kova::details::LinkFinder
{

struct Range {
    int start = 0;
    int length = 0;
    bool operator==(const Range &) const = default;
};

// Mail addresses: the word around each "@", cut after the host's first dot
// at the first character that is not a letter, without "<", ">", "[", "]".
QList<Range> mailAddressRanges(const QString &text);
// Each occurrence of the prefix (case ignored) up to the next space or CR.
QList<Range> prefixedLinkRanges(const QString &text, const QString &prefix);
// The word just finished before the caret (after Space or Enter), when it is
// a link; the key's own character is not part of it.
std::optional<Range> typedLinkRange(const QString &text, int caret);

// Whether a word is a link, as the hover and the click see it.
bool startsWithLinkPrefix(const QString &word);

struct Hover {
    bool known = true;   // false: no character there, nothing changes
    QString word;        // the word under the mouse, "[" and "]" removed
    bool isLink = false; // show the link pointer
    QString toolTip;
};
// What the mouse over the character at index (in text) shows.
Hover hoverAt(const QString &text, int index);

// What a click opens for the word kept as the current link; empty: nothing.
QString openTarget(const QString &currentLink);

} // namespace kova::details::LinkFinder
