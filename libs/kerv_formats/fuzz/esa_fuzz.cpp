// Installer containers from arbitrary files: the directory check in memory, then the file
// opened from disk with every entry read under a small limit and opened as an archive.

#include "kerv_formats/esa.hpp"
#include "scratch_file.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kerv_formats;
    static const kerv_fuzz::ScratchFile scratch("esa", ".esa");
    const bool listed = esa::read_esa_container(Resource(data, size), size).has_value();
    scratch.write(data, size);
    auto container = esa::open_esa_container(scratch.path());
    // Small files are read whole as the head, so both checks must agree.
    if (size <= esa::kEsaHeadLimit && container.has_value() != listed)
        std::abort();
    if (!container)
        return 0;
    for (const auto& entry : container->entries()) {
        auto read = esa::read_esa_entry(*container, entry.name, 1 << 20);
        if (read && read->size() != entry.decoded_size)
            std::abort();
        if (auto archive = esa::open_archive_in_container(*container, entry.name))
            for (const auto& [name, lib_entry] : archive->entries())
                (void)lib::read_lib_resource(*archive, name, 1 << 20);
    }
    return 0;
}
