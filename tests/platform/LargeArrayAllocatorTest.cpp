#include "platform/LargeArrayAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The VmFlags line of the mapping that holds address, from /proc/self/smaps.
std::string MappingFlags(const void* address)
{
    const auto at = reinterpret_cast<uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        uintptr_t start = 0, end = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> start >> dash >> end && dash == '-' && line.find(' ') > line.find('-')) {
            inside = at >= start && at < end;
            continue;
        }
        if (inside && line.starts_with("VmFlags:"))
            return line;
    }
    return {};
}

} // namespace

// Arrays below and past the bound hold what is put in them as they grow and
// shrink; one past it lies on a mapping asked for large pages, where the
// kernel keeps them.
TEST(LargeArrayAllocator, ArraysOfEverySizeHoldTheirElements)
{
    using Array = std::vector<uint64_t, CLargeArrayAllocator<uint64_t>>;
    const size_t large = kLargeArrayBytes / sizeof(uint64_t);
    for (const size_t count : {size_t{1}, size_t{1000}, large - 1, large, 3 * large + 5}) {
        Array array;
        for (size_t i = 0; i < count; ++i)
            array.push_back(i * 7);
        Array copy = array;
        copy.resize(count / 2);
        copy.shrink_to_fit();
        for (size_t i = 0; i < count; ++i)
            ASSERT_EQ(array[i], i * 7) << count;
        for (size_t i = 0; i < copy.size(); ++i)
            ASSERT_EQ(copy[i], i * 7) << count;
    }

    Array array(large);
    const std::string flags = MappingFlags(array.data());
    ASSERT_FALSE(flags.empty());
    if (std::filesystem::exists("/sys/kernel/mm/transparent_hugepage/enabled")) {
        EXPECT_NE((flags + " ").find(" hg "), std::string::npos) << flags;
    }
}
