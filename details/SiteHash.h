#pragma once
// The site generator's hashes: of page names, of what pages are made of, and
// the manifest's hexadecimal form of them.
#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace kova::details::site
{

// A 64-bit hash that is quick on whole texts: words through an invertible
// mix, so a change of one word always changes the result. Long texts go
// four words at a time through four separate states (the processor works on
// them side by side), folded into one at the end by the same kind of mix.
// (Inline: it runs for every page name and text of a site.)
inline quint64 hashBytes(const void *data, qsizetype size, quint64 seed)
{
    constexpr quint64 K = 0x9E3779B97F4A7C15ull;
    const auto *p = static_cast<const unsigned char *>(data);
    quint64 h = seed ^ (quint64(size) * 0xC2B2AE3D27D4EB4Full);
    auto step = [](quint64 state, quint64 word) {
        state ^= word;
        state *= K;
        return state ^ (state >> 29);
    };
    if (size >= 32) {
        quint64 lane[4] = {h, h ^ 0x243F6A8885A308D3ull, h ^ 0x13198A2E03707344ull,
                           h ^ 0xA4093822299F31D0ull};
        while (size >= 32) {
            for (int k = 0; k < 4; ++k) {
                quint64 w;
                std::memcpy(&w, p + 8 * k, 8);
                lane[k] = step(lane[k], w);
            }
            p += 32;
            size -= 32;
        }
        for (int k = 0; k < 4; ++k)
            h = step(h, lane[k]);
    }
    while (size >= 8) {
        quint64 w;
        std::memcpy(&w, p, 8);
        h = step(h, w);
        p += 8;
        size -= 8;
    }
    quint64 w = 0;
    if (size > 0)
        std::memcpy(&w, p, size_t(size));
    h ^= w ^ (quint64(size) << 56);
    h *= K;
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return h;
}

inline quint64 hashText(QStringView text, quint64 seed)
{
    return hashBytes(text.data(), text.size() * qsizetype(sizeof(QChar)), seed);
}

inline quint64 nameHash(QByteArrayView fileName)
{
    return hashBytes(fileName.data(), fileName.size(), 0x6B6F7661);
}

// 16 lower-case hexadecimal digits.
QByteArray hex(quint64 value);

// 16 hexadecimal digits, either case.
bool parseHex(QByteArrayView text, quint64 *value);

// Sorts (hash, slot) pairs as std::sort would, quicker on evenly spread hashes.
void sortByHash(std::vector<std::pair<quint64, size_t>> &pairs);

inline bool contains(const std::vector<quint64> &sorted, quint64 value)
{
    return std::binary_search(sorted.begin(), sorted.end(), value);
}

} // namespace kova::details::site
