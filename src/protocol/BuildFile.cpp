#include "protocol/BuildFile.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <cstdlib>

bool CBuildFile::Reallocate(unsigned capacity)
{
    // realloc can move a large block by remapping its pages, without copying
    // or touching them again.
    void* block = std::realloc(m_data.get(), capacity);
    if (!block)
        return false;
    // realloc has freed the old block or kept it as the new one.
    static_cast<void>(m_data.release());
    m_data.reset(static_cast<uint8_t*>(block));
    m_capacity = capacity;
    return true;
}

int CBuildFile::Append(const void* data, unsigned count)
{
    if (!data) {
        if (count > 0)
            return -1;
        m_data.reset();
        m_length = 0;
        m_capacity = 0;
        return 0;
    }
    if (count > static_cast<unsigned>(INT_MAX) - m_length)
        return -1;
    if (m_length + count > m_capacity) {
        // Growing by a fixed step alone copies the whole block every 100000
        // bytes, which makes a large file quadratic to assemble; half the
        // block again keeps each byte's copies few.
        const unsigned grown = m_capacity + std::max({kGrowthStep, count, m_capacity / 2});
        if (grown < m_capacity || !Reallocate(grown))
            return -1;
    }
    if (count > 0)
        std::memcpy(m_data.get() + m_length, data, count);
    m_length += count;
    return static_cast<int>(m_length);
}

unsigned CBuildFile::Reserve(unsigned count)
{
    if (m_capacity >= count)
        return m_capacity;
    return Reallocate(count) ? count : UINT32_MAX;
}
