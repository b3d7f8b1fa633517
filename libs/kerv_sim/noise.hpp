#pragma once
// Integer hashing for the simulation's seeded noise: the same seed and salt give the same
// sample on every machine and in every build.

#include <cstdint>
#include <string_view>

namespace kerv_sim::noise {

// The lowbias32 integer hash, in 32-bit wrapping arithmetic.
constexpr std::uint32_t lowbias32(std::uint32_t x) noexcept {
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

// Four ASCII letters read as a little-endian word.
constexpr std::uint32_t tag(std::string_view letters) noexcept {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4 && i < letters.size(); ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(letters[i])) << (8 * i);
    return value;
}

// Marsaglia's 32-bit xorshift with shifts 13, 17 and 5; 0 stays 0.
constexpr std::uint32_t xorshift32(std::uint32_t x) noexcept {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

// The tags of a wreck's seeded noise: the seed, the tumble-rate stream and the explosion stream.
inline constexpr std::uint32_t kWreckSeedTag = tag("WRKS");
inline constexpr std::uint32_t kWreckRateTag = tag("WRKR");
inline constexpr std::uint32_t kWreckExplosionTag = tag("WRKX");

// A hashed word as a sample in -1..1 in steps of 0.001.
constexpr double unit_sample(std::uint32_t hashed) noexcept {
    return static_cast<double>(hashed % 2001u) / 1000.0 - 1.0;
}

// The two salts of the view shakes: the horizontal and the vertical sample.
inline constexpr std::uint32_t kShakeSaltX = tag("SHKX");
inline constexpr std::uint32_t kShakeSaltY = tag("SHKY");

// One shake sample of a caller's seed.
constexpr double shake_sample(std::uint32_t seed, std::uint32_t salt) noexcept {
    return unit_sample(lowbias32(seed ^ salt));
}

} // namespace kerv_sim::noise
