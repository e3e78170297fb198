#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

constexpr size_t kLargeArrayBytes = size_t{2} << 20;

// A block mapped on its own and asked for the system's large pages; throws
// bad_alloc when it cannot be mapped.
void* MapLargeArray(size_t bytes);
void UnmapLargeArray(void* block, size_t bytes) noexcept;

// The allocator of a long list's arrays. An array of kLargeArrayBytes or
// more is mapped on its own and asked for the system's large pages (2 MiB
// where the kernel keeps them, for such a mapping or for all): filling it
// then takes one page fault every 2 MiB rather than every 4 KiB, and a fault
// is most of what it costs to first touch fresh memory. Smaller arrays come
// from the heap. Throws bad_alloc as std::allocator does.
template <typename T>
class CLargeArrayAllocator {
public:
    using value_type = T;

    CLargeArrayAllocator() = default;
    template <typename U>
    CLargeArrayAllocator(const CLargeArrayAllocator<U>&) noexcept
    {
    }

    T* allocate(size_t count)
    {
        if (count > SIZE_MAX / sizeof(T))
            throw std::bad_array_new_length();
        const size_t bytes = count * sizeof(T);
        return static_cast<T*>(bytes < kLargeArrayBytes ? ::operator new(bytes) : MapLargeArray(bytes));
    }

    void deallocate(T* block, size_t count) noexcept
    {
        const size_t bytes = count * sizeof(T);
        if (bytes < kLargeArrayBytes)
            ::operator delete(block);
        else
            UnmapLargeArray(block, bytes);
    }

    template <typename U>
    bool operator==(const CLargeArrayAllocator<U>&) const noexcept
    {
        return true;
    }
};
