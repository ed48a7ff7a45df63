/*
 * Turns chat text that carries IRC control codes into runs of equally styled text plus the same
 * text without codes, and maps palette numbers to colours. ParseColourText walks the text once and
 * keeps the current colour, bold, underline and reverse state. Each ordinary character goes
 * through a lambda that starts a new run only when that state differs from the last run's, so
 * neighbouring characters with the same look share one run.
 */
#include "chat/ColourText.h"

namespace kova
{

Rgb ChatPalette(int number)
{
    static const Rgb palette[16] = {{255, 255, 255}, {0, 0, 0},     {0, 0, 140},     {0, 140, 0},
                                    {255, 0, 0},     {110, 65, 0},  {140, 0, 140},   {248, 146, 0},
                                    {255, 255, 0},   {0, 255, 0},   {0, 140, 140},   {0, 255, 255},
                                    {0, 0, 255},     {255, 0, 255}, {140, 140, 140}, {200, 200, 200}};
    if (number < 0 || number > 15)
        return palette[1];
    return palette[number];
}

namespace
{
bool isDigit(const QString &text, qsizetype i)
{
    return i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9');
}

// One or two digits from i on; i moves past them.
int readNumber(const QString &text, qsizetype &i)
{
    // The caller has already checked that i holds a digit. A third digit is left as text, so code
    // 3 followed by "123" gives colour 12 and then the character "3".
    int value = text.at(i).digitValue();
    ++i;
    if (isDigit(text, i)) {
        value = value * 10 + text.at(i).digitValue();
        ++i;
    }
    return value;
}
} // namespace

ColourText ParseColourText(const QString &text, const Rgb &boxBackground)
{
    ColourText out;
    // fore and back carry over from one code to the next. A colour code without a comma leaves the
    // earlier background as it was.
    int fore = 1, back = 0, savedFore = 1, savedBack = 0;
    bool reverse = false, bold = false, underline = false;
    int drawn = 1; // palette entry of the characters that follow

    auto append = [&](QChar c) {
        // The background number goes into a run only while reverse is on. Otherwise runs carry -1
        // and differ only by colour, bold and underline.
        const int behind = reverse ? back : -1;
        if (out.runs.isEmpty() || out.runs.last().colour != drawn || out.runs.last().bold != bold ||
            out.runs.last().underline != underline || out.runs.last().background != behind)
            out.runs.append(ColourRun{QString(), drawn, bold, underline, behind});
        out.runs.last().text += c;
        out.plain += c;
    };

    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text.at(i);
        switch (c.unicode()) {
        case 3:
            ++i;
            if (!isDigit(text, i)) {
                fore = 1;
            } else {
                fore = readNumber(text, i);
                if (i < text.size() && text.at(i) == QLatin1Char(',')) {
                    ++i; // a comma without a digit after it goes with the code
                    if (isDigit(text, i))
                        back = readNumber(text, i);
                }
            }
            // Two digits can reach 99. Anything past 15 falls back to 1, so code 3 followed by
            // "42" draws in colour 1.
            if (fore > 15)
                fore = 1;
            if (fore == 0 && boxBackground == White)
                fore = 1;
            if (fore == 1 && boxBackground == Black)
                fore = 0;
            if (back >= 16)
                back = 0;
            drawn = fore;
            break;
        case 2:
            bold = !bold;
            ++i;
            break;
        case 31:
            underline = !underline;
            ++i;
            break;
        case 22:
            // The first reverse code saves the colours and draws 0 on 1. The second one puts back
            // the saved foreground and background.
            if (!reverse) {
                savedFore = fore;
                savedBack = back;
                drawn = 0;
                fore = 0;
                back = 1;
                reverse = true;
            } else {
                fore = savedFore;
                back = savedBack;
                drawn = savedFore;
                reverse = false;
            }
            ++i;
            break;
        default:
            append(c);
            ++i;
            break;
        }
    }
    return out;
}

} // namespace kova
