// QXLIB archives from arbitrary files: the directory check in memory, then the whole file and
// a window inside it opened from disk, with every entry read under a small limit.

#include "kerv_formats/lib.hpp"
#include "scratch_file.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void read_all(const kerv_formats::lib::LibArchive& archive) {
    for (const auto& [name, entry] : archive.entries()) {
        auto read = kerv_formats::lib::read_lib_resource(archive, name, 1 << 20);
        if (read && entry.flag == kerv_formats::lib::kFlagStored && read->size() != entry.size)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const kerv_fuzz::ScratchFile scratch("lib", ".lib");
    (void)kerv_formats::lib::read_lib_archive(kerv_formats::Resource(data, size), size);
    scratch.write(data, size);
    if (auto archive = kerv_formats::lib::open_lib_archive(scratch.path()))
        read_all(*archive);
    // The same bytes as a window that leaves out the first and last three bytes of the file.
    if (size >= 6) {
        auto file = kerv_formats::file::open_file_for_reading(scratch.path());
        if (!file)
            std::abort();
        if (auto archive =
                kerv_formats::lib::open_lib_archive_in_file(std::move(*file), size, 3, size - 6))
            read_all(*archive);
    }
    return 0;
}
