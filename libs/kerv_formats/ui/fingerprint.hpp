#pragma once
// Identifies the build of the retail executable by the SHA-256 digest of its bytes. Tables
// that live inside the executable (quick-mission creator options, clouds, flares, radio texts)
// sit at addresses that differ between builds, so they are read only from builds whose layout
// has been reviewed; the record of such a build carries those addresses.

#include "kerv_formats/resource.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kerv_formats::ui::fingerprint {

// The largest executable accepted (16 MiB; exactly this size is hashed).
inline constexpr std::uint64_t kMaxExecutableBytes = 16u * 1024u * 1024u;

// A reviewed build of the retail executable. Addresses are virtual addresses of the loaded
// image; readers turn them into file positions through the section table.
struct ReviewedBuild {
    std::string_view name;
    // The digest of the whole executable, 64 lowercase hexadecimal characters. An empty digest
    // matches no executable.
    std::string_view sha256;
    // Option routine table, two placeholder routines, extra routine table.
    std::array<std::uint64_t, 4> creator_addresses{};
    std::array<std::uint64_t, 2> cloud_addresses{};
    std::uint64_t flare_address = 0;
    // Subtracted from each address of the radio table (laid out for "1.02F") to find the same
    // pair in this build.
    std::uint64_t radio_address_shift = 0;
};

// The digests of the two reviewed builds. They can only be taken from the retail media, so
// they are build settings (KERV_BUILD_10_DISC_SHA256 and KERV_BUILD_102F_SHA256, empty by
// default); while one is empty, no executable is recognised as that build.
#ifndef KERV_BUILD_10_DISC_SHA256
#define KERV_BUILD_10_DISC_SHA256 ""
#endif
#ifndef KERV_BUILD_102F_SHA256
#define KERV_BUILD_102F_SHA256 ""
#endif
inline constexpr std::string_view kBuild10DiscSha256 = KERV_BUILD_10_DISC_SHA256;
inline constexpr std::string_view kBuild102FSha256 = KERV_BUILD_102F_SHA256;

inline constexpr ReviewedBuild kBuild10Disc{
    .name = "1.0 (disc)",
    .sha256 = kBuild10DiscSha256,
    .creator_addresses = {0x42E39C, 0x42E277, 0x42E2C9, 0x42E48C},
    .cloud_addresses = {0x4A5A4A, 0x507B88},
    .flare_address = 0x508190,
    .radio_address_shift = 0x4608,
};

inline constexpr ReviewedBuild kBuild102F{
    .name = "1.02F",
    .sha256 = kBuild102FSha256,
    .creator_addresses = {0x42E86C, 0x42E747, 0x42E799, 0x42E95C},
    .cloud_addresses = {0x4A8BDA, 0x50C298},
    .flare_address = 0x50C8D8,
    .radio_address_shift = 0,
};

// The reviewed builds in the order they are compared: "1.0 (disc)", then "1.02F".
std::span<const ReviewedBuild> reviewed_builds();

// The SHA-256 digest of `bytes` as 64 lowercase hexadecimal characters.
std::string sha256_digest(Resource bytes);

// The first build of `builds` whose digest equals the executable's (never null), or an error
// naming the executable's digest. Callers other than tests use the reviewed builds.
FormatResult<const ReviewedBuild*>
fingerprint_executable(Resource executable,
                       std::span<const ReviewedBuild> builds = reviewed_builds());

} // namespace kerv_formats::ui::fingerprint
