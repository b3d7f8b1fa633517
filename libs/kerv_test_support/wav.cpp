#include "kerv_test_support/wav.hpp"

#include "kerv_test_support/bytes.hpp"

namespace kerv_test_support {

std::vector<std::uint8_t> wav_format_body(std::uint32_t rate, std::uint16_t channels,
                                          std::uint16_t bits, std::uint16_t block_align,
                                          std::optional<std::uint32_t> byte_rate, std::uint16_t tag,
                                          std::size_t extra) {
    ByteBuilder b;
    b.u16(tag).u16(channels).u32(rate).u32(byte_rate.value_or(rate)).u16(block_align).u16(bits);
    b.zeros(extra);
    return b.take();
}

std::vector<std::uint8_t> build_wav(const std::vector<WavChunk>& chunks) {
    ByteBuilder b;
    b.text("RIFF").u32(0).text("WAVE");
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        const WavChunk& chunk = chunks[i];
        b.fixed_text(chunk.id, 4);
        b.u32(chunk.size_field.value_or(static_cast<std::uint32_t>(chunk.body.size())));
        b.bytes(chunk.body);
        if (chunk.body.size() % 2 != 0 && i + 1 < chunks.size())
            b.u8(0);
    }
    b.patch_u32(4, static_cast<std::uint32_t>(b.size() - 8));
    return b.take();
}

std::vector<std::uint8_t> build_pcm8_wav(std::uint32_t rate,
                                         const std::vector<std::uint8_t>& samples) {
    return build_wav({{"fmt ", wav_format_body(rate)}, {"data", samples}});
}

} // namespace kerv_test_support
