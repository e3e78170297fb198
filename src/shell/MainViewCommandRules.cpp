/*
 * Judges one command purely from the state passed in and keeps nothing between calls, so the
 * answer is only as current as that state. An empty result is a third answer, distinct from false:
 * the command is not decided here.
 */
#include "shell/MainViewCommandRules.h"

#include "framework/CommandIds.h"
#include "shell/PasswordListData.h"

std::optional<bool> MainViewCommandEnabled(unsigned command, const SMainViewCommandState& state)
{
    // With rights 6, a test for bit 4 gives 4 and so true; a test for bit 8 gives 0 and so false.
    const auto has = [&state](uint32_t right) { return (state.rights & right) != 0; };
    switch (command) {
    case ID_EDIT_SITE_LIST:
        return !state.connected && has(RIGHT_EDIT_SITE_LIST);
    case ID_EDIT_SITE_CONFIG:
        return state.connected && !state.imageWorkers && has(RIGHT_EDIT_CONFIGURATION);
    case ID_EDIT_USER_LIST:
        return has(RIGHT_EDIT_USER_LIST);
    case ID_CONNECT:
    case ID_SET_INTERNET_DIAL:
    case ID_AUTO_TEST:
        return !state.connected;
    case ID_DISCONNECT:
    case ID_RESET_SYSTEM:
    case ID_SYSTEM_VERSION:
        return state.connected;
    case ID_IO_STATUS:
    case ID_INPUT_HISTORY:
        return state.connected && state.unitKnowsIOStatus;
    case ID_BATTERY_LEVEL:
        return state.connected && state.workersIdle;
    case ID_FILE_SAVE_AVI:
        return !state.aviExportRunning;
    case ID_TEST:
    case ID_SPECIAL_FUNCTION:
        return true;
    case kWaitForTriggerButton:
        return false;
    default:
        return std::nullopt;
    }
}
