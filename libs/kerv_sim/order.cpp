#include "kerv_sim/order.hpp"

#include <tuple>

namespace kerv_sim::order {

namespace {

// The none class sorts after every class and equals itself.
unsigned class_rank(std::uint8_t class_code) noexcept {
    return class_code == kNoClass ? 256u : class_code;
}

} // namespace

bool candidate_less(const CandidateKey& a, const CandidateKey& b) noexcept {
    return std::tuple(class_rank(a.class_code), total_order_key(a.value), a.id) <
           std::tuple(class_rank(b.class_code), total_order_key(b.value), b.id);
}

bool value_less(const ValueKey& a, const ValueKey& b) noexcept {
    return std::tuple(total_order_key(a.value), a.id) < std::tuple(total_order_key(b.value), b.id);
}

bool rank_less(const RankKey& a, const RankKey& b) noexcept {
    return std::tuple(a.rank, a.id) < std::tuple(b.rank, b.id);
}

std::uint8_t contact_rank(std::span<const RankedContact> contacts, std::uint32_t id) noexcept {
    for (const RankedContact& c : contacts)
        if (c.id == id)
            return c.rank;
    return kNoRank;
}

bool entry_less(const EntryKey& a, const EntryKey& b) noexcept {
    return std::tuple(a.group, a.id, a.sub_order) < std::tuple(b.group, b.id, b.sub_order);
}

bool registry_less(const RegistryKey& a, const RegistryKey& b) noexcept {
    return std::tuple(a.kind, a.key) < std::tuple(b.kind, b.key);
}

bool envelope_less(const kerv_formats::aircraft::Envelope& a,
                   const kerv_formats::aircraft::Envelope& b) noexcept {
    return a.g < b.g;
}

void sort_identifiers_by_rank(std::vector<std::uint32_t>& ids,
                              std::span<const RankedContact> contacts) {
    // Each identifier's rank is looked up once, not at every comparison.
    std::vector<RankKey> keys;
    keys.reserve(ids.size());
    for (std::uint32_t id : ids)
        keys.push_back({contact_rank(contacts, id), id});
    sort_by_rank(keys, [](const RankKey& k) { return k; });
    for (std::size_t i = 0; i < keys.size(); ++i)
        ids[i] = keys[i].id;
}

void sort_envelopes(std::vector<const kerv_formats::aircraft::Envelope*>& envelopes) {
    std::stable_sort(envelopes.begin(), envelopes.end(),
                     [](const auto* a, const auto* b) { return envelope_less(*a, *b); });
}

} // namespace kerv_sim::order
