#pragma once
#include <QList>
#include <QString>

namespace kova::shell
{

// Where the link marking of a text falls (character positions in the plain
// text, line breaks as "\n"). The about box uses these to colour its credits;
// the text itself never changes.
struct TextRange {
    int start = 0;
    int length = 0;
    bool operator==(const TextRange &o) const { return start == o.start && length == o.length; }
};

// Mail addresses: the word around each "@", cut after the host's first dot
// at the first character that is no letter, without "<", ">", "[", "]".
QList<TextRange> mailAddressRanges(const QString &text);
// Every occurrence of a prefix ("www.", "http:", "mailto:"; case ignored),
// up to the next blank or line break.
QList<TextRange> prefixedLinkRanges(const QString &text, const QString &prefix);
// The word that holds position index (bounded by blanks and line breaks),
// without "[" and "]"; empty on a blank, a line break or outside the text.
QString wordAt(const QString &text, int index);

// The scroll counter of the about box's credits, in twips.
struct CreditCounter {
    int Max = 2085;   // the viewing area's height
    int Min = -30240; // minus the credits box's height
    int Value = 2085;
    // One timer tick: back to the bottom edge once the top has passed
    // Min + 30, else 20 twips up.
    void tick()
    {
        if (Value < Min + 30)
            Value = Max;
        else
            Value -= 20;
    }
    void reset() { Value = Max; }
};

} // namespace kova::shell
