#include "viewcore/movie/MovieSegmentFiles.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

TEST(MovieSegmentFiles, FreshNumbersStepOverTheTakenOnes)
{
    struct SFreshCase {
        std::set<int> taken;
        size_t count;
        std::vector<int> numbers;
    };
    const SFreshCase cases[] = {
        {{}, 0, {}},
        {{}, 3, {1, 2, 3}},
        {{1}, 2, {2, 3}},
        {{2}, 2, {3, 4}},
        // Numbers beyond the run needed do not move it.
        {{5}, 2, {1, 2}},
        {{1, 3}, 2, {4, 5}},
        {{1, 2, 3}, 0, {}},
    };
    for (const SFreshCase& c : cases)
        EXPECT_EQ(FreshSegmentNumbers(c.taken, c.count), c.numbers) << c.taken.size() << " taken, " << c.count;
}

// Only "<name>_<n>.mwe" counts as a segment file and
// ".<name>_<n>.mwe.XXXXXX" as the temporary file of one; numbers have no
// leading zero and at most 8 digits.
TEST(MovieSegmentFiles, TheScanKnowsTheMoviesOwnFilesOnly)
{
    TempHome home;
    for (const char* name : {"clip.mwf", "clip_1.mwe", "clip_12.mwe", "clip_02.mwe", "clip_3.mwe.bak", "clip_.mwe",
                             "clip_123456789.mwe", "other_5.mwe", ".clip_4.mwe.Ab12Cd", ".clip_6.mwf.Ab12Cd"})
        std::ofstream(home.File(name)) << "x";
    std::set<int> parts, temporaries;
    ASSERT_TRUE(ScanSegmentFiles(home.File("clip.mwf"), parts, temporaries));
    EXPECT_EQ(parts, (std::set<int>{1, 12}));
    EXPECT_EQ(temporaries, (std::set<int>{4}));

    parts.clear();
    temporaries.clear();
    EXPECT_FALSE(ScanSegmentFiles(home.File("gone/clip.mwf"), parts, temporaries));
    EXPECT_TRUE(parts.empty());
}

} // namespace
