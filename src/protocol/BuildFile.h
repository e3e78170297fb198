#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

// A growable byte block: files read from a unit are appended to one block by
// block, and files built in memory are assembled in one. The block grows by
// at least kGrowthStep bytes, and by at least half its size, at a time.
class CBuildFile {
public:
    CBuildFile() = default;
    CBuildFile(const CBuildFile&) = delete;
    CBuildFile& operator=(const CBuildFile&) = delete;
    CBuildFile(CBuildFile&&) noexcept = default;
    CBuildFile& operator=(CBuildFile&&) noexcept = default;

    // Copies count bytes behind the held ones and returns the new length.
    // Without data and with count 0 it frees the block and returns 0. Returns
    // -1 and changes nothing when data is missing for a count above 0, when
    // the length would pass what the result can hold, or when the block
    // cannot grow.
    int Append(const void* data, unsigned count);
    // Empties the buffer and keeps its block for what is appended next.
    void Clear() { m_length = 0; }
    // Makes the block hold at least count bytes and returns the capacity;
    // UINT32_MAX when the allocation fails, with nothing changed.
    unsigned Reserve(unsigned count);

    unsigned Length() const { return m_length; }
    unsigned Capacity() const { return m_capacity; }
    const uint8_t* Data() const { return m_data.get(); }
    uint8_t* Data() { return m_data.get(); }

    static constexpr unsigned kGrowthStep = 100000;

private:
    // Moves the held bytes into a new block of capacity bytes; false when it
    // cannot be allocated.
    bool Reallocate(unsigned capacity);

    unsigned m_length = 0;
    unsigned m_capacity = 0;
    struct FreeBlock {
        void operator()(uint8_t* block) const { std::free(block); }
    };
    std::unique_ptr<uint8_t, FreeBlock> m_data;
};
