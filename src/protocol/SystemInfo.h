#pragma once

#include "platform/DateTime.h"
#include "protocol/NestedTable.h"

#include <cstdint>
#include <string>
#include <vector>

// A unit's description of itself. The name and count lists are indexed by
// the 1-based card (or second-list entry) number; index 0 stays empty.
struct SSystemInfo {
    uint32_t systemType = 0;
    uint32_t subSystemType = 0;
    uint32_t mode = 0; // 3: police mode
    int32_t cardCount = 0;
    int32_t secondCount = 0;
    std::vector<std::string> cardNames;
    std::vector<std::string> secondNames;
    std::vector<uint32_t> channelCounts;
    std::vector<uint32_t> secondSubCounts;
    CNumberTable2 cameraCounts; // [card][channel]
    CNumberTable2 secondValues; // [entry][sub-entry]
    uint32_t registerCount = 0;
    uint32_t accessControllerCount = 0;
    uint32_t thirdCount = 0;
    uint32_t osType = 0; // 2: Windows CE, otherwise Linux
    uint32_t osMajor = 0;
    uint32_t osMinor = 0;
    uint32_t osBuild = 0;
    uint32_t osExtra = 0;
    uint32_t softwareMajor = 0;
    uint32_t softwareMinor = 0;
    uint32_t softwareBuild = 0;
    CDateTime packageDate = CDateTime(0.0);
    CDateTime updateTime = CDateTime(0.0);

    void Clear() { *this = SSystemInfo(); }
};
