#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Orders many sites by customer and then site as NaturalCompare does, keeping
// sites with equal keys in the order they were added. Each site gets one
// 64-bit key, made once: the rank of its customer among the distinct
// customers, then as many leading bytes of its site's natural-sort key as
// fit. The keys are sorted as integers, and only sites of one customer whose
// names agree that far compare their whole keys.
// The texts added must stay where they are until Sorted is called.
class CSiteOrder {
public:
    void Reserve(size_t sites);
    void Add(std::string_view customer, std::string_view site);
    // Positions of the added sites (in the order of adding) in sorted order.
    std::vector<uint32_t> Sorted() const;

private:
    struct SSite {
        size_t keyStart; // the site's natural-sort key in m_siteKeys
        size_t keyLength;
        uint32_t customer; // index in m_customers
    };

    std::string_view SiteKey(uint32_t site) const
    {
        return {m_siteKeys.data() + m_sites[site].keyStart, m_sites[site].keyLength};
    }

    std::vector<SSite> m_sites;
    std::vector<std::string_view> m_customers;
    std::unordered_map<std::string_view, uint32_t> m_customerIndex;
    std::string m_siteKeys;
};
