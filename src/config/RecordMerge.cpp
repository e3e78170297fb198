/*
 * Merges camera numbers into a list by linear search, which keeps an ascending list ascending and
 * adds no duplicates.
 */
#include "config/RecordMerge.h"

bool MergeCameras(std::vector<uint32_t>& into, const std::vector<uint32_t>& cameras)
{
    bool added = false;
    for (uint32_t camera : cameras) {
        auto at = into.begin();
        while (at != into.end() && *at < camera)
            ++at;
        if (at != into.end() && *at == camera)
            continue;
        into.insert(at, camera);
        added = true;
    }
    return added;
}
