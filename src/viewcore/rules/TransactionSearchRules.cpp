/*
 * Answers whether a transaction search has something to look for, which command version a unit
 * offers for it, and which search controls can be used. The version and the connectors then decide
 * how many words can be entered.
 */
#include "viewcore/rules/TransactionSearchRules.h"

#include "viewcore/rules/RequestHistoryRules.h"

namespace {
constexpr uint32_t kRegisterSearch = 0x34;
constexpr uint32_t kAccessSearch = 0x6E;
} // namespace

bool AnythingToSearch(const std::vector<std::string>& words, const std::vector<uint32_t>& connectors)
{
    for (size_t j = 0; j < words.size(); ++j) {
        if (!words[j].empty())
            return true;
        // A missing connector counts as none. An empty first word joined by 1 to "x" goes on and
        // returns true.
        if (j >= connectors.size() || connectors[j] == 0)
            return false;
    }
    return false;
}

int TrackSearchVersion(int trackData, const std::function<int(int unit, uint32_t code)>& version)
{
    const int kind = TrackKindOf(trackData);
    // Other tracks return before the callback, so no unit is asked.
    if (kind != kTrackRegister && kind != kTrackAccess)
        return 0;
    return version(TrackUnitOf(trackData), kind == kTrackRegister ? kRegisterSearch : kAccessSearch);
}

STransactionSearchControls TransactionSearchControls(const STransactionSearchState& state)
{
    const bool d = state.dayHasEvents;
    const bool e = d && !state.searching;
    const bool x = state.supported;
    const bool k = state.searchText;
    const bool several = x && state.version > 1;
    const bool n1 = several && (state.connector1 == 1 || state.connector1 == 2);
    // Word 3 depends on connector 2 alone, not on connector 1.
    const bool n2 = several && (state.connector2 == 1 || state.connector2 == 2);
    STransactionSearchControls c;
    c.list = {e, d};
    c.text = {e, d};
    // From here on, a search disables the controls but leaves them shown.
    c.searchText = {e && x, d && x};
    c.word1 = {e && k && x, d && x};
    c.connector1 = {e && k && x && state.version > 1, d && x};
    c.word2 = {e && k && x && n1, d && x};
    c.word3 = {e && k && x && n2, d && x};
    return c;
}
