#include "site/sitelist/SiteOrder.h"

#include "protocol/NaturalCompare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

namespace {

using SSite = std::pair<std::string, std::string>;

// The order the list must have: a stable sort with NaturalCompare itself.
std::vector<uint32_t> PlainOrder(const std::vector<SSite>& sites)
{
    std::vector<uint32_t> order(sites.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&sites](uint32_t a, uint32_t b) {
        const int customer = NaturalCompare(sites[a].first, sites[b].first);
        return (customer != 0 ? customer : NaturalCompare(sites[a].second, sites[b].second)) < 0;
    });
    return order;
}

std::vector<uint32_t> FastOrder(const std::vector<SSite>& sites)
{
    CSiteOrder order;
    order.Reserve(sites.size());
    for (const auto& [customer, site] : sites)
        order.Add(customer, site);
    return order.Sorted();
}

// Names where the packed key runs out or ties: runs of digits (leading zeros,
// past 64 bits), case, long equal beginnings, bytes above 127, NUL, empty.
const std::vector<std::string> kNames{"",
                                      "a",
                                      "A",
                                      "a1",
                                      "a01",
                                      "A01",
                                      "a001",
                                      "a2",
                                      "a10",
                                      "Site 9",
                                      "site 9",
                                      "Site 10",
                                      "Site 010",
                                      "Site 10 b",
                                      "Site 10 B",
                                      "Site 4294967296",
                                      "Site 18446744073709551616",
                                      "Site 99999999999999999999999",
                                      "Site North Gate 1",
                                      "Site North Gate 2",
                                      "Site North Gate 10",
                                      "Site North Gate",
                                      "\xC9"
                                      "cole",
                                      "\xE9"
                                      "cole",
                                      "Ecole",
                                      "~",
                                      std::string("a\0b", 3),
                                      std::string("a\0", 2)};

} // namespace

TEST(SiteOrder, OrdersAsAStableNaturalSort)
{
    // Every pair of names as customer and site, shuffled, many twice.
    std::vector<SSite> sites;
    for (const std::string& customer : kNames)
        for (const std::string& site : kNames)
            sites.emplace_back(customer, site);
    std::mt19937 random(7);
    for (size_t i = 0; i < sites.size(); i += 3)
        sites.push_back(sites[random() % sites.size()]);
    std::shuffle(sites.begin(), sites.end(), random);
    EXPECT_EQ(FastOrder(sites), PlainOrder(sites));

    // One customer (no rank bits), and one site name shared by all.
    std::vector<SSite> oneCustomer;
    std::vector<SSite> oneSite;
    for (const std::string& name : kNames) {
        oneCustomer.emplace_back("Customer", name);
        oneSite.emplace_back(name, "Site");
    }
    std::shuffle(oneCustomer.begin(), oneCustomer.end(), random);
    EXPECT_EQ(FastOrder(oneCustomer), PlainOrder(oneCustomer));
    EXPECT_EQ(FastOrder(oneSite), PlainOrder(oneSite));
    EXPECT_TRUE(FastOrder({}).empty());
}

TEST(SiteOrder, RandomNamesWithLongEqualBeginnings)
{
    // Names that agree in their first bytes and differ behind the bytes the
    // packed key holds, over many customers (many rank bits).
    std::mt19937 random(11);
    const char alphabet[] = {'a', 'B', '0', '1', '9', ' ', '\xE9'};
    const auto name = [&](const std::string& start) {
        std::string text = start;
        for (size_t k = random() % 6; k > 0; --k)
            text += alphabet[random() % sizeof alphabet];
        return text;
    };
    std::vector<SSite> sites;
    for (int i = 0; i < 3000; ++i)
        sites.emplace_back(name(i % 2 ? "Customer " : ""), name("Site of the long name "));
    EXPECT_EQ(FastOrder(sites), PlainOrder(sites));
}
