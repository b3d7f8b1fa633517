#pragma once
// The option texts of the quick-mission creator. The retail executable keeps them as lists of
// zero-ended texts in its data, each reached through a tiny routine that only returns the
// list's address. They are read once from a reviewed build at import and kept as a compact
// cache ("KERVQM01") that every later start reads instead. Nothing here runs or changes the
// executable.

#include "kerv_formats/resource.hpp"
#include "kerv_formats/ui/fingerprint.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kerv_formats::ui::creator {

// One section of an i386 executable image. Addresses are absolute (image base included).
struct ImageSection {
    std::uint64_t va = 0;
    std::uint64_t raw_size = 0;
    std::uint64_t raw_offset = 0;
    bool executable = false;

    bool operator==(const ImageSection&) const = default;
};

// An i386 executable image: its bytes (borrowed) and its sections in table order. Every
// section's raw data lies inside `bytes`.
struct RetailImage {
    Resource bytes;
    std::vector<ImageSection> sections;
};

inline constexpr std::size_t kOptionListCount = 33;
inline constexpr std::size_t kExtraListCount = 16;
inline constexpr std::size_t kMaxOptionTexts = 256;
inline constexpr std::size_t kMaxOptionTextChars = 160;
// A list, terminators included, is read from at most this many bytes.
inline constexpr std::uint64_t kMaxOptionListBytes = 8192;
inline constexpr std::size_t kMaxCreatorCacheBytes = 65536;
inline constexpr std::string_view kCreatorCacheMagic = "KERVQM01";
// The asset entry under which the import stores the cache.
inline constexpr std::string_view kCreatorCacheEntry = "KERV_CREATOR_V1";

// Every text is 1 to 160 printable ASCII characters (0x20 to 0x7E).
struct CreatorTables {
    // Slots 0 to 2 are never filled from the executable.
    std::array<std::vector<std::string>, kOptionListCount> option_lists;
    std::array<std::vector<std::string>, kExtraListCount> extra_lists;

    bool operator==(const CreatorTables&) const = default;
};

// The number of texts each list of a cache must hold: the option lists in slot order, then the
// extra lists.
// clang-format off
inline constexpr std::array<std::uint16_t, kOptionListCount + kExtraListCount>
    creator_field_contract = {
        // option_lists 0 to 15, 16 to 32
        0, 0, 0, 60, 6, 4, 0, 6, 4, 0, 6, 4, 0, 16, 4, 7,
        3, 6, 2, 2, 60, 6, 4, 0, 6, 4, 0, 6, 4, 0, 0, 4, 4,
        // extra_lists 0 to 15
        9, 7, 8, 7, 8, 6, 9, 8, 10, 7, 7, 7, 7, 7, 9, 8,
};
// clang-format on

// Reads the headers and section table of an i386 executable.
FormatResult<RetailImage> parse_retail_image(Resource executable);

// The file position of `length` bytes of code at `address`: the first executable section that
// holds them all in its raw data. Fails with "table outside expected section".
FormatResult<std::uint64_t> code_position(const RetailImage& image, std::uint64_t address,
                                          std::uint64_t length);
// The file position of the data byte at `address`: the first non-executable section whose raw
// data holds it. Fails with "table outside expected section".
FormatResult<std::uint64_t> data_position(const RetailImage& image, std::uint64_t address);

// The option list returned by the constant-pointer routine at `routine_address`.
FormatResult<std::vector<std::string>> read_option_list(const RetailImage& image,
                                                        std::uint64_t routine_address);

// All creator tables of an executable laid out as `build` says.
FormatResult<CreatorTables> read_creator_tables(const fingerprint::ReviewedBuild& build,
                                                Resource executable);
// Identifies the executable among `builds` (the reviewed builds unless a test passes its own)
// and reads its creator tables.
FormatResult<CreatorTables> read_reviewed_creator_tables(
    Resource executable,
    std::span<const fingerprint::ReviewedBuild> builds = fingerprint::reviewed_builds());

// The cache bytes of `tables`. Tables that the cache reader would refuse are refused here with
// the reader's message, so no unreadable cache is ever written.
FormatResult<std::vector<std::uint8_t>> write_creator_cache(const CreatorTables& tables);
FormatResult<CreatorTables> read_creator_cache(Resource cache);

// Whether the creator or the ordnance screen needs the retail resource of this name (exact
// bytes, upper case as in the archives).
bool is_creator_resource(std::string_view name);

} // namespace kerv_formats::ui::creator
