// Score checking on arbitrary bytes: as CODE bytes directly and as a whole module.
#include "kerv_formats/music.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const kerv_formats::Resource bytes(data, size);
    auto score = kerv_formats::music::read_music_score(bytes);
    if (score) {
        if (score->instructions.size() > kerv_formats::music::kMaxScoreInstructions ||
            score->unused_bytes > size)
            __builtin_trap();
        for (const auto& [offset, instruction] : score->instructions) {
            if (instruction.next <= offset || instruction.next > size)
                __builtin_trap();
        }
    }
    (void)kerv_formats::music::load_music_score(bytes);
    return 0;
}
