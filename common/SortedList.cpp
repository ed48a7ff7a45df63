/*
 * Keeps (item, key) pairs in a vector ordered by ascending key. FindItem's binary search gives
 * either the 1-based position of a key or the position where it would go. Add, Remove and
 * ItemByKey are built on FindItem, while lookups by index only check the range.
 */
#include "common/SortedList.h"
#include "common/KovaError.h"

#include <cmath>

namespace kova
{

namespace
{
const QString kSource = QStringLiteral("SortedList");

// (low + high) / 2 rounded to the nearest integer, halves to even.
long middleOf(long low, long high)
{
    // For example, low 1 and high 2 give sum 3 and half 1, which is odd and becomes 2. Low 2 and
    // high 3 give sum 5 and half 2, which stays 2.
    const long sum = low + high;
    long half = sum / 2;
    if (sum % 2 != 0 && half % 2 != 0)
        ++half;
    return half;
}
} // namespace

void SortedList::absent(int32_t key)
{
    throw KovaError(
        Err::InvalidProcedureCall,
        QStringLiteral("There is no item with the key ") + QString::number(key) + QLatin1Char('.'), kSource);
}

void SortedList::checkIndex(long index) const
{
    if (index < 1 || index > Count())
        throw KovaError(Err::SubscriptOutOfRange, QStringLiteral("Subscript out of range"), kSource);
}

bool SortedList::FindItem(int32_t key, long &index) const
{
    long low = 1;
    long high = Count();
    long middle = 0;
    while (low <= high) {
        middle = middleOf(low, high);
        const int32_t k = m_entries[middle - 1].key;
        if (k == key) {
            index = middle;
            return true;
        }
        if (k < key)
            low = middle + 1;
        else
            high = middle - 1;
    }
    // On a miss, this is the insertion position. With keys 10, 20 and 30, key 25 ends the search
    // with middle 3 and low 3, giving 3 (before 30). Key 35 ends with middle 3 and low 4, giving 4
    // (past the end).
    if (Count() == 0)
        index = 1;
    else
        index = middle < low ? low : middle;
    return false;
}

void SortedList::Add(int32_t item, int32_t key)
{
    long index = 0;
    if (FindItem(key, index))
        throw KovaError(Err::KeyAlreadyAssociated,
                        QStringLiteral("This key is already associated with an element of this collection"),
                        kSource);
    m_entries.insert(m_entries.begin() + (index - 1), Entry{item, key});
}

int32_t SortedList::Remove(int32_t key)
{
    long index = 0;
    if (!FindItem(key, index))
        absent(key);
    const int32_t item = m_entries[index - 1].item;
    m_entries.erase(m_entries.begin() + (index - 1));
    return item;
}

int32_t SortedList::ItemByKey(int32_t key) const
{
    long index = 0;
    if (!FindItem(key, index))
        absent(key);
    return m_entries[index - 1].item;
}

int32_t SortedList::ItemByIndex(long index) const
{
    checkIndex(index);
    return m_entries[index - 1].item;
}

int32_t SortedList::KeyByIndex(long index) const
{
    checkIndex(index);
    return m_entries[index - 1].key;
}

void SortedList::Clear()
{
    m_entries.clear();
    // shrink_to_fit also gives back the vector's capacity.
    m_entries.shrink_to_fit();
}

} // namespace kova
