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

class CRangeEncoder {
public:
    explicit CRangeEncoder(std::vector<uint8_t>& out)
        : m_out(out)
    {
    }
    void Encode(CBitModel& model, int bit);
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
    int Decode(CBitModel& model);
    uint32_t DecodeDirect(int bits);

private:
    uint8_t NextByte() { return m_next < m_end ? *m_next++ : 0; }
    void Normalise();

    const uint8_t* m_next;
    const uint8_t* m_end;
    uint32_t m_range = 0xFFFFFFFFu;
    uint32_t m_code = 0;
};
