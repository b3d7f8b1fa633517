#pragma once
// A scratch file for fuzz targets whose readers open files from disk: one per fuzzing process,
// named at random in the temporary folder, rewritten with each input and removed at exit.

#include "kerv_formats/lib.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

namespace kerv_fuzz {

class ScratchFile {
public:
    // `stem` names the target in the file name; `extension` includes its dot.
    ScratchFile(std::string_view stem, std::string_view extension) {
        std::random_device device;
        path_ = std::filesystem::temp_directory_path() /
                ("kerv-" + std::string(stem) + "-fuzz-" + std::to_string(device()) +
                 std::to_string(device()) + std::string(extension));
    }
    ~ScratchFile() {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    const std::filesystem::path& path() const { return path_; }
    void write(const std::uint8_t* data, std::size_t size) const {
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

private:
    std::filesystem::path path_;
};

// The input written to `scratch` and opened from there as a QXLIB archive.
inline kerv_formats::FormatResult<kerv_formats::lib::LibArchive>
open_scratch_archive(const ScratchFile& scratch, const std::uint8_t* data, std::size_t size) {
    scratch.write(data, size);
    return kerv_formats::lib::open_lib_archive(scratch.path());
}

} // namespace kerv_fuzz
