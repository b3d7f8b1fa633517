// The airport scene walk over an arbitrary archive file: every entry whose name ends in ".M"
// is a scene, and the walk follows whatever the scenes, records and shapes refer to.

#include "kerv_formats/airport_scene.hpp"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

// One scratch file per fuzzing process, removed at exit.
struct Scratch {
    std::filesystem::path path;
    Scratch() {
        std::random_device device;
        path = std::filesystem::temp_directory_path() /
               ("kerv-scene-fuzz-" + std::to_string(device()) + std::to_string(device()) + ".lib");
    }
    ~Scratch() {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
    void write(const std::uint8_t* data, std::size_t size) const {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace kf = kerv_formats;
    static const Scratch scratch;
    scratch.write(data, size);
    auto archive = kf::lib::open_lib_archive(scratch.path);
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
