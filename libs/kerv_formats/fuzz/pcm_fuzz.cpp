// Sound reading on arbitrary bytes: the first byte picks the resource name of the raw path.
#include "kerv_formats/pcm.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const char* names[] = {"A.11K", "B.5k", "C.WAV", ""};
    const char* name = names[data[0] % 4];
    auto sound =
        kerv_formats::pcm::read_pcm_sound(name, kerv_formats::Resource(data + 1, size - 1));
    if (sound && (sound->samples.data() < data + 1 ||
                  sound->samples.data() + sound->samples.size() > data + size))
        __builtin_trap();
    return 0;
}
