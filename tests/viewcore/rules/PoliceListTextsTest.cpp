// The texts both police lists (the history form's and the police form's)
// show for an event's triggers.
#include "viewcore/rules/SaveHistoryRules.h"

#include <gtest/gtest.h>

namespace {

TEST(PoliceListTexts, TheOtherTriggersAreTheNonEmptyOnesAfterTheFirst)
{
    struct STriggersCase {
        std::vector<std::string> triggers;
        const char* others;
    };
    const STriggersCase cases[] = {
        {{}, ""},
        {{"Button"}, ""},
        {{"Button", "Siren"}, "Siren"},
        {{"Button", "", "Siren", "", "Lights"}, "Siren, Lights"},
        // The start trigger is never repeated, empty or not.
        {{"", "Siren"}, "Siren"},
        {{"Button", "Button"}, "Button"},
    };
    for (const STriggersCase& c : cases)
        EXPECT_EQ(SaveHistory::OtherTriggersText(c.triggers), c.others) << c.triggers.size();
}

} // namespace
