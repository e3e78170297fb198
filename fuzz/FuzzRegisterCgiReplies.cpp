// libFuzzer entry for the replies of the register cgi programs: the first
// byte picks the days, times or receipt reply, the rest is its body, handed
// out in lines as the HTTP file does. Whatever the body, the days are valid
// dates at midnight, the times pair up, no list grows beyond the bound, and
// a receipt is taken exactly when its text is not empty.
#include "FuzzRequire.h"

#include "site/comms/RegisterCgiReplies.h"

#include <algorithm>
#include <string>

namespace {

ReplyLineSource Lines(const std::string& body, size_t& at)
{
    return [&body, &at](std::string& line) {
        if (at >= body.size())
            return false;
        const size_t end = std::min(body.find('\n', at), body.size());
        const size_t length = std::min<size_t>(end - at, 1023);
        line = body.substr(at, length);
        at += length;
        if (at == end && end < body.size())
            ++at;
        return true;
    };
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
    size_t at = 0;
    switch (data[0] % 3) {
    case 0: {
        std::vector<CDateTime> dates;
        const bool ok = ParseCashDaysReply(Lines(body, at), dates);
        Require(dates.size() <= static_cast<size_t>(kMaxReplyEntries) && (ok || dates.empty()));
        for (const CDateTime& date : dates)
            Require(date.IsValid() && date.GetYear() >= 1900 && date.GetHour() == 0 && date.GetMinute() == 0);
        break;
    }
    case 1: {
        std::vector<CDateTime> starts(1);
        std::vector<CDateTime> ends(1);
        const bool ok = ParseCashTimesReply(Lines(body, at), starts, ends);
        Require(starts.size() == ends.size() && starts.size() <= 1 + static_cast<size_t>(kMaxReplyEntries));
        Require(ok || starts.size() == 1);
        for (size_t i = 1; i < starts.size(); ++i)
            Require(starts[i].IsValid() && ends[i].IsValid() && starts[i].GetYear() >= 1900);
        break;
    }
    default: {
        std::string text;
        const bool ok = ParseTransDataReply(Lines(body, at), text);
        Require(ok == !text.empty() && text.size() <= body.size());
        break;
    }
    }
    return 0;
}
