#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// An adaptive binary range coder. Each decision is coded with a probability
// that follows the decisions seen before in the same context.
class CBitModel {
public:
    static constexpr int kBits = 12;
    static constexpr uint32_t kOne = 1u << kBits;
    // How fast a chance follows the decisions: by 1 / 2 to the power kShift
    // of the way to its end each time.
    static constexpr int kShift = 5;
    // The least chance, in kOne parts, either decision keeps: once below
    // 2 to the power kShift, a chance no longer moves towards its end.
    static constexpr uint32_t kLeast = (1u << kShift) - 1;

    uint32_t Zero() const { return m_zero; }
    // Written as a choice of two values, not a branch: the decisions are
    // not predictable.
    void Update(uint32_t bit)
    {
        const uint32_t down = m_zero - (m_zero >> kShift);
        const uint32_t up = m_zero + ((kOne - m_zero) >> kShift);
        m_zero = bit ? down : up;
    }

private:
    uint32_t m_zero = kOne / 2; // the chance of a 0, in kOne parts
};

// Below this the range takes another byte.
constexpr uint32_t kRangeTop = 1u << 24;

class CRangeEncoder {
public:
    explicit CRangeEncoder(std::vector<uint8_t>& out)
        : m_out(out)
    {
    }
    void Encode(CBitModel& model, int bit)
    {
        const uint32_t bound = (m_range >> CBitModel::kBits) * model.Zero();
        m_low += bound & (0u - static_cast<uint32_t>(bit));
        m_range = bit ? m_range - bound : bound;
        model.Update(static_cast<uint32_t>(bit));
        while (m_range < kRangeTop) {
            m_range <<= 8;
            ShiftLow();
        }
    }
    // Bits of even chance, the most significant first.
    void EncodeDirect(uint32_t value, int bits);
    // The same, up to 16 bits together: the range divided by 2 to the power
    // bits once, and one renormalisation; a different code from
    // EncodeDirect's.
    void EncodeEven(uint32_t value, int bits)
    {
        m_range >>= bits;
        m_low += static_cast<uint64_t>(value) * m_range;
        while (m_range < kRangeTop) {
            m_range <<= 8;
            ShiftLow();
        }
    }
    void Finish();

private:
    void ShiftLow();

    std::vector<uint8_t>& m_out;
    uint64_t m_low = 0;
    uint32_t m_range = 0xFFFFFFFFu;
    uint8_t m_cache = 0;
    uint64_t m_pending = 1;
};

// Reads what CRangeEncoder wrote. Past the end of its bytes it reads zeros,
// so damaged input gives wrong decisions but never a read out of bounds.
class CRangeDecoder {
public:
    CRangeDecoder(const uint8_t* data, size_t size);
    int Decode(CBitModel& model)
    {
        const uint32_t bound = (m_range >> CBitModel::kBits) * model.Zero();
        const uint32_t bit = m_code >= bound ? 1 : 0;
        model.Update(bit);
        // One byte is always enough here: either decision keeps at least
        // kLeast parts of the range, which was kRangeTop or more. Whether
        // it is taken is as hard to foretell as the decision, so it is
        // taken or not by choices of values rather than by a branch, and
        // the range either decision leaves is renormalised while the
        // decision is taken.
        static_assert(((kRangeTop >> CBitModel::kBits) * CBitModel::kLeast << 8) >= kRangeTop);
        const uint32_t zero = bound;
        const uint32_t one = m_range - bound;
        const uint32_t zeroShift = zero < kRangeTop ? 8 : 0;
        const uint32_t oneShift = one < kRangeTop ? 8 : 0;
        const uint32_t shift = bit ? oneShift : zeroShift;
        const uint32_t more = m_next < m_end ? 1 : 0;
        const uint32_t byte = *(more ? m_next : &kNoByte);
        m_range = bit ? one << oneShift : zero << zeroShift;
        m_code = (m_code - (bound & (0u - bit))) << shift | (byte & (0u - (shift >> 3)));
        m_next += (shift >> 3) & more;
        return static_cast<int>(bit);
    }
    uint32_t DecodeDirect(int bits);
    // What EncodeEven wrote. Damaged data may give a quotient beyond the
    // bits; it is held to them.
    uint32_t DecodeEven(int bits)
    {
        m_range >>= bits;
        const uint32_t value = std::min(m_code / m_range, (1u << bits) - 1);
        m_code -= value * m_range;
        // The range was kRangeTop or more, so it needs up to two bytes for
        // up to 16 bits, one for each 8 of its leading zero bits; taken at
        // once while two are left, without a loop whose end is as hard to
        // foretell as the bits.
        static_assert(kRangeTop == 1u << 24);
        if (bits <= 16 && m_end - m_next >= 2) {
            const int bytes = __builtin_clz(m_range) >> 3;
            const uint64_t next = static_cast<uint64_t>(m_next[0]) << 8 | m_next[1];
            m_code = static_cast<uint32_t>((static_cast<uint64_t>(m_code) << 16 | next) >> (16 - 8 * bytes));
            m_range <<= 8 * bytes;
            m_next += bytes;
        } else {
            Normalise();
        }
        return value;
    }

private:
    static constexpr uint8_t kNoByte = 0; // what is read past the end

    uint8_t NextByte() { return m_next < m_end ? *m_next++ : 0; }
    void Normalise()
    {
        while (m_range < kRangeTop) {
            m_range <<= 8;
            m_code = m_code << 8 | NextByte();
        }
    }

    const uint8_t* m_next;
    const uint8_t* m_end;
    uint32_t m_range = 0xFFFFFFFFu;
    uint32_t m_code = 0;
};
