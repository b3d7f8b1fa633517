#pragma once
// The installer container: a directory of named entries, stored or DCL imploded, followed by
// their data. QXLIB archives stored in it open in place.

#include "kerv_formats/file.hpp"
#include "kerv_formats/lib.hpp"
#include "kerv_formats/resource.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kerv_formats::esa {

inline constexpr std::string_view kEsaSignature = "BRELMARK_STUDIO_ARCHIVE_FILE";
// The directory must end within this many bytes from the start of the file.
inline constexpr std::uint64_t kEsaHeadLimit = 1024 * 1024;
inline constexpr std::size_t kEsaMaxEntries = 1024;

enum class EsaMethod : std::uint8_t { Stored, Dcl };

struct EsaEntry {
    // A lookup key, never a path.
    std::string name;
    std::string group;
    std::uint64_t offset = 0;
    std::uint32_t decoded_size = 0;
    std::uint32_t stored_size = 0;
    EsaMethod method = EsaMethod::Stored;
    // The first and third numbers of the record, kept as read.
    std::uint32_t first_number = 0;
    std::uint32_t third_number = 0;

    bool operator==(const EsaEntry&) const = default;
};

// An open container. It owns its file handle; reads may come from several threads at once.
class EsaContainer {
public:
    EsaContainer(std::filesystem::path path, std::vector<EsaEntry> entries, file::File file);

    const std::filesystem::path& path() const { return path_; }
    // In directory order.
    const std::vector<EsaEntry>& entries() const { return entries_; }
    const file::SharedFile& source() const { return *source_; }

private:
    std::filesystem::path path_;
    std::vector<EsaEntry> entries_;
    std::unique_ptr<file::SharedFile> source_;
};

// True when `bytes` begin with the signature and a zero byte.
bool is_esa_container(Resource bytes);
FormatResult<EsaContainer> open_esa_container(const std::filesystem::path& path);
// Checks the directory in `head` (the file's first bytes, at most 1 MiB) of a file of
// `file_length` bytes; returns the entries in directory order.
FormatResult<std::vector<EsaEntry>> read_esa_container(Resource head, std::uint64_t file_length);
// The first entry whose name equals `name` ignoring ASCII letter case; nullptr when absent.
const EsaEntry* esa_find_entry(const EsaContainer& container, std::string_view name);
// Reads one entry's decoded bytes within `byte_limit`.
FormatResult<std::vector<std::uint8_t>>
read_esa_entry(const EsaContainer& container, std::string_view name, std::uint64_t byte_limit);
// Opens the QXLIB archive held by a stored entry in place, on a handle of its own: it stays
// usable after the container is dropped.
FormatResult<lib::LibArchive> open_archive_in_container(const EsaContainer& container,
                                                        std::string_view name);

} // namespace kerv_formats::esa
