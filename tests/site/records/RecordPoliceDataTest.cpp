// Police event days against the simulated unit.
#include "RecordUnit.h"

#include "site/records/RecordPoliceData.h"

namespace {

using PoliceTimes = std::vector<CDateTime>;
using PoliceTexts = std::vector<std::string>;

// The events are out of start order and two share 15:00, so the tests cover sorting and equal
// starts.
const char* kPolice = R"("police": [{"card": 1, "channel": 2, "camera": 3, "events": [
    {"start": "2024-03-04 15:00:00", "end": "2024-03-04 15:10:00", "triggers": [2, 3]},
    {"start": "2024-03-04 09:00:00", "end": "2024-03-04 09:05:00", "triggers": [16],
     "downloaded": "2024-03-06 10:00:00"},
    {"start": "2024-03-04 15:00:00", "end": "2024-03-04 15:02:00", "triggers": [15, 1, 0, 5]},
    {"start": "2024-03-05 01:00:00", "end": "2024-03-05 01:01:00"}]}])";

class PoliceDays : public RecordUnit {
protected:
    void SetUp() override { Start(kPolice); }
    // Counts the log lines for one request code; 0 means the unit was never asked.
    size_t Asked(const std::string& code) const { return Log("RX 1 " + code).size(); }
};

} // namespace

TEST_F(PoliceDays, AUnitNotInPoliceModeHasNoDays)
{
    // Any mode but the default 3 will do here: loading succeeds with no days and sends no request.
    m_provider.mode = 2;
    CRecordPoliceData police(0, 1, 2, 3);
    EXPECT_TRUE(police.LoadDays());
    // Filled beforehand, so an empty result proves that GetDays clears the list.
    PoliceTimes dates = {At(1, 0)};
    EXPECT_TRUE(police.GetDays(dates));
    EXPECT_TRUE(dates.empty());
    EXPECT_EQ(Asked("90"), 0u);

    // Without a site model or a client nothing loads.
    CRecordPoliceData otherUnit(1, 1, 2, 3);
    EXPECT_FALSE(otherUnit.LoadDays());
    IUnitProcessorProvider::Install(nullptr);
    EXPECT_FALSE(police.LoadDays());
    IUnitProcessorProvider::Install(&m_provider);
}

TEST_F(PoliceDays, DaysEventsAndTheirTriggerTexts)
{
    CRecordPoliceData police(0, 1, 2, 3);
    ASSERT_TRUE(police.LoadDays());
    PoliceTimes dates;
    police.GetDays(dates);
    EXPECT_EQ(dates, (PoliceTimes{At(4, 0), At(5, 0)}));
    // The days are known but their events are not fetched yet, so day 0 reports 0, just like index
    // 2, which does not exist.
    EXPECT_EQ(police.GetEventCount(0), 0);
    EXPECT_EQ(police.GetEventCount(2), 0);

    ASSERT_TRUE(police.LoadDayEvents(0, SomeWindow(), false));
    ASSERT_EQ(m_screens.waits.size(), 1u);
    EXPECT_EQ(m_screens.waits[0].text, "Loading Police Times for the selected day.\r\nPlease Wait...");
    EXPECT_EQ(m_screens.waits[0].parent, SomeWindow());
    // The wait is released before LoadDayEvents returns.
    EXPECT_EQ(m_screens.open, 0);
    ASSERT_EQ(police.GetEventCount(0), 3);

    CDateTime start, end, downloaded;
    std::vector<uint32_t> codes;
    ASSERT_TRUE(police.GetEvent(0, 0, start, end, codes, downloaded));
    // Listed second in the description but first here, because events are sorted by start.
    EXPECT_EQ(start, At(4, 9));
    EXPECT_EQ(end, At(4, 9, 5));
    EXPECT_EQ(downloaded, At(6, 10));
    PoliceTexts texts;
    ASSERT_TRUE(police.GetEventTexts(0, 0, start, end, texts, downloaded));
    // The list has eight entries whatever the number of triggers; unused places stay empty.
    EXPECT_EQ(texts, (PoliceTexts{"None", "", "", "", "", "", "", ""}));
    // The two events of 15:00 in either order.
    ASSERT_TRUE(police.GetEventTexts(0, 1, start, end, texts, downloaded));
    PoliceTexts other;
    ASSERT_TRUE(police.GetEventTexts(0, 2, start, end, other, downloaded));
    EXPECT_FALSE(downloaded.IsValid());
    // Sorting by start does not settle which 15:00 event comes first, so the two are swapped into
    // a known order before comparing.
    if (texts[0] != "Siren")
        std::swap(texts, other);
    EXPECT_EQ(texts, (PoliceTexts{"Siren", "Lights", "", "", "", "", "", ""}));
    // Trigger 0 leaves an empty text in its own place, so the text for the fourth trigger stays
    // fourth.
    EXPECT_EQ(other, (PoliceTexts{"Manual Stop", "Button", "", "Radar", "", "", "", ""}));

    texts = {"old"};
    // Three events make 3 the first index out of range; the call fails and clears the old texts.
    EXPECT_FALSE(police.GetEventTexts(0, 3, start, end, texts, downloaded));
    EXPECT_TRUE(texts.empty());
    EXPECT_FALSE(police.GetEvent(0, -1, start, end, codes, downloaded));
    // Both failed calls left start as the last good one set it, at 15:00.
    EXPECT_EQ(start, At(4, 15));

    // Loaded: asked no more unless forced.
    EXPECT_TRUE(police.LoadDayEvents(0, nullptr, false));
    EXPECT_EQ(Asked("91"), 1u);
    EXPECT_TRUE(police.LoadDayEvents(0, nullptr, true));
    EXPECT_EQ(Asked("91"), 2u);
    // A forced fetch replaces the events; were they appended, the count would be 6.
    EXPECT_EQ(police.GetEventCount(0), 3);
    EXPECT_FALSE(police.LoadDayEvents(2, nullptr, true));
}

