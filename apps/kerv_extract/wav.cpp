#include "kerv_extract/wav.hpp"

#include "kerv_formats/equipment.hpp"

namespace kerv_extract::wav {

namespace {

void put_text(std::vector<std::uint8_t>& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}

void put_u16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (unsigned shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

} // namespace

std::vector<std::uint8_t> pcm_to_wav(const kerv_formats::pcm::PcmSound& sound) {
    // The reader bounds a sound to 16 MiB, so every size fits 32 bits.
    const std::uint64_t count = sound.samples.size();
    const std::uint64_t pad = count % 2;
    std::vector<std::uint8_t> out;
    out.reserve(44 + count + pad);
    put_text(out, "RIFF");
    put_u32(out, static_cast<std::uint32_t>(36 + count + pad));
    put_text(out, "WAVE");
    put_text(out, "fmt ");
    put_u32(out, 16);
    put_u16(out, 1); // integer PCM
    put_u16(out, 1); // one channel
    put_u32(out, sound.sample_rate);
    put_u32(out, sound.sample_rate); // one byte per sample
    put_u16(out, 1);                 // block align
    put_u16(out, 8);                 // bits per sample
    put_text(out, "data");
    put_u32(out, static_cast<std::uint32_t>(count));
    out.insert(out.end(), sound.samples.begin(), sound.samples.end());
    if (pad != 0)
        out.push_back(0);
    return out;
}

bool wants_preview(std::string_view name) {
    return kerv_formats::equipment::is_used_sound_resource(name) && name.ends_with(".11K");
}

std::string preview_name(std::string_view name) {
    return std::string(name) + ".wav";
}

} // namespace kerv_extract::wav
