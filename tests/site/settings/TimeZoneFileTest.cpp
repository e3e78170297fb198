// The time-zone file: the marker line, the zone lines and their order, and
// files that are refused.
#include "site/settings/TimeZoneFile.h"

#include "platform/AppLog.h"
#include "platform/TumbixLog.h"
#include "support/LogTexts.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Joins the two parallel vectors into pairs, so that one comparison covers names, ids and order
// together. Both are indexed up to Count(), so neither may be shorter than that.
Pairs Entries(const STimeZoneList& list)
{
    Pairs pairs;
    for (size_t i = 0; i < list.Count(); ++i)
        pairs.emplace_back(list.names[i], list.ids[i]);
    return pairs;
}

const std::string kZoneHeader = "KelmView Time Zone List File V1.00\r\n";

} // namespace

TEST(TimeZoneFile, ReadsZonesInNameOrder)
{
    struct Case {
        const char* what;
        std::string contents;
        Pairs expected;
    };
    // In the second case Perth, PERTH and Perth are equal without case, so first, second and third
    // keep that order, behind Adelaide. In the last case the text ends in a lone CR with no LF
    // after it, so the CR stays in the id.
    const std::vector<Case> cases = {
        {"names sort without case",
         kZoneHeader + "Tokyo\tAsia/Tokyo\r\nbrisbane\tAustralia/Brisbane\r\n",
         {{"brisbane", "Australia/Brisbane"}, {"Tokyo", "Asia/Tokyo"}}},
        {"equal names keep their file order",
         kZoneHeader + "Perth\tfirst\nAdelaide\tadl\nPERTH\tsecond\nPerth\tthird\n",
         {{"Adelaide", "adl"}, {"Perth", "first"}, {"PERTH", "second"}, {"Perth", "third"}}},
        {"a line without TAB is passed over, one starting with it has no name",
         kZoneHeader + "no separator here\n\tunnamed\n\nDarwin\tAustralia/Darwin\n",
         {{"", "unnamed"}, {"Darwin", "Australia/Darwin"}}},
        {"the marker may stand anywhere in the first line",
         "# KelmView Time Zone List File V2 (site copy)\nHobart\tAustralia/Hobart",
         {{"Hobart", "Australia/Hobart"}}},
        {"the id is the rest of the line, untrimmed; only CR LF pairs end lines",
         kZoneHeader + "Lord Howe\t Australia/Lord_Howe \tx\r\nCR\tstays\r",
         {{"CR", "stays\r"}, {"Lord Howe", " Australia/Lord_Howe \tx"}}},
    };
    for (const Case& c : cases) {
        STimeZoneList list;
        std::string error;
        EXPECT_TRUE(ParseTimeZoneFile(c.contents, list, error)) << c.what << ": " << error;
        EXPECT_EQ(Entries(list), c.expected) << c.what;
        // Entries reads Count() elements only, so a surplus name or id would not show in the
        // comparison above.
        EXPECT_EQ(list.names.size(), list.ids.size());
    }
}

TEST(TimeZoneFile, RefusesFilesThatListNoZone)
{
    // The cases with a missing or split marker still carry a well-formed Sydney line, so a zone
    // that could be read does not make up for the marker.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"no marker", "Time Zone List\nSydney\tsydney\n"},
        {"marker only", kZoneHeader},
        {"no line with a TAB", kZoneHeader + "Sydney sydney\n\n"},
        {"the marker split over two lines", "KelmView Time Zone\n List File V1\nSydney\tsydney\n"},
    };
    for (const auto& [what, contents] : cases) {
        STimeZoneList list;
        // The list starts filled, so the zero count below shows that a refusal empties it and
        // leaves no earlier zones behind.
        list.names = {"left"};
        list.ids = {"over"};
        std::string error;
        EXPECT_FALSE(ParseTimeZoneFile(contents, list, error)) << what;
        EXPECT_EQ(list.Count(), 0u) << what;
        EXPECT_FALSE(error.empty()) << what;
    }
}

