#pragma once
// The orders in which the simulation sorts the lists whose order decides what happens first
// (AI candidates, awareness and observation lists, tracks, data-link contacts, envelopes,
// mission entries, the checkpoint registry).
//
// Doubles compare in the IEEE 754 total order, so a NaN never breaks a sort: -NaN < -inf <
// negative < -0 < +0 < positive < +inf < +NaN. Integer keys compare unsigned unless told
// otherwise. Every order is ascending; a later key decides only between equal earlier keys.

#include "kerv_formats/aircraft.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kerv_sim::order {

// The signed key whose integer order is the IEEE total order of `x`.
constexpr std::int64_t total_order_key(double x) noexcept {
    const auto bits = std::bit_cast<std::int64_t>(x);
    return bits ^ static_cast<std::int64_t>(static_cast<std::uint64_t>(bits >> 63) >> 1);
}

constexpr bool total_less(double a, double b) noexcept {
    return total_order_key(a) < total_order_key(b);
}

// AI candidate: class byte (kNoClass sorts after every other class), value, identifier.
inline constexpr std::uint8_t kNoClass = 6;
struct CandidateKey {
    std::uint8_t class_code = kNoClass;
    double value = 0.0;
    std::uint32_t id = 0;
};
bool candidate_less(const CandidateKey& a, const CandidateKey& b) noexcept;

// Awareness, observation and track lists: value, identifier.
struct ValueKey {
    double value = 0.0;
    std::uint32_t id = 0;
};
bool value_less(const ValueKey& a, const ValueKey& b) noexcept;

// Data-link contacts and identifier lists: rank byte, identifier.
inline constexpr std::uint8_t kNoRank = 255;
struct RankKey {
    std::uint8_t rank = kNoRank;
    std::uint32_t id = 0;
};
bool rank_less(const RankKey& a, const RankKey& b) noexcept;

// A contact record as the data link ranks it.
struct RankedContact {
    std::uint32_t id = 0;
    std::uint8_t rank = 0;
};
// The rank of the first contact with `id`; kNoRank when there is none.
std::uint8_t contact_rank(std::span<const RankedContact> contacts, std::uint32_t id) noexcept;

// Mission AI entry: group, identifier, sub-order.
struct EntryKey {
    std::uint32_t id = 0;
    std::uint8_t group = 0;
    std::uint8_t sub_order = 0;
};
bool entry_less(const EntryKey& a, const EntryKey& b) noexcept;

// Checkpoint registry: kind, key.
struct RegistryKey {
    std::uint8_t kind = 0;
    std::uint64_t key = 0;
};
bool registry_less(const RegistryKey& a, const RegistryKey& b) noexcept;

// Envelopes by their signed load factor.
bool envelope_less(const kerv_formats::aircraft::Envelope& a,
                   const kerv_formats::aircraft::Envelope& b) noexcept;

// Lists of up to this many elements are sorted by insertion where the order says so.
inline constexpr std::size_t kInsertionSortLimit = 20;

// Stable insertion sort: each element moves left past every earlier element strictly greater.
template <class T, class Less>
void insertion_sort(std::span<T> items, Less less) {
    for (std::size_t i = 1; i < items.size(); ++i) {
        std::size_t j = i;
        while (j > 0 && less(items[i], items[j - 1]))
            --j;
        if (j != i)
            std::rotate(items.begin() + static_cast<std::ptrdiff_t>(j),
                        items.begin() + static_cast<std::ptrdiff_t>(i),
                        items.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    }
}

// Stable sort of a short list: insertion sort up to kInsertionSortLimit elements, the general
// stable sort above. Both give the same order.
template <class T, class Less>
void stable_short_sort(std::vector<T>& items, Less less) {
    if (items.size() <= kInsertionSortLimit)
        insertion_sort(std::span<T>(items), less);
    else
        std::stable_sort(items.begin(), items.end(), less);
}

// The lists, each sorted by the key `key_of(element)` gives.
template <class T, class KeyOf>
void sort_candidates(std::vector<T>& items, KeyOf key_of) {
    stable_short_sort(items, [&](const T& a, const T& b) {
        return candidate_less(key_of(a), key_of(b));
    });
}

template <class T, class KeyOf>
void sort_by_value(std::vector<T>& items, KeyOf key_of) {
    std::stable_sort(items.begin(), items.end(),
                     [&](const T& a, const T& b) { return value_less(key_of(a), key_of(b)); });
}

template <class T, class KeyOf>
void sort_by_rank(std::vector<T>& items, KeyOf key_of) {
    std::stable_sort(items.begin(), items.end(),
                     [&](const T& a, const T& b) { return rank_less(key_of(a), key_of(b)); });
}

// Identifiers by the rank of their first contact record (kNoRank without one), then by value.
void sort_identifiers_by_rank(std::vector<std::uint32_t>& ids,
                              std::span<const RankedContact> contacts);

// Entries equal in all three keys are interchangeable, so no stability is needed.
template <class T, class KeyOf>
void sort_entries(std::vector<T>& items, KeyOf key_of) {
    std::sort(items.begin(), items.end(),
              [&](const T& a, const T& b) { return entry_less(key_of(a), key_of(b)); });
}

template <class T, class KeyOf>
void sort_registry(std::vector<T>& items, KeyOf key_of) {
    stable_short_sort(items, [&](const T& a, const T& b) {
        return registry_less(key_of(a), key_of(b));
    });
}

void sort_envelopes(std::vector<const kerv_formats::aircraft::Envelope*>& envelopes);

} // namespace kerv_sim::order
