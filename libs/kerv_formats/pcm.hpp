#pragma once
// Retail sounds: raw 8-bit mono samples whose resource name gives the rate (".11K", ".5K"),
// and RIFF WAVE files holding 8-bit mono PCM. Anything else is refused, so the mixer never
// plays data of an unknown layout.

#include "kerv_formats/resource.hpp"

#include <cstdint>
#include <string_view>

namespace kerv_formats::pcm {

inline constexpr std::uint64_t kMaxPcmBytes = 16u * 1024u * 1024u;
inline constexpr std::uint32_t kMinPcmRate = 4000;
inline constexpr std::uint32_t kMaxPcmRate = 96000;

struct PcmSound {
    // One unsigned byte per sample, borrowed from the resource: the whole resource for raw
    // samples, the body of the data chunk for a WAVE file.
    Resource samples;
    std::uint32_t sample_rate = 0;
};

// `name` is used only for raw samples, to find the rate.
FormatResult<PcmSound> read_pcm_sound(std::string_view name, Resource resource);

} // namespace kerv_formats::pcm
