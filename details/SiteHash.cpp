#include "details/SiteHash.h"

#include <array>
#include <bit>

namespace kova::details::site
{

QByteArray hex(quint64 value)
{
    return QByteArray::number(value, 16).rightJustified(16, '0');
}

// 16 hexadecimal digits, either case.
bool parseHex(QByteArrayView text, quint64 *value)
{
    // Each byte's digit value, or 16 for a byte that is none.
    static const auto digits = [] {
        std::array<quint8, 256> t{};
        t.fill(16);
        for (int c = 0; c < 10; ++c)
            t[size_t('0' + c)] = quint8(c);
        for (int c = 0; c < 6; ++c)
            t[size_t('a' + c)] = t[size_t('A' + c)] = quint8(10 + c);
        return t;
    }();
    if (text.size() != 16)
        return false;
    quint64 v = 0;
    unsigned bad = 0;
    for (const char c : text) {
        const quint8 d = digits[uchar(c)];
        bad |= d & 16;
        v = v << 4 | quint64(d & 15);
    }
    if (bad)
        return false;
    *value = v;
    return true;
}

// Sorts (hash, slot) pairs as std::sort would. The hashes are evenly
// spread: a list of a site's size is put in buckets by the hashes' top bits
// in place (each pair swapped straight to its bucket, no second list), and
// each small bucket then sorted on its own. A very large list is left to
// std::sort: its swaps would go all over memory.
void sortByHash(std::vector<std::pair<quint64, size_t>> &pairs)
{
    const size_t n = pairs.size();
    if (n < 4096 || n > (size_t(1) << 20)) {
        std::sort(pairs.begin(), pairs.end());
        return;
    }
    const int bits = int(std::bit_width(n)) - 3; // about eight a bucket
    const int shift = 64 - bits;
    const size_t buckets = size_t(1) << bits;
    std::vector<quint32> start(buckets + 1, 0);
    for (const auto &p : pairs)
        ++start[size_t(p.first >> shift) + 1];
    for (size_t b = 1; b <= buckets; ++b)
        start[b] += start[b - 1];
    std::vector<quint32> next(start.begin(), start.end() - 1);
    for (size_t b = 0; b < buckets; ++b) {
        while (next[b] < start[b + 1]) {
            auto pair = pairs[next[b]];
            for (size_t to = size_t(pair.first >> shift); to != b; to = size_t(pair.first >> shift))
                std::swap(pair, pairs[next[to]++]);
            pairs[next[b]++] = pair;
        }
    }
    for (size_t b = 0; b < buckets; ++b)
        if (start[b + 1] - start[b] > 1)
            std::sort(pairs.begin() + start[b], pairs.begin() + start[b + 1]);
}

} // namespace kova::details::site
