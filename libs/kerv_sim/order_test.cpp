#include "kerv_sim/order.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

using namespace kerv_sim::order;

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Candidate {
    std::uint8_t class_code;
    double value;
    std::uint32_t id;
    int tag = 0;
};

CandidateKey key_of(const Candidate& c) {
    return {c.class_code, c.value, c.id};
}

std::vector<int> tags(const std::vector<Candidate>& v) {
    std::vector<int> out;
    for (const auto& c : v)
        out.push_back(c.tag);
    return out;
}

TEST(TotalOrder, KeyRanksSpecialValues) {
    const double negative_nan = -kNaN;
    const std::vector<double> ascending = {negative_nan, -kInf, -1.0, -0.0, 0.0, 1.0, kInf, kNaN};
    for (std::size_t i = 0; i + 1 < ascending.size(); ++i)
        EXPECT_TRUE(total_less(ascending[i], ascending[i + 1])) << i;
    EXPECT_FALSE(total_less(kNaN, kNaN));
}

TEST(Candidates, ClassNoneSortsLast) {
    std::vector<Candidate> v = {{2, 0.0, 1, 0}, {kNoClass, 0.0, 2, 1}, {0, 0.0, 3, 2}};
    sort_candidates(v, key_of);
    EXPECT_EQ(tags(v), (std::vector<int>{2, 0, 1}));
    // Two none entries compare equal on the class and fall through to the value.
    std::vector<Candidate> none = {{kNoClass, 2.0, 1, 0}, {kNoClass, 1.0, 1, 1}};
    sort_candidates(none, key_of);
    EXPECT_EQ(tags(none), (std::vector<int>{1, 0}));
}

TEST(Values, SignedZeroNaNAndUnsignedIds) {
    struct Row {
        double value;
        std::uint32_t id;
    };
    std::vector<Row> v = {{kNaN, 1},  {0.0, 2},          {-0.0, 3},     {kInf, 4},
                          {-kNaN, 5}, {-kInf, 6},        {7.0, 0x80000000u}, {7.0, 1}};
    sort_by_value(v, [](const Row& r) { return ValueKey{r.value, r.id}; });
    std::vector<std::uint32_t> ids;
    for (const Row& r : v)
        ids.push_back(r.id);
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{5, 6, 3, 2, 1, 0x80000000u, 4, 1}));
}

TEST(DataLink, IdentifiersWithoutContactRankLast) {
    const std::vector<RankedContact> contacts = {{10, 3}, {20, 1}, {10, 0}};
    EXPECT_EQ(contact_rank(contacts, 10), 3); // the first record with the id decides
    EXPECT_EQ(contact_rank(contacts, 99), kNoRank);
    std::vector<std::uint32_t> ids = {99, 10, 7, 20};
    sort_identifiers_by_rank(ids, contacts);
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{20, 10, 7, 99}));
}

TEST(Envelopes, SortBySignedLoadFactor) {
    const kerv_formats::aircraft::Envelope a{3, {}}, b{-1, {}}, c{1, {}};
    std::vector<const kerv_formats::aircraft::Envelope*> v = {&a, &b, &c};
    sort_envelopes(v);
    EXPECT_EQ(v[0]->g, -1);
    EXPECT_EQ(v[1]->g, 1);
    EXPECT_EQ(v[2]->g, 3);
}

TEST(EntriesAndRegistry, KeysInTheirOrder) {
    std::vector<EntryKey> entries = {{1, 2, 0}, {5, 1, 1}, {5, 1, 0}, {0, 2, 9}};
    sort_entries(entries, [](const EntryKey& e) { return e; });
    EXPECT_EQ(entries[0].sub_order, 0);
    EXPECT_EQ(entries[0].id, 5u);
    EXPECT_EQ(entries[1].sub_order, 1);
    EXPECT_EQ(entries[2].id, 0u);
    EXPECT_EQ(entries[3].id, 1u);

    std::vector<RegistryKey> registry = {{2, 1}, {1, ~std::uint64_t{0}}, {1, 5}};
    sort_registry(registry, [](const RegistryKey& r) { return r; });
    EXPECT_EQ(registry[0].key, 5u);
    EXPECT_EQ(registry[1].key, ~std::uint64_t{0});
    EXPECT_EQ(registry[2].kind, 2);
}

// Insertion sort (short lists) and the general stable sort agree, ties included, on lists
// either side of the limit.
TEST(ShortLists, InsertionSortEqualsGeneralSort) {
    for (std::size_t n : {0u, 1u, 2u, 20u, 21u, 40u}) {
        std::vector<Candidate> v;
        std::uint32_t x = 12345;
        for (std::size_t i = 0; i < n; ++i) {
            x = x * 1103515245u + 12345u;
            const std::uint8_t cls = static_cast<std::uint8_t>((x >> 8) % 4 == 3 ? kNoClass : (x >> 8) % 4);
            const double values[] = {-0.0, 0.0, 1.0, kNaN, -kInf};
            v.push_back({cls, values[(x >> 12) % 5], (x >> 20) % 3, static_cast<int>(i)});
        }
        auto by_insertion = v;
        insertion_sort(std::span<Candidate>(by_insertion), [](const Candidate& a, const Candidate& b) {
            return candidate_less(key_of(a), key_of(b));
        });
        auto by_general = v;
        std::stable_sort(by_general.begin(), by_general.end(),
                         [](const Candidate& a, const Candidate& b) {
                             return candidate_less(key_of(a), key_of(b));
                         });
        auto by_list = v;
        sort_candidates(by_list, key_of);
        EXPECT_EQ(tags(by_insertion), tags(by_general)) << n;
        EXPECT_EQ(tags(by_list), tags(by_general)) << n;
    }
}

} // namespace
