#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// An adaptive binary range coder. Each decision is coded with a probability
// that follows the decisions seen before in the same context.
class CBitModel {
public:
    static constexpr int kBits = 12;
    static constexpr uint32_t kOne = 1u << kBits;

    uint32_t Zero() const { return m_zero; }
    void Update(int bit)
    {
        if (bit)
            m_zero -= m_zero >> kShift;
        else
            m_zero += (kOne - m_zero) >> kShift;
    }

private:
    static constexpr int kShift = 5;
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
        if (bit) {
            m_low += bound;
            m_range -= bound;
        } else {
            m_range = bound;
        }
        model.Update(bit);
        while (m_range < kRangeTop) {
            m_range <<= 8;
            ShiftLow();
        }
    }
    // Bits of even chance, the most significant first.
    void EncodeDirect(uint32_t value, int bits);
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
        const int bit = m_code >= bound ? 1 : 0;
        if (bit) {
            m_code -= bound;
            m_range -= bound;
        } else {
            m_range = bound;
        }
        model.Update(bit);
        Normalise();
        return bit;
    }
    uint32_t DecodeDirect(int bits);

private:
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
