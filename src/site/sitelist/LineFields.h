#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The fields of a line between separators, in order. Most fields of a site
// list line are a few bytes long: the separators are found sixteen bytes at
// a time, as a mask of where they stand in the block at hand, rather than
// with a search from each field's start.
class CLineFields {
public:
    CLineFields(std::string_view line, char separator)
        : m_line(line)
        , m_separator(separator)
    {
    }

    // Where the next separator stands; npos when no further one does.
    size_t NextSeparator()
    {
        while (m_mask == 0) {
            if (m_next >= m_line.size())
                return std::string_view::npos;
            Scan();
        }
        const size_t at = m_block + static_cast<size_t>(std::countr_zero(m_mask));
        m_mask &= m_mask - 1;
        return at;
    }

    // The field up to the next separator; false when none follows.
    bool Next(std::string_view& field)
    {
        const size_t end = NextSeparator();
        if (end == std::string_view::npos)
            return false;
        field = m_line.substr(m_pos, end - m_pos);
        m_pos = end + 1;
        return true;
    }

    // A field that may also run to the end of the line.
    void NextOrRest(std::string_view& field)
    {
        if (!Next(field)) {
            field = m_line.substr(m_pos < m_line.size() ? m_pos : m_line.size());
            m_pos = m_line.size() + 1;
        }
    }

    bool Skip()
    {
        std::string_view ignored;
        return Next(ignored);
    }

private:
    // The separators of the next block of the line (its last one may be
    // shorter), which is read only within the line.
    void Scan()
    {
        m_block = m_next;
        const size_t count = m_line.size() - m_block < 16 ? m_line.size() - m_block : 16;
        const char* bytes = m_line.data() + m_block;
        uint32_t mask = 0;
#if defined(__SSE2__)
        if (count == 16) {
            __m128i block;
            std::memcpy(&block, bytes, sizeof block);
            mask = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(m_separator))));
        } else
#endif
        {
            for (size_t i = 0; i < count; ++i)
                mask |= uint32_t(bytes[i] == m_separator) << i;
        }
        m_mask = mask;
        m_next = m_block + count;
    }

    std::string_view m_line;
    char m_separator;
    size_t m_pos = 0;    // where the next field starts
    size_t m_block = 0;  // where the block of the mask starts
    size_t m_next = 0;   // where the next block starts
    uint32_t m_mask = 0; // the separators of the block not yet taken
};
