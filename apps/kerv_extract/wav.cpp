#include "kerv_extract/wav.hpp"

#include "kerv_formats/equipment.hpp"
#include "kerv_formats/resource.hpp"

namespace kerv_extract::wav {

namespace {

using kerv_formats::resource::append_u16_le;
using kerv_formats::resource::append_u32_le;

void put_text(std::vector<std::uint8_t>& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}

} // namespace

std::vector<std::uint8_t> pcm_to_wav(const kerv_formats::pcm::PcmSound& sound) {
    // The reader bounds a sound to 16 MiB, so every size fits 32 bits.
    const std::uint64_t count = sound.samples.size();
    const std::uint64_t pad = count % 2;
    std::vector<std::uint8_t> out;
    out.reserve(44 + count + pad);
    put_text(out, "RIFF");
    append_u32_le(out, static_cast<std::uint32_t>(36 + count + pad));
    put_text(out, "WAVE");
    put_text(out, "fmt ");
    append_u32_le(out, 16);
    append_u16_le(out, 1); // integer PCM
    append_u16_le(out, 1); // one channel
    append_u32_le(out, sound.sample_rate);
    append_u32_le(out, sound.sample_rate); // one byte per sample
    append_u16_le(out, 1);                 // block align
    append_u16_le(out, 8);                 // bits per sample
    put_text(out, "data");
    append_u32_le(out, static_cast<std::uint32_t>(count));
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

std::expected<std::string, std::string> write_preview(const output::RelativeDir& dir,
                                                      const std::filesystem::path& folder,
                                                      std::string_view name,
                                                      kerv_formats::Resource data,
                                                      output::OutputKeySet& keys, bool overwrite) {
    const std::string file_name = preview_name(name);
    std::string relative = output::relative_output_path(dir, file_name);
    // The claim stays even when a later step fails, like the claim of a resource's own path.
    if (!keys.insert(output::output_key(relative)).second)
        return std::unexpected(std::string(kWavCollision));
    auto sound = kerv_formats::pcm::read_pcm_sound(name, data);
    if (!sound)
        return std::unexpected(sound.error().text());
    const std::vector<std::uint8_t> preview = pcm_to_wav(*sound);
    auto written =
        output::write_output(folder / records::path_from_utf8(file_name), preview, overwrite);
    if (!written)
        return std::unexpected(written.error().text());
    return relative;
}

} // namespace kerv_extract::wav
