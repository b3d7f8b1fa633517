#pragma once
// QXLIB resource archives: a checked directory of named entries, each stored or DCL imploded,
// read by name from a whole file or from a window inside a larger file.

#include "kerv_codec/text.hpp"
#include "kerv_formats/file.hpp"
#include "kerv_formats/resource.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kerv_formats::lib {

inline constexpr std::uint64_t kDefaultByteLimit = 16ull * 1024 * 1024;

inline constexpr std::uint8_t kFlagStored = 0;
inline constexpr std::uint8_t kFlagDcl = 4;

struct LibEntry {
    // Upper-cased, 1 to 13 characters. A lookup key, never a path.
    std::string name;
    // From the archive's first byte.
    std::uint64_t offset = 0;
    // Stored bytes: the next record's offset minus this one's.
    std::uint64_t size = 0;
    // kFlagStored or kFlagDcl.
    std::uint8_t flag = 0;

    bool operator==(const LibEntry&) const = default;
};

// Entries by upper-cased name, in the byte order of the names.
using LibEntries = std::map<std::string, LibEntry>;

// An open archive. It owns its file handle; reads may come from several threads at once.
class LibArchive {
public:
    LibArchive(file::File file, std::uint64_t base, std::uint64_t size, LibEntries entries);

    const LibEntries& entries() const { return entries_; }
    // Position of the archive's first byte in its file, and the archive's size.
    std::uint64_t base() const { return base_; }
    std::uint64_t size() const { return size_; }
    const file::SharedFile& source() const { return *source_; }

private:
    std::unique_ptr<file::SharedFile> source_;
    std::uint64_t base_ = 0;
    std::uint64_t size_ = 0;
    LibEntries entries_;
};

// Opens a whole file as an archive.
FormatResult<LibArchive> open_lib_archive(const std::filesystem::path& path);
// Opens the archive that lies in `file` from `base` to `base + size`. Nothing outside that
// window is read. The file is closed when opening fails.
FormatResult<LibArchive> open_lib_archive_window(file::File file, std::uint64_t base,
                                                 std::uint64_t size);
// The window checks against a file of known length, then open_lib_archive_window.
FormatResult<LibArchive> open_lib_archive_in_file(file::File file, std::uint64_t file_length,
                                                  std::uint64_t base, std::uint64_t size);
// Checks a directory (header, records and sentinel) of an archive of `archive_size` bytes.
FormatResult<LibEntries> read_lib_archive(Resource directory, std::uint64_t archive_size);

// Reads one resource, looked up ignoring ASCII letter case, within `byte_limit`.
FormatResult<std::vector<std::uint8_t>>
read_lib_resource(const LibArchive& archive, std::string_view name, std::uint64_t byte_limit);
FormatResult<std::vector<std::uint8_t>> read_lib_resource_default(const LibArchive& archive,
                                                                  std::string_view name);

// The entry a lookup by `name` finds, if any.
const LibEntry* find_lib_entry(const LibArchive& archive, std::string_view name);

// ASCII a-z to A-Z, other bytes unchanged.
using kerv_codec::text::ascii_upper;

} // namespace kerv_formats::lib
