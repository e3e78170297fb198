#include "protocol/BuildFile.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

namespace {

std::vector<uint8_t> Pattern(size_t count, uint8_t seed)
{
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 7);
    return bytes;
}

bool Holds(const CBuildFile& buffer, const std::vector<uint8_t>& bytes)
{
    return buffer.Length() == bytes.size() &&
           (bytes.empty() || std::memcmp(buffer.Data(), bytes.data(), bytes.size()) == 0);
}

void ExpectEmpty(const CBuildFile& buffer)
{
    EXPECT_EQ(buffer.Length(), 0u);
    EXPECT_EQ(buffer.Capacity(), 0u);
    EXPECT_EQ(buffer.Data(), nullptr);
}

} // namespace

TEST(BuildFile, GrowsByTheStepOrTheCount)
{
    CBuildFile buffer;
    ExpectEmpty(buffer);

    const std::vector<uint8_t> first = Pattern(10, 1);
    EXPECT_EQ(buffer.Append(first.data(), 10), 10);
    EXPECT_EQ(buffer.Capacity(), 100000u);

    // Fills the block exactly: no growth.
    const std::vector<uint8_t> fill = Pattern(99990, 2);
    EXPECT_EQ(buffer.Append(fill.data(), 99990), 100000);
    EXPECT_EQ(buffer.Capacity(), 100000u);

    // A count larger than the free space and the step grows by the count.
    const std::vector<uint8_t> big = Pattern(150000, 3);
    EXPECT_EQ(buffer.Append(big.data(), 150000), 250000);
    EXPECT_EQ(buffer.Capacity(), 250000u);

    // A small count past the end grows by the step or by half the block,
    // whichever is more, so a large file is not copied every 100000 bytes.
    EXPECT_EQ(buffer.Append(first.data(), 1), 250001);
    EXPECT_EQ(buffer.Capacity(), 375000u);

    std::vector<uint8_t> all = first;
    all.insert(all.end(), fill.begin(), fill.end());
    all.insert(all.end(), big.begin(), big.end());
    all.push_back(first[0]);
    EXPECT_TRUE(Holds(buffer, all));
}

TEST(BuildFile, AppendWithoutDataEmptiesTheBuffer)
{
    CBuildFile buffer;
    const std::vector<uint8_t> full = Pattern(100000, 4);
    ASSERT_EQ(buffer.Append(full.data(), 100000), 100000);
    EXPECT_EQ(buffer.Append(nullptr, 0), 0);
    ExpectEmpty(buffer);

    const std::vector<uint8_t> next = Pattern(5, 9);
    EXPECT_EQ(buffer.Append(next.data(), 5), 5);
    EXPECT_EQ(buffer.Capacity(), 100000u);
    EXPECT_TRUE(Holds(buffer, next));
}

TEST(BuildFile, RefusedAppendsChangeNothing)
{
    CBuildFile buffer;
    const std::vector<uint8_t> held = Pattern(20, 5);
    ASSERT_EQ(buffer.Append(held.data(), 20), 20);
    const uint8_t* block = buffer.Data();

    EXPECT_EQ(buffer.Append(nullptr, 3), -1); // no bytes behind a count
    // A length past what the result can hold is refused before any copy.
    const uint8_t byte = 0;
    EXPECT_EQ(buffer.Append(&byte, static_cast<unsigned>(INT_MAX)), -1);
    EXPECT_EQ(buffer.Append(&byte, UINT_MAX), -1);

    EXPECT_EQ(buffer.Data(), block);
    EXPECT_EQ(buffer.Capacity(), 100000u);
    EXPECT_TRUE(Holds(buffer, held));

    EXPECT_EQ(buffer.Append(&byte, 0), 20);
    EXPECT_TRUE(Holds(buffer, held));
}

TEST(BuildFile, Reserve)
{
    CBuildFile buffer;
    EXPECT_EQ(buffer.Reserve(0), 0u);
    EXPECT_EQ(buffer.Data(), nullptr);

    EXPECT_EQ(buffer.Reserve(300), 300u);
    EXPECT_EQ(buffer.Capacity(), 300u);
    EXPECT_EQ(buffer.Length(), 0u);

    // Appends fit the reserved block without growing.
    const std::vector<uint8_t> bytes = Pattern(300, 6);
    EXPECT_EQ(buffer.Append(bytes.data(), 300), 300);
    EXPECT_EQ(buffer.Capacity(), 300u);

    // Growing keeps the bytes; asking for less keeps the block.
    EXPECT_EQ(buffer.Reserve(100000), 100000u);
    const uint8_t* block = buffer.Data();
    EXPECT_EQ(buffer.Reserve(50), 100000u);
    EXPECT_EQ(buffer.Data(), block);
    EXPECT_TRUE(Holds(buffer, bytes));
}