TEST(TimeZoneFile, BoundsZonesAndFileSize)
{
    std::string many = kZoneHeader;
    for (size_t i = 0; i < kMaxTimeZones; ++i)
        many += "Zone " + std::to_string(i) + "\tid\n";
    STimeZoneList list;
    std::string error;
    // The line without a TAB comes after the last permitted zone and does not count towards the
    // limit.
    ASSERT_TRUE(ParseTimeZoneFile(many + "no tab\n", list, error)) << error;
    EXPECT_EQ(list.Count(), kMaxTimeZones);
    // One zone too many refuses the whole file instead of cutting the list short. The list still
    // holds the zones of the call before, so the zero count shows them dropped.
    EXPECT_FALSE(ParseTimeZoneFile(many + "One more\tid\n", list, error));
    EXPECT_EQ(list.Count(), 0u);

    TempHome home;
    const std::string path = TimeZoneFilePath("TimeZone.DAT");
    EXPECT_EQ(path, home.Path() + "/TimeZone.DAT");
    EXPECT_FALSE(ReadTimeZoneFile(path, list, error));
    EXPECT_NE(error.find("opened"), std::string::npos);

    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before it is read.
    std::ofstream(path, std::ios::binary) << kZoneHeader << "Sydney\tsydney\n";
    ASSERT_TRUE(ReadTimeZoneFile(path, list, error)) << error;
    EXPECT_EQ(Entries(list), (Pairs{{"Sydney", "sydney"}}));

    // The id alone fills the permitted size, so the header and name push the file over it. Its
    // contents are otherwise well formed, which leaves the size as the reason for the refusal.
    std::ofstream(path, std::ios::binary) << kZoneHeader << "Sydney\t" << std::string(kMaxTimeZoneFileBytes, 'x');
    EXPECT_FALSE(ReadTimeZoneFile(path, list, error));
    EXPECT_NE(error.find("larger"), std::string::npos);
    EXPECT_EQ(list.Count(), 0u);
}

TEST(TimeZoneFile, AddTimeZoneLineInsertsAfterEqualNames)
{
    STimeZoneList list;
    EXPECT_FALSE(AddTimeZoneLine(list, "no separator"));
    EXPECT_EQ(list.Count(), 0u);
    // Traced: m, then A before it, then M behind its equal m, then b between A and m. The split is
    // at the first separator, so "b|4|5" gives the id "4|5".
    for (const char* line : {"m|1", "A|2", "M|3", "b|4|5"})
        EXPECT_TRUE(AddTimeZoneLine(list, line, '|'));
    EXPECT_EQ(Entries(list), (Pairs{{"A", "2"}, {"b", "4|5"}, {"m", "1"}, {"M", "3"}}));
}

// A FIFO in the file's place held the reader for good: it is opened as the
// parameter file is, and refused at once, with the log told.
TEST(TimeZoneFile, AFifoInItsPlaceIsRefusedAtOnce)
{
    TempHome home;
    CTumbixLog log;
    ASSERT_TRUE(log.Open());
    // The log is a local object, so it is uninstalled again below before it is closed and
    // destroyed.
    InstallAppLog(&log);
    const std::string path = TimeZoneFilePath("TimeZone.DAT");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    // A writer comes after a while, so that a reader that waits ends, and fails.
    std::jthread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        // With O_NONBLOCK, opening a FIFO for writing fails at once when nobody has it open for
        // reading. The thread therefore ends even if the reader has long returned, and the jthread
        // can join at the end of the test.
        const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    });
    const auto start = std::chrono::steady_clock::now();
    STimeZoneList list;
    std::string error;
    EXPECT_FALSE(ReadTimeZoneFile(path, list, error));
    // The limit lies below the writer's delay of 1.5 seconds, so a reader that waited for the
    // writer would miss it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(error, "it is not a regular file");
    InstallAppLog(nullptr);
    log.Close();
    // The whole vector is compared, so the refusal must be logged exactly once, with the same
    // reason as in error.
    EXPECT_EQ(LogTexts(log.Path()),
              std::vector<std::string>{"The time-zone file " + path + " was not read: it is not a regular file."});
}
