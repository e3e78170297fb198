#include "site/sitelist/SiteOrder.h"

#include "protocol/NaturalCompare.h"

#include <algorithm>
#include <bit>
#include <numeric>
#include <utility>

void CSiteOrder::Reserve(size_t sites)
{
    m_sites.reserve(sites);
    // A site's key takes about twice its name.
    m_siteKeys.reserve(sites * 32);
}

void CSiteOrder::Add(std::string_view customer, std::string_view site)
{
    // Sites of one customer mostly follow each other, as in a saved list.
    uint32_t customerIndex = 0;
    if (!m_sites.empty() && m_customers[m_sites.back().customer] == customer) {
        customerIndex = m_sites.back().customer;
    } else {
        const auto [at, added] = m_customerIndex.try_emplace(customer, static_cast<uint32_t>(m_customers.size()));
        if (added)
            m_customers.push_back(customer);
        customerIndex = at->second;
    }
    const size_t start = m_siteKeys.size();
    AppendNaturalSortKey(site, m_siteKeys);
    m_sites.push_back({start, m_siteKeys.size() - start, customerIndex});
}

std::vector<uint32_t> CSiteOrder::Sorted() const
{
    // The customers' ranks: customers that NaturalCompare finds equal share one.
    std::vector<std::string> customerKeys(m_customers.size());
    for (size_t c = 0; c < m_customers.size(); ++c)
        AppendNaturalSortKey(m_customers[c], customerKeys[c]);
    std::vector<uint32_t> byKey(m_customers.size());
    std::iota(byKey.begin(), byKey.end(), 0u);
    std::sort(byKey.begin(), byKey.end(), [&](uint32_t a, uint32_t b) { return customerKeys[a] < customerKeys[b]; });
    std::vector<uint32_t> rank(m_customers.size());
    uint32_t lastRank = 0;
    for (size_t k = 0; k < byKey.size(); ++k) {
        if (k > 0 && customerKeys[byKey[k]] != customerKeys[byKey[k - 1]])
            ++lastRank;
        rank[byKey[k]] = lastRank;
    }

    // The bytes that every site key starts with tell no two apart, so the
    // integer takes the bytes behind them.
    size_t common = m_sites.empty() ? 0 : m_sites[0].keyLength;
    for (uint32_t s = 1; s < m_sites.size() && common > 0; ++s) {
        const std::string_view first = SiteKey(0).substr(0, common);
        const std::string_view key = SiteKey(s);
        common = static_cast<size_t>(std::mismatch(first.begin(), first.end(), key.begin(), key.end()).first -
                                     first.begin());
    }

    // The rank in the high bits, the site key's next bytes below it; a key
    // that ends early is padded with zeros, which keeps the byte order.
    const int rankBits = std::bit_width(lastRank);
    struct SEntry {
        uint64_t key;
        uint32_t site;
    };
    std::vector<SEntry> entries(m_sites.size());
    for (uint32_t s = 0; s < m_sites.size(); ++s) {
        const std::string_view key = SiteKey(s).substr(common);
        uint64_t bytes = 0;
        for (size_t b = 0; b < 8; ++b)
            bytes = bytes << 8 | (b < key.size() ? static_cast<unsigned char>(key[b]) : 0u);
        const uint64_t customer = rankBits == 0 ? 0 : uint64_t(rank[m_sites[s].customer]) << (64 - rankBits);
        entries[s] = {customer | (rankBits == 0 ? bytes : bytes >> rankBits), s};
    }
    // Sorted by the integers, stably, in linear time: a pass for each digit
    // from the lowest, skipping a digit that every key shares.
    constexpr int kDigitBits = 11;
    constexpr size_t kDigits = size_t{1} << kDigitBits;
    std::vector<SEntry> moved(entries.size());
    std::vector<size_t> start(kDigits);
    for (int shift = 0; shift < 64; shift += kDigitBits) {
        std::fill(start.begin(), start.end(), 0);
        for (const SEntry& entry : entries)
            ++start[(entry.key >> shift) & (kDigits - 1)];
        if (std::find(start.begin(), start.end(), entries.size()) != start.end())
            continue;
        size_t at = 0;
        for (size_t& digit : start)
            at += std::exchange(digit, at);
        for (const SEntry& entry : entries)
            moved[start[(entry.key >> shift) & (kDigits - 1)]++] = entry;
        entries.swap(moved);
    }
    // Equal integers mean one customer: the whole site keys decide, and
    // sites with equal keys stay in the order of adding.
    for (size_t first = 0; first < entries.size();) {
        size_t end = first + 1;
        while (end < entries.size() && entries[end].key == entries[first].key)
            ++end;
        if (end - first > 1)
            std::stable_sort(entries.begin() + first, entries.begin() + end,
                             [this, common](const SEntry& a, const SEntry& b) {
                                 return SiteKey(a.site).substr(common) < SiteKey(b.site).substr(common);
                             });
        first = end;
    }
    std::vector<uint32_t> order(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        order[i] = entries[i].site;
    return order;
}
