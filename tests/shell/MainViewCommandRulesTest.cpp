// The main view's commands enabled over the user's rights, the connection
// and the state of the view's workers.
#include "framework/CommandIds.h"
#include "shell/MainViewCommandRules.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// The order here is the order of the names in the expected strings below, so moving an entry means
// rewriting those strings. The names serve only the comparison; the rules are asked by id.
const std::vector<std::pair<unsigned, const char*>> kCommands = {
    {ID_CONNECT, "Connect"},
    {ID_DISCONNECT, "Disconnect"},
    {ID_EDIT_SITE_LIST, "EditSiteList"},
    {ID_EDIT_SITE_CONFIG, "EditSiteConfig"},
    {ID_EDIT_USER_LIST, "EditUserList"},
    {ID_SET_INTERNET_DIAL, "SetInternetDial"},
    {ID_AUTO_TEST, "AutoTest"},
    {ID_RESET_SYSTEM, "ResetSystem"},
    {ID_IO_STATUS, "IOStatus"},
    {ID_INPUT_HISTORY, "InputHistory"},
    {ID_BATTERY_LEVEL, "BatteryLevel"},
    {ID_SYSTEM_VERSION, "SystemVersion"},
    {kWaitForTriggerButton, "WaitForTrigger"},
    {ID_TEST, "Test"},
    {ID_SPECIAL_FUNCTION, "SpecialFunction"},
    {ID_FILE_SAVE_AVI, "SaveAVIFile"},
};

// The enabled commands, in the order above, blank-separated.
std::string Enabled(const SMainViewCommandState& state)
{
    std::string enabled;
    // value() throws on an empty optional, so an id in the table that the rules do not know ends
    // the test with an exception instead of passing for a disabled command.
    for (const auto& [command, name] : kCommands)
        if (MainViewCommandEnabled(command, state).value())
            enabled += (enabled.empty() ? "" : " ") + std::string(name);
    return enabled;
}

} // namespace

TEST(MainViewCommandRules, RightsMatrix)
{
    struct Row {
        uint32_t rights;
        bool connected;
        const char* enabled;
    };
    // Comparing rows shows what a right adds: 2 brings EditSiteList only while disconnected, 4
    // brings EditSiteConfig only while connected, 8 brings EditUserList in both, and 1 alone adds
    // nothing while disconnected. 15 is 1 + 2 + 4 + 8, so its rows combine these.
    const std::vector<Row> matrix = {
        {0, false, "Connect SetInternetDial AutoTest Test SpecialFunction SaveAVIFile"},
        {0, true, "Disconnect ResetSystem BatteryLevel SystemVersion Test SpecialFunction SaveAVIFile"},
        {1, false, "Connect SetInternetDial AutoTest Test SpecialFunction SaveAVIFile"},
        {2, false, "Connect EditSiteList SetInternetDial AutoTest Test SpecialFunction SaveAVIFile"},
        {2, true, "Disconnect ResetSystem BatteryLevel SystemVersion Test SpecialFunction SaveAVIFile"},
        {4, false, "Connect SetInternetDial AutoTest Test SpecialFunction SaveAVIFile"},
        {4, true, "Disconnect EditSiteConfig ResetSystem BatteryLevel SystemVersion Test SpecialFunction SaveAVIFile"},
        {8, false, "Connect EditUserList SetInternetDial AutoTest Test SpecialFunction SaveAVIFile"},
        {8, true, "Disconnect EditUserList ResetSystem BatteryLevel SystemVersion Test SpecialFunction SaveAVIFile"},
        {15, false, "Connect EditSiteList EditUserList SetInternetDial AutoTest Test SpecialFunction SaveAVIFile"},
        {15, true,
         "Disconnect EditSiteConfig EditUserList ResetSystem BatteryLevel SystemVersion Test SpecialFunction "
         "SaveAVIFile"},
    };
    for (const Row& row : matrix) {
        // A fresh state for each row keeps the remaining fields at their defaults, so rows differ
        // in rights and connection alone.
        SMainViewCommandState state;
        state.rights = row.rights;
        state.connected = row.connected;
        EXPECT_EQ(Enabled(state), row.enabled) << "rights " << row.rights << (row.connected ? " connected" : "");
    }
}

TEST(MainViewCommandRules, WorkersInputOutputAndExportNarrowTheirCommands)
{
    SMainViewCommandState state;
    state.rights = 15;
    state.connected = true;
    state.imageWorkers = true;
    state.workersIdle = false;
    state.unitKnowsIOStatus = true;
    state.aviExportRunning = true;
    // Against the matrix row for 15 and connected, these settings together take away
    // EditSiteConfig, BatteryLevel and SaveAVIFile and add IOStatus and InputHistory.
    EXPECT_EQ(Enabled(state),
              "Disconnect EditUserList ResetSystem IOStatus InputHistory SystemVersion Test SpecialFunction");
    // An empty optional is a different answer from false: it says the command is not decided here,
    // not that it is disabled.
    EXPECT_FALSE(MainViewCommandEnabled(ID_CONNECTION_INFO, state).has_value()) << "not one of the main view's";
}
