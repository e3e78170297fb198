// The main view's button rules and the choice of the worker Stop stops, as
// pure functions of the view's state.
#include "viewcore/rules/MainViewButtons.h"

#include <gtest/gtest.h>

namespace {

// The button set and the stop target are separate expectations on one state, since they can
// disagree: with history and the auto test running, Stop is disabled while the target is still
// History.
struct SCase {
    const char* what;
    SMainViewState state;
    // Rows fill this by position with six bools, so two swapped values still compile and only
    // change what is expected.
    SMainViewButtons buttons; // viewLive, viewHistory, record, stop, waitForTrigger, scanList
    // Empty when no worker runs, as in the idle rows.
    std::optional<EViewWorker> stopped;
};

// Base for most rows: the link is up and viewing allowed, while the other fields keep their
// defaults, so a row names only what differs.
SMainViewState Connected()
{
    SMainViewState s;
    s.connected = true;
    s.mayView = true;
    return s;
}

// The state is taken by value, so each row alters its own copy. A plain function pointer accepts
// only lambdas without captures.
SMainViewState With(SMainViewState s, void (*change)(SMainViewState&))
{
    change(s);
    return s;
}

} // namespace

TEST(MainViewButtons, RulesOverTheViewsStates)
{
    // Rows with several workers fix the order of choice: live before history before playback.
    // Losing the link while live runs turns record off but leaves Stop on, so the worker can still
    // be ended.
    const SCase cases[] = {
        {"disconnected and idle", SMainViewState{}, {false, false, false, false, false, false}, std::nullopt},
        {"connected and idle", Connected(), {true, true, false, false, false, false}, std::nullopt},
        {"without the Viewing right",
         With(Connected(), [](SMainViewState& s) { s.mayView = false; }),
         {false, false, false, false, false, false},
         std::nullopt},
        {"live running",
         With(Connected(), [](SMainViewState& s) { s.liveRunning = true; }),
         {false, false, true, true, false, false},
         EViewWorker::Live},
        {"live running and recording",
         With(Connected(), [](SMainViewState& s) { s.liveRunning = s.recording = true; }),
         {false, false, false, true, false, false},
         EViewWorker::Live},
        {"live running, link gone",
         With(SMainViewState{}, [](SMainViewState& s) { s.liveRunning = true; }),
         {false, false, false, true, false, false},
         EViewWorker::Live},
        {"history running",
         With(Connected(), [](SMainViewState& s) { s.historyRunning = true; }),
         {false, false, false, true, false, false},
         EViewWorker::History},
        {"history and playback running: Stop stops history",
         With(Connected(), [](SMainViewState& s) { s.historyRunning = s.playbackRunning = true; }),
         {false, false, false, true, false, false},
         EViewWorker::History},
        {"playback running",
         With(Connected(), [](SMainViewState& s) { s.playbackRunning = true; }),
         {false, false, false, true, false, false},
         EViewWorker::Playback},
        {"all running: Stop stops live",
         With(Connected(), [](SMainViewState& s) { s.liveRunning = s.historyRunning = s.playbackRunning = true; }),
         {false, false, true, true, false, false},
         EViewWorker::Live},
        {"auto test running keeps Stop off",
         With(Connected(), [](SMainViewState& s) { s.historyRunning = s.autoTestRunning = true; }),
         {false, false, false, false, false, false},
         EViewWorker::History},
        {"scan-only save shows the list",
         With(Connected(), [](SMainViewState& s) { s.saveScanOnly = true; }),
         {true, true, false, false, false, true},
         std::nullopt},
    };
    for (const SCase& c : cases) {
        // Compares all six buttons at once; the row's text tells which state failed, and later
        // rows still run.
        EXPECT_EQ(MainViewButtonRules(c.state), c.buttons) << c.what;
        EXPECT_EQ(StopTarget(c.state), c.stopped) << c.what;
    }
}