TEST_F(PoliceDays, EveryEventWithTheStartIsMarkedHereAndOnTheUnit)
{
    CRecordPoliceData police(0, 1, 2, 3);
    ASSERT_TRUE(police.LoadDays());
    ASSERT_TRUE(police.LoadDayEvents(0, nullptr, false));
    // No event starts at 11:00, so the call fails without sending anything to the unit.
    EXPECT_FALSE(police.SetEventDownloaded(At(4, 11), At(7, 8)));
    EXPECT_EQ(Asked("92"), 0u);

    ASSERT_TRUE(police.SetEventDownloaded(At(4, 15), At(7, 8)));
    // Two events start at 15:00, and each one costs a request.
    EXPECT_EQ(Asked("92"), 2u);
    CDateTime start, end, downloaded;
    std::vector<uint32_t> codes;
    for (int i : {1, 2}) {
        ASSERT_TRUE(police.GetEvent(0, i, start, end, codes, downloaded));
        EXPECT_EQ(downloaded, At(7, 8));
    }
    // The unit keeps it: a fresh fetch brings it back.
    ASSERT_TRUE(police.LoadDayEvents(0, nullptr, true));
    int marked = 0;
    for (int i = 0; i < police.GetEventCount(0); ++i)
        if (police.GetEvent(0, i, start, end, codes, downloaded) && downloaded == At(7, 8))
            ++marked;
    // One marked event is enough, so the check does not depend on how the unit applies two
    // requests with the same start.
    EXPECT_GE(marked, 1);
}

TEST_F(PoliceDays, AFailedFetchKeepsTheCountSoTheNextCallAsksAgain)
{
    CRecordPoliceData police(0, 1, 2, 3);
    ASSERT_TRUE(police.LoadDays());
    // With the unit stopped, the fetch of a day that is listed but not loaded must fail.
    m_sim.Stop();
    EXPECT_FALSE(police.LoadDayEvents(1, nullptr, false));
    // An unloaded day and an empty one both report 0, so only the repeated call below can tell
    // them apart.
    EXPECT_EQ(police.GetEventCount(1), 0);
    // Had the count become 0, the day would now pass for loaded.
    EXPECT_FALSE(police.LoadDayEvents(1, nullptr, false));
    EXPECT_EQ(m_screens.open, 0);
}
