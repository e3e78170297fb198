#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CSiteListData;

// An incoming alarm call: NUL-terminated texts one after the other
// (customer, site, alarm text, network mask, and, when bytes remain, the
// history start as YYYYMMDDhhmmss), all in one read of at most
// kMaxAlarmCallBytes.
struct SAlarmCall {
    std::string customer;
    std::string site;
    std::string alarmText;
    std::string mask;
    std::string historyStart;
};

inline constexpr size_t kMaxAlarmCallBytes = 512;

// Splits the bytes read into the call's texts, looking at those bytes only.
// False, with the reason, when the read is empty or longer than a call can
// be, or a text lacks its NUL.
bool ParseAlarmCall(const char* data, size_t length, SAlarmCall& call, std::string& reason);

// What the call may change once it is accepted: the site's index in the site
// list, and the route to the site's network through the caller.
struct SAlarmRoute {
    int site = -1;
    std::string network;  // "a.b.c.0" masked
    int prefixLength = 0; // of the mask
    std::string gateway;  // the caller's address
    // The addresses of the site's units (first octet in the top byte): a
    // route through one of them is an earlier call's.
    std::vector<uint32_t> siteUnits;
};

// Checks every text of the call before anything is touched: the customer and
// site are in the site list, the caller's address (first octet in the top
// byte) is one of that site's unit addresses, the mask is a dotted IPv4
// network mask and a history start, when given, a valid time. False, with
// the reason, for anything else.
bool CheckAlarmCall(const SAlarmCall& call, CSiteListData& sites, uint32_t caller, SAlarmRoute& route,
                    std::string& reason);

// The prefix length of a dotted IPv4 network mask ("255.255.255.0" is 24);
// -1 when the text is not one.
int NetworkMaskPrefix(const std::string& mask);

// True for a YYYYMMDDhhmmss text naming a real time.
bool IsCompactTime(const std::string& text);
