#pragma once
// WAV previews of music samples: the same 8-bit mono samples, unchanged, behind a canonical
// 44-byte RIFF/WAVE header, written beside the extracted sample.

#include "kerv_extract/output.hpp"
#include "kerv_formats/pcm.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kerv_extract::wav {

inline constexpr std::string_view kWavCollision = "WAV output collision";

// The preview file of `sound`: header, samples, and a zero pad byte after an odd count (counted
// by the RIFF size, not by the data size).
std::vector<std::uint8_t> pcm_to_wav(const kerv_formats::pcm::PcmSound& sound);

// Whether a written resource gets a preview: a music sample whose name ends with ".11K".
bool wants_preview(std::string_view name);

// The preview's file name beside the resource: the name with ".wav" appended.
std::string preview_name(std::string_view name);

// The preview step of a written sample `name` whose output folder is `folder` (the relative
// output directory `dir` below the output root): claims the preview's relative path in `keys`,
// reads the samples from `data`, wraps them and writes them beside the sample. Returns the
// preview's relative path, "/"-separated, or the failure message.
std::expected<std::string, std::string> write_preview(const output::RelativeDir& dir,
                                                      const std::filesystem::path& folder,
                                                      std::string_view name,
                                                      kerv_formats::Resource data,
                                                      output::OutputKeySet& keys, bool overwrite);

} // namespace kerv_extract::wav
