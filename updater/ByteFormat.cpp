/*
 * Turns byte counts, durations, transfer rates and fractions into short display strings. Each
 * formatter picks a unit by value range and rounds through the shared helpers: roundTo rounds a
 * half away from zero, and roundHalfEven rounds a half to even. FormatByteCount returns empty text
 * for negative counts, and FormatDuration for non-finite durations.
 */
#include "updater/ByteFormat.h"

#include <cmath>

namespace kova::updater
{

namespace
{
// Rounds to the given decimals, a half away from zero, as number patterns do.
double roundTo(double value, int decimals)
{
    // For example, roundTo(1.25, 1) scales to 12.5, rounds to 13 and returns 1.3.
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

// "##0.0": one decimal.
QString oneDecimal(double value)
{
    return QString::number(roundTo(value, 1), 'f', 1);
}

// "##0.0#": one or two decimals.
QString oneOrTwoDecimals(double value)
{
    QString s = QString::number(roundTo(value, 2), 'f', 2);
    // Drops one trailing zero, keeping at least one decimal: "1.50" becomes "1.5" and "2.00"
    // becomes "2.0".
    if (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    return s;
}

QString wholeNumber(double value)
{
    return QString::number(static_cast<qint64>(value));
}
} // namespace

double roundHalfEven(double value)
{
    // Under the default mode, 2.5 gives 2 and 3.5 gives 4.
    return std::nearbyint(value); // the default rounding mode takes a half to even
}

QString FormatByteCount(double b)
{
    constexpr double K = 1024.0;
    if (b >= 0 && b <= 999) {
        if (b == std::floor(b))
            return wholeNumber(b) + QStringLiteral(" bytes");
        return QString::number(b, 'g', 15) + QStringLiteral(" bytes");
    }
    if (b >= 1000 && b <= 1023999)
        return oneDecimal(b / K) + QStringLiteral(" KB");
    if (b >= 1024000 && b <= 1024e6 - 1)
        return oneOrTwoDecimals(b / (K * K)) + QStringLiteral(" MB");
    if (b > 1024e6)
        return oneOrTwoDecimals(b / (K * K * K)) + QStringLiteral(" GB");
    return QString();
}

QString FormatDuration(double s)
{
    if (s >= 0 && s <= 59)
        return wholeNumber(roundHalfEven(s)) + QStringLiteral(" sec");
    if (s >= 60 && s <= 3599) {
        // Minutes are truncated while seconds are rounded half to even: 125.5 gives "2 min 6 sec".
        const qint64 minutes = static_cast<qint64>(s / 60);
        const qint64 secs = static_cast<qint64>(roundHalfEven(s)) % 60;
        return QString::number(minutes) + QStringLiteral(" min ") + QString::number(secs) +
               QStringLiteral(" sec");
    }
    if (!std::isfinite(s))
        return QString();
    const qint64 hours = static_cast<qint64>(s / 3600);
    // For example, 3725 gives 1 hour, and 62.08 minutes rounds to 62, which % 60 leaves as 2: "1
    // hr 2 min".
    const qint64 minutes = static_cast<qint64>(roundHalfEven(s / 60)) % 60;
    return QString::number(hours) + QStringLiteral(" hr ") + QString::number(minutes) +
           QStringLiteral(" min");
}

QString formatRate(double kbPerSecond)
{
    const double r = roundTo(kbPerSecond, 1);
    const bool negative = r < 0;
    const QString digits = QString::number(std::fabs(r), 'f', 1);
    const qsizetype dot = digits.indexOf(QLatin1Char('.'));
    QString whole = digits.left(dot);
    // Inserts from the right every three digits: "1234567" takes commas at 4 and then 1, giving
    // "1,234,567".
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, QLatin1Char(','));
    return (negative ? QStringLiteral("-") : QString()) + whole + digits.mid(dot);
}

QString formatPercent(double fraction)
{
    // std::round takes a half away from zero: 0.125 gives 12.5, shown as "13%".
    return QString::number(static_cast<qint64>(std::round(fraction * 100.0))) + QLatin1Char('%');
}

} // namespace kova::updater
