#include "protocol/BuildFile.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

bool CBuildFile::Reallocate(unsigned capacity)
{
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[capacity]);
    if (!block)
        return false;
    if (m_length > 0)
        std::memcpy(block.get(), m_data.get(), m_length);
    m_data = std::move(block);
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
        const unsigned grown = m_capacity + std::max(kGrowthStep, count);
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
