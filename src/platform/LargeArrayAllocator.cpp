#include "platform/LargeArrayAllocator.h"

#include <sys/mman.h>

void* MapLargeArray(size_t bytes)
{
    void* block = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        throw std::bad_alloc();
    // Only advice: without large pages the mapping is an ordinary one.
    ::madvise(block, bytes, MADV_HUGEPAGE);
    return block;
}

void UnmapLargeArray(void* block, size_t bytes) noexcept
{
    ::munmap(block, bytes);
}
