#pragma once
#include <QString>

namespace kova::updater
{

// "999 bytes", "1.0 KB", "1.46 MB", "2.5 GB"; empty text outside the ranges.
QString FormatByteCount(double bytes);
// "5 sec", "2 min 5 sec", "1 hr 2 min".
QString FormatDuration(double seconds);
// The transfer rate with thousands separators and one decimal: "1,234.5".
QString formatRate(double kbPerSecond);
// A fraction as a whole percentage: "42%".
QString formatPercent(double fraction);
// Rounds a half to the even neighbour.
double roundHalfEven(double value);

} // namespace kova::updater
