#pragma once

#include "platform/DateTime.h"

#include <functional>
#include <string>
#include <vector>

// The replies of a unit's register cgi programs, read line by line. A
// reply's numbered entries go to the place their number gives, bounded by
// the total the reply states and by what a day list can hold; entries that
// do not decode, or whose number is out of range, are passed over.

// The next line of a reply, without its line end; false at the end.
using ReplyLineSource = std::function<bool(std::string& line)>;

// The largest number of days, and of transactions in one day, a reply may
// fill: a transaction's position keeps each index below 65536.
inline constexpr int kMaxReplyEntries = 65536;

// "cashdays.cgi": the days that hold transactions, by their day numbers.
// dates is emptied first. False, with dates empty, when the reply says the
// program was not found on the server.
bool ParseCashDaysReply(const ReplyLineSource& next, std::vector<CDateTime>& dates);

// "cashtime.cgi": one day's transactions, appended to starts and ends by
// their numbers; an end that is missing or does not decode is the start
// plus one minute. False, adding nothing, when the reply says the program
// was not found.
bool ParseCashTimesReply(const ReplyLineSource& next, std::vector<CDateTime>& starts, std::vector<CDateTime>& ends);

// "buildcas.cgi": a transaction's receipt text, its lines joined by line
// feeds; false when the reply holds none, or more than a receipt can be.
bool ParseTransDataReply(const ReplyLineSource& next, std::string& text);
