#pragma once
#include <cstdint>
#include <vector>

namespace kova
{

// A sorted array of (item, key) pairs of 32-bit integers with binary search
// by key; keys are unique. Indices are 1-based. Raises KovaError 457 for a
// duplicate key, 5 for an absent key and 9 for an index out of range.
class SortedList
{
public:
    void Add(int32_t item, int32_t key);
    int32_t Remove(int32_t key);
    int32_t ItemByKey(int32_t key) const;
    int32_t ItemByIndex(long index) const;
    int32_t KeyByIndex(long index) const;
    long Count() const { return long(m_entries.size()); }
    void Clear();
    bool FindItem(int32_t key, long &index) const;

private:
    struct Entry {
        int32_t item;
        int32_t key;
    };
    [[noreturn]] static void absent(int32_t key);
    void checkIndex(long index) const;
    std::vector<Entry> m_entries;
};

} // namespace kova
