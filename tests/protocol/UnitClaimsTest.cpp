// What a hostile unit claims and sends, against the bounds of the client: a
// reply whose frames say "more follows" for ever.
#include "platform/Tick.h"

#include "UnitFixture.h"

#include <cstdio>
#include <functional>
#include <string>

namespace {

// A unit with something to answer for every command the cases ask.
const char* kUnit = R"("versions": {"41": 2, "7A": 3}, "files": {"/f": "0123456789"},
    "historyDays": ["2024-03-01", "2024-03-02"],
    "historyFile": {"name": "/hist/a.kvh", "images": 40, "size": 123456, "progressFrames": 2},
    "accessControllers": [{"number": 2, "settings": {"enabled": true}}],
    "police": [{"card": 1, "channel": 2, "camera": 3, "events": [
        {"start": "2024-03-04 15:00:00", "end": "2024-03-04 15:10:00", "triggers": [7]}]}])";

class UnitClaims : public UnitFixture {
protected:
    static void SetUpTestSuite()
    {
        // A fiftieth: a reply's bound of twelve 5000 ms time-outs is 1.2 s.
        setenv("KELMVIEW_TIMEOUT_PERCENT", "2", 1);
        setenv("KELMVIEW_BIND_ADDRESS", "127.0.0.1", 1);
    }

    std::string Unit() const { return "Unit 1 (127.0.0.2:" + std::to_string(m_sim.Port()) + ")"; }

    bool ListHistory(CCommandProcessor::SHistoryFile& file)
    {
        return m_processor.GetHistoryImageList(1, 1, 1, CDateTime(2024, 3, 1, 10, 0, 0), 0,
                                               CDateTime(2024, 3, 1, 12, 0, 0), 0, 0, file);
    }
};

} // namespace

TEST_F(UnitClaims, AReplyThatNeverEndsFailsWithinItsBoundNamingTheUnit)
{
    // Each exchange shape that reads on while frames say more follows: the
    // plain exchange (history days), the first-frame one (police days), the
    // acknowledged write (access cards) and the history file list.
    struct SCase {
        const char* code;
        uint32_t bound; // ms: twelve read time-outs, at 2 %
        std::function<bool(CCommandProcessor&)> command;
    };
    const SCase cases[] = {
        {"78", 1200,
         [](CCommandProcessor& processor) {
             std::vector<CDateTime> days;
             return processor.GetHistoryDays(0, 0, 0, days);
         }},
        {"90", 1200,
         [](CCommandProcessor& processor) {
             std::vector<CDateTime> dates;
             std::vector<uint32_t> counts;
             return processor.GetPoliceDays(1, 2, 3, dates, counts);
         }},
        {"67", 1200, [](CCommandProcessor& processor) { return processor.SetAccessControlCards(2, {"1"}, {"A"}); }},
        {"7A", 2880,
         [this](CCommandProcessor&) {
             CCommandProcessor::SHistoryFile file;
             return ListHistory(file);
         }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.code);
        StartUnit(kUnit, {"--fault", std::string("endless-more=") + c.code});
        const uint32_t start = GetTickCount();
        EXPECT_FALSE(c.command(m_processor));
        const uint32_t took = TicksSince(start);
        EXPECT_GE(took, c.bound);
        // The bound, and the abort the unit does not take (three of 400 ms).
        EXPECT_LT(took, c.bound + 4000);
        const std::string seconds = c.bound == 1200 ? "1.2 s" : "2.9 s";
        EXPECT_EQ(m_processor.LastExchangeError(),
                  Unit() + " did not end its reply to command 0x" + c.code + " within " + seconds +
                      "; the command was stopped and, as the unit went on sending, its link closed.");
        EXPECT_EQ(FrameLogLines(LogPath(), "EV 1 fault endless-more starts").size(), 1u);
        // Nothing after it waits behind the unit's frames.
        EXPECT_FALSE(m_processor.IsConnected());
        const uint32_t after = GetTickCount();
        EXPECT_FALSE(m_processor.Ping());
        EXPECT_LT(TicksSince(after), 400u);
        m_processor.Disconnect();
        m_sim.Stop();
        std::remove(LogPath().c_str());
    }
}
