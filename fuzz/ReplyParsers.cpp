/*
 * Holds the table that registration objects fill while static objects are constructed, and turns
 * one fuzz input into a call of one entry. The ordering check is shared by the parser families.
 */
#include "ReplyParsers.h"

#include "platform/DateTime.h"

#include <algorithm>

std::vector<SReplyParser>& ReplyParsers()
{
    // Created on first use, so registrations in other files work whatever order their static
    // objects are constructed in.
    static std::vector<SReplyParser> parsers;
    return parsers;
}

CParserRegistration::CParserRegistration(std::initializer_list<SReplyParser> parsers)
{
    ReplyParsers().insert(ReplyParsers().end(), parsers.begin(), parsers.end());
}

void RunReplyParser(const uint8_t* data, size_t size)
{
    const std::vector<SReplyParser>& parsers = ReplyParsers();
    if (size == 0 || parsers.empty())
        return;
    const SReplyParser& parser = parsers[data[0] % parsers.size()];
    ReplyFrames frames;
    size_t at = 1;
    while (at < size) {
        size_t length = size - at;
        if (length >= 2) {
            // A length beyond the input is cut to what remains: 00 05 followed by three bytes
            // gives a frame of 3. A single leftover byte has no length and becomes a frame itself.
            length = std::min<size_t>(static_cast<size_t>(data[at]) << 8 | data[at + 1], size - at - 2);
            at += 2;
        }
        // Each frame in a buffer of its own, so reading past it is caught.
        frames.emplace_back(data + at, data + at + length);
        at += length;
    }
    // Parsers may index frames[0] without checking.
    if (frames.empty())
        frames.emplace_back();
    parser.parse(frames);
}

bool Ascending(const std::vector<CDateTime>& dates, bool strictly)
{
    for (size_t i = 1; i < dates.size(); ++i)
        if (strictly ? !(dates[i - 1] < dates[i]) : dates[i] < dates[i - 1])
            return false;
    return true;
}
