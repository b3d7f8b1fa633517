#include "kerv_formats/pcm.hpp"

#include "kerv_codec/text.hpp"
#include "kerv_codec/try.hpp"

#include <algorithm>
#include <optional>

namespace kerv_formats::pcm {

namespace {

using resource::invalid_data;
using resource::read_u16_le_at;
using resource::read_u32_le_at;
using resource::resource_slice;

constexpr std::uint32_t kRawRate11K = 11025;
constexpr std::uint32_t kRawRate5K = 5512;
constexpr std::uint64_t kWaveHeaderBytes = 12;
constexpr std::uint64_t kChunkHeaderBytes = 8;
constexpr std::size_t kFormatBodyBytes = 16;

bool has_id(Resource bytes, std::string_view id) {
    return bytes.size() >= id.size() &&
           std::equal(id.begin(), id.end(), bytes.begin(),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

bool ends_with_ignoring_small_letters(std::string_view name, std::string_view suffix) {
    if (name.size() < suffix.size())
        return false;
    const std::string_view tail = name.substr(name.size() - suffix.size());
    return std::equal(tail.begin(), tail.end(), suffix.begin(), [](char c, char s) {
        return kerv_codec::text::ascii_upper(c) == s;
    });
}

// Whether a format chunk body describes 8-bit mono PCM whose byte rate equals its rate.
bool is_pcm8_mono(Resource body) {
    const auto u16 = [&](std::uint64_t at) { return read_u16_le_at(body, at).value_or(0); };
    const auto u32 = [&](std::uint64_t at) { return read_u32_le_at(body, at).value_or(0); };
    return body.size() >= kFormatBodyBytes && u16(0) == 1 && u16(2) == 1 && u32(8) == u32(4) &&
           u16(12) == 1 && u16(14) == 8;
}

FormatResult<PcmSound> read_wave(Resource resource) {
    if (resource.size() < kWaveHeaderBytes)
        return invalid_data("resource truncated");
    KERV_TRY(std::uint32_t riff_size, read_u32_le_at(resource, 4));
    if (!has_id(resource.subspan(8), "WAVE") || std::uint64_t{riff_size} + 8 != resource.size())
        return invalid_data("invalid WAV length/type");
    if (resource.size() == kWaveHeaderBytes)
        return invalid_data("missing WAV samples");

    std::optional<Resource> samples;
    std::optional<std::uint32_t> rate;
    std::uint64_t offset = kWaveHeaderBytes;
    while (offset < resource.size()) {
        KERV_TRY(Resource header, resource_slice(resource, offset, kChunkHeaderBytes));
        KERV_TRY(std::uint32_t body_size, read_u32_le_at(header, 4));
        KERV_TRY(Resource body, resource_slice(resource, offset + kChunkHeaderBytes, body_size));
        if (has_id(header, "data")) {
            if (samples)
                return invalid_data("duplicate WAV data");
            samples = body;
        } else if (has_id(header, "fmt ")) {
            if (rate || !is_pcm8_mono(body))
                return invalid_data("unsupported WAV format; expected PCM8 mono");
            KERV_TRY(std::uint32_t byte_rate, read_u32_le_at(body, 8));
            rate = byte_rate;
        }
        offset += kChunkHeaderBytes + body_size;
        if (body_size % 2 != 0 && offset != resource.size())
            ++offset;
    }
    if (!samples)
        return invalid_data("missing WAV samples");
    if (!rate)
        return invalid_data("missing WAV format");
    if (samples->empty())
        return invalid_data("invalid PCM rate/samples");
    return PcmSound{*samples, *rate};
}

} // namespace

FormatResult<PcmSound> read_pcm_sound(std::string_view name, Resource resource) {
    if (resource.empty() || resource.size() > kMaxPcmBytes)
        return invalid_data("invalid PCM size");

    PcmSound sound;
    if (has_id(resource, "RIFF")) {
        KERV_TRY(sound, read_wave(resource));
    } else if (ends_with_ignoring_small_letters(name, ".11K")) {
        sound = PcmSound{resource, kRawRate11K};
    } else if (ends_with_ignoring_small_letters(name, ".5K")) {
        sound = PcmSound{resource, kRawRate5K};
    } else {
        return invalid_data("unknown PCM sample rate");
    }
    if (sound.sample_rate < kMinPcmRate || sound.sample_rate > kMaxPcmRate)
        return invalid_data("invalid PCM rate/samples");
    return sound;
}

} // namespace kerv_formats::pcm
