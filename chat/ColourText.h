#pragma once
#include <QList>
#include <QString>

namespace kova
{

// One stretch of text drawn the same way.
struct ColourRun {
    QString text;
    int colour = 1; // palette number of the characters
    bool bold = false;
    bool underline = false;
    int background = -1; // palette number drawn behind the text (reversed text only), -1: none
    bool operator==(const ColourRun &) const = default;
};

struct ColourText {
    QList<ColourRun> runs;
    QString plain; // the text without its codes
};

// A colour as red, green and blue (the logic library has no GUI types).
struct Rgb {
    int red = 0, green = 0, blue = 0;
    bool operator==(const Rgb &) const = default;
};
inline constexpr Rgb White{255, 255, 255};
inline constexpr Rgb Black{0, 0, 0};

// The chat's 16-colour palette; numbers outside 0..15 give black.
Rgb ChatPalette(int number);

// Reads the IRC codes of a text: colour (3, with one or two digits and an
// optional comma and background), bold (2), underline (31) and reverse (22).
// `boxBackground` is the background of the box the text goes into: white
// turns colour 0 into 1, black turns colour 1 into 0, so text stays visible.
ColourText ParseColourText(const QString &text, const Rgb &boxBackground = White);

} // namespace kova
