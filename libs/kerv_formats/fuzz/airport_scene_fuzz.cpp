// The airport scene walk over an arbitrary archive file: every entry whose name ends in ".M"
// is a scene, and the walk follows whatever the scenes, records and shapes refer to.

#include "kerv_formats/airport_scene.hpp"
#include "scratch_file.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace kf = kerv_formats;
    static const kerv_fuzz::ScratchFile scratch("scene", ".lib");
    auto archive = kerv_fuzz::open_scratch_archive(scratch, data, size);
    if (!archive)
        return 0;
    std::vector<std::string> scenes;
    for (const auto& [name, entry] : archive->entries())
        if (name.ends_with(".M"))
            scenes.push_back(name);
    std::vector<kf::lib::LibArchive> archives;
    archives.push_back(std::move(*archive));
    const auto names = kf::airport_scene::read_scene_definitions(archives, scenes);
    // Every scene read is named in the result.
    if (names)
        for (const std::string& scene : scenes)
            if (!names->contains(scene))
                std::abort();
    return 0;
}
