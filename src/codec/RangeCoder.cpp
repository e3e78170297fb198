/*
 * Carries the direct bits, those of even chance, through a range coder: each bit halves the range,
 * a set bit taking the upper half, and whole bytes move out or in as the range shrinks. The
 * decoder repeats the encoder's steps, so both must be given the same bit counts in the same
 * order.
 */
#include "codec/RangeCoder.h"

void CRangeEncoder::EncodeDirect(uint32_t value, int bits)
{
    for (int i = bits - 1; i >= 0; --i) {
        m_range >>= 1;
        if ((value >> i) & 1)
            m_low += m_range;
        while (m_range < kRangeTop) {
            m_range <<= 8;
            ShiftLow();
        }
    }
}

void CRangeEncoder::Finish()
{
    // One shift releases the cached byte and four more the four bytes of m_low.
    for (int i = 0; i < 5; ++i)
        ShiftLow();
}

// Bytes leave the encoder once no carry can reach them; a run of 0xFF bytes
// waits in m_pending until the carry is known.
void CRangeEncoder::ShiftLow()
{
    if (m_low < 0xFF000000u || m_low > 0xFFFFFFFFu) {
        const uint8_t carry = static_cast<uint8_t>(m_low >> 32);
        uint8_t byte = m_cache;
        do {
            m_out.push_back(static_cast<uint8_t>(byte + carry));
            byte = 0xFF;
        } while (--m_pending != 0);
        m_cache = static_cast<uint8_t>(m_low >> 24);
    }
    ++m_pending;
    m_low = (m_low & 0x00FFFFFFu) << 8;
}

CRangeDecoder::CRangeDecoder(const uint8_t* data, size_t size)
    : m_next(data)
    , m_end(data + size)
{
    for (int i = 0; i < 5; ++i)
        m_code = m_code << 8 | NextByte();
}

uint32_t CRangeDecoder::DecodeDirect(int bits)
{
    uint32_t value = 0;
    for (int i = 0; i < bits; ++i) {
        m_range >>= 1;
        const uint32_t bit = m_code >= m_range ? 1 : 0;
        // The mask is all ones for a set bit and zero otherwise, which subtracts without a branch.
        m_code -= m_range & (0u - bit);
        value = value << 1 | bit;
        Normalise();
    }
    return value;
}
