#pragma once
// Builds RIFF WAVE files for tests from a list of chunks; odd-sized bodies get their pad byte
// except at the very end, and the RIFF size is filled in.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kerv_test_support {

struct WavChunk {
    std::string id; // four characters
    std::vector<std::uint8_t> body;
    // Overrides the body size written in the chunk header.
    std::optional<std::uint32_t> size_field = std::nullopt;
};

// A "fmt " chunk body: format tag, channels, sample rate, byte rate, block align, bits per
// sample (16 bytes, plus `extra` zero bytes).
std::vector<std::uint8_t> wav_format_body(std::uint32_t rate, std::uint16_t channels = 1,
                                          std::uint16_t bits = 8, std::uint16_t block_align = 1,
                                          std::optional<std::uint32_t> byte_rate = std::nullopt,
                                          std::uint16_t tag = 1, std::size_t extra = 0);

std::vector<std::uint8_t> build_wav(const std::vector<WavChunk>& chunks);

// 8-bit mono PCM at `rate` holding `samples`.
std::vector<std::uint8_t> build_pcm8_wav(std::uint32_t rate,
                                         const std::vector<std::uint8_t>& samples);

} // namespace kerv_test_support
