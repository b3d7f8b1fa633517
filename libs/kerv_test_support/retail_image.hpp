#pragma once
// Builds i386 images laid out like a reviewed build of the retail executable, with the quick-
// mission creator's option routines and lists and the radio pairs and texts at the addresses
// that build's record gives. By default every creator list holds the number of texts the cache
// requires and every radio pair names its own key, so the readers succeed; each part can be
// replaced to make them fail.
//
// Layout (absolute addresses):
//   .text  at 0x42E000, 4 KiB: the option and extra routine tables at the build's addresses,
//          one "mov eax, list; ret" routine per list from 0x42EA00 on;
//   .rdata at 0x4E0000: the option lists (zero-ended texts, then a zero byte);
//   .data  at 0x4FA000: the radio pairs at the table addresses minus the build's shift, the
//          radio texts and stored keys from 0x500000 on.

#include "kerv_formats/ui/creator.hpp"
#include "kerv_formats/ui/fingerprint.hpp"
#include "kerv_test_support/pe.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kerv_test_support {

inline constexpr std::uint32_t kRetailCodeVa = 0x42E000;
inline constexpr std::uint32_t kRetailCodeBytes = 0x1000;
inline constexpr std::uint32_t kRetailRoutinesVa = 0x42EA00;
inline constexpr std::uint32_t kRetailListsVa = 0x4E0000;
inline constexpr std::uint32_t kRetailDataVa = 0x4FA000;
inline constexpr std::uint32_t kRetailRadioTextsVa = 0x500000;
// Section indexes in the image's table.
inline constexpr std::size_t kRetailCodeSection = 0;
inline constexpr std::size_t kRetailListsSection = 1;
inline constexpr std::size_t kRetailDataSection = 2;

class RetailImageBuilder {
public:
    explicit RetailImageBuilder(const kerv_formats::ui::fingerprint::ReviewedBuild& build);

    // The texts of option slot 3 to 32; an empty list makes the slot's table entry one of the
    // two placeholder addresses (the first for even slots, the second for odd ones).
    RetailImageBuilder& option_list(std::size_t slot, std::vector<std::string> texts);
    RetailImageBuilder& extra_list(std::size_t index, std::vector<std::string> texts);
    // The bytes stored for a slot's list, as given (no terminators are added).
    RetailImageBuilder& option_list_bytes(std::size_t slot, std::vector<std::uint8_t> bytes);
    // The value of a slot's entry in the option routine table, instead of its routine.
    RetailImageBuilder& option_table_entry(std::size_t slot, std::uint32_t entry);

    // The text of a speech key (stored as given, then a zero byte).
    RetailImageBuilder& radio_text(std::string_view key, std::string text);
    // The key text that a pair's key address names (by default the key itself).
    RetailImageBuilder& radio_stored_key(std::string_view key, std::string stored);

    // The creator tables and radio texts the readers should return for this image.
    kerv_formats::ui::creator::CreatorTables creator_tables() const;
    std::map<std::string, std::string> radio_texts() const;

    // The image as a PeBuilder, for header or section changes before building.
    PeBuilder pe() const;
    std::vector<std::uint8_t> build() const;

private:
    kerv_formats::ui::fingerprint::ReviewedBuild build_;
    kerv_formats::ui::creator::CreatorTables tables_;
    std::array<std::optional<std::vector<std::uint8_t>>, 33> option_bytes_;
    std::array<std::optional<std::uint32_t>, 33> option_entries_;
    std::map<std::string, std::string, std::less<>> radio_texts_;
    std::map<std::string, std::string, std::less<>> stored_keys_;
};

} // namespace kerv_test_support
